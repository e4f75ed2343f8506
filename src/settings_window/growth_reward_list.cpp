// The first companion's growth rewards with their levels, for the growth page.
#include "settings_window/growth_reward_list.h"

#include "core/localization.h"
#include "core/velm_theme.h"
#include "style/velm_control_style.h"
#include "style/velm_widgets.h"
#include "settings_window/companion_page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pellwick {

namespace {

void tint(QLabel* label, QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    QPalette palette = label->palette();
    if (palette.color(QPalette::WindowText) == color)
        return;
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

GrowthRewardList::GrowthRewardList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("growth-rewards"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    heading_ = plainLabel(QString(), VelmTheme::heading(13));
    column->addWidget(heading_);
    panel_ = new VelmPanel;
    auto* list = new QVBoxLayout(panel_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    column->addWidget(panel_);
}

void GrowthRewardList::build()
{
    auto* list = static_cast<QVBoxLayout*>(panel_->layout());
    while (QLayoutItem* item = list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rows_.clear();
    const std::vector<VessaReward> rewards = VessaRewards::all();
    for (size_t i = 0; i < rewards.size(); ++i) {
        const VessaReward& reward = rewards[i];
        Row row;
        row.widget = new QWidget;
        row.widget->setObjectName(QStringLiteral("growth-reward-") + reward.id());
        auto* line = new QHBoxLayout(row.widget);
        line->setContentsMargins(12, 8, 12, 8);
        line->setSpacing(10);
        row.glyph = new GlyphView(GlyphView::Glyph::lock, VelmTheme::muted(), 14);
        auto* glyphBox = new QWidget;
        glyphBox->setFixedWidth(16);
        auto* glyphLayout = new QHBoxLayout(glyphBox);
        glyphLayout->setContentsMargins(0, 0, 0, 0);
        glyphLayout->addWidget(row.glyph, 0, Qt::AlignCenter);
        line->addWidget(glyphBox);
        row.level = plainLabel(QStringLiteral("Lv. ") + QString::number(reward.level), VelmControlStyle::monospaced(11));
        row.level->setFixedWidth(40);
        line->addWidget(row.level);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        row.title = plainLabel(reward.title, systemFont(12, QFont::DemiBold));
        row.title->setWordWrap(true);
        row.detail = VelmControlStyle::label(reward.detail, VelmTextStyle::caption, true);
        row.detail->setWordWrap(true);
        texts->addWidget(row.title);
        texts->addWidget(row.detail);
        line->addLayout(texts, 1);
        list->addWidget(row.widget);
        // A line under every row but the last reward's.
        if (!(reward == rewards.back()))
            list->addWidget(dividerLine());
        rows_.push_back(row);
    }
}

void GrowthRewardList::refresh(int level)
{
    heading_->setText(L("베사 성장 보상"));
    // The rewards' titles and details are rendered in the interface language when listed.
    const int language = static_cast<int>(L10n::language());
    if (language != builtLanguage_) {
        builtLanguage_ = language;
        build();
    }
    const std::vector<VessaReward> rewards = VessaRewards::all();
    for (size_t i = 0; i < rows_.size() && i < rewards.size(); ++i) {
        Row& row = rows_[i];
        const bool reached = isReached(rewards[i], level);
        row.glyph->setGlyph(reached ? GlyphView::Glyph::seal : GlyphView::Glyph::lock,
                            reached ? VelmTheme::calm() : VelmTheme::muted());
        // A locked row is drawn at 60 %: its texts take their colours at that opacity.
        const double opacity = reached ? 1.0 : 0.6;
        tint(row.level, VelmTheme::ink(), opacity);
        tint(row.title, VelmTheme::ink(), opacity);
        tint(row.detail, VelmTheme::muted(), opacity);
        row.reached = reached;
        row.widget->setAccessibleName(rewards[i].title);
        row.widget->setAccessibleDescription(rewards[i].detail);
    }
}

QWidget* GrowthRewardList::row(int index) const
{
    return index >= 0 && index < rowCount() ? rows_[static_cast<size_t>(index)].widget : nullptr;
}

bool GrowthRewardList::rowReached(int index) const
{
    return index >= 0 && index < rowCount() && rows_[static_cast<size_t>(index)].reached;
}

}  // namespace pellwick

namespace pellwick {

double GrowthRewardList::rowOpacity(int index) const
{
    const QWidget* r = row(index);
    if (!r)
        return 0;
    const QLabel* title = rows_[static_cast<size_t>(index)].title;
    return title->palette().color(QPalette::WindowText).alphaF();
}

}  // namespace pellwick

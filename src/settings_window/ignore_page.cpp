// The ignore-list page of the settings window.
#include "settings_window/ignore_page.h"

#include "core/app_settings.h"
#include "core/localization.h"
#include "core/outside_text.h"
#include "settings_window/lazy_row_list.h"
#include "style/velm_control_style.h"
#include "style/velm_controls.h"
#include "style/velm_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <vector>

namespace pellwick {

QStringList IgnoreSettingsPage::sorted(const QSet<QString>& identities)
{
    // UTF-16 order puts characters beyond the basic plane before U+E000..U+FFFF; compare the
    // scalar values themselves, each text turned into them once.
    std::vector<QString> texts(identities.begin(), identities.end());
    std::vector<QList<uint>> scalars;
    scalars.reserve(texts.size());
    for (const QString& text : texts)
        scalars.push_back(text.toUcs4());
    std::vector<size_t> order(texts.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return scalars[a] < scalars[b]; });
    QStringList list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const size_t i : order)
        list.append(texts[i]);
    return list;
}

QString IgnoreSettingsPage::removeButtonName(const QString& identity)
{
    return QStringLiteral("ignored-remove:") + identity;
}

namespace {

// One entry's row: the identity on one line and its Remove button. A row shows one entry at a
// time and is handed on to another as the list scrolls.
class IgnoreRow : public VelmPanel {
public:
    explicit IgnoreRow(QWidget* parent) : VelmPanel(parent)
    {
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(12, 6, 8, 6);
        name = new VelmElidedLabel(QString(), this);
        h->addWidget(name, 1);
        remove = new QPushButton(L("제거"), this);
        remove->setProperty("velmBorderless", true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setAccessibleName(remove->text());
        h->addWidget(remove);
    }

    void bind(const QString& entry, int index)
    {
        identity = entry;
        setObjectName(QStringLiteral("ignored-row-") + QString::number(index));
        name->setObjectName(QStringLiteral("ignored-identity"));
        name->setText(OutsideText::shown(entry));
        remove->setObjectName(IgnoreSettingsPage::removeButtonName(entry));
    }

    // Out of view: the row no longer answers to its entry's names.
    void release()
    {
        identity.clear();
        setObjectName(QString());
        name->setObjectName(QString());
        remove->setObjectName(QString());
    }

    QString identity;
    VelmElidedLabel* name;
    QPushButton* remove;
};

}  // namespace

IgnoreSettingsPage::IgnoreSettingsPage(AppSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings)
{
    setObjectName(QStringLiteral("ignored-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(12);
    QLabel* intro =
        VelmControlStyle::label(L("무시한 프로세스는 목록에 나타날 수 있지만 알림과 자동 종료 대상에서는 제외됩니다."),
                                VelmTextStyle::callout, true, this);
    intro->setObjectName(QStringLiteral("ignored-intro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(body_, 1);
    connect(&settings_, &AppSettings::ignoredIdentitiesChanged, this, [this] { rebuild(); });
    rebuild();
}

int IgnoreSettingsPage::rowHeight()
{
    // Every row is one line high: one measured row gives them all.
    if (rowHeight_ < 0) {
        IgnoreRow measuring(this);
        measuring.hide();
        measuring.bind(QStringLiteral("x"), 0);
        rowHeight_ = std::max(measuring.sizeHint().height(), 0);
    }
    return rowHeight_;
}

void IgnoreSettingsPage::rebuild()
{
    identities_ = sorted(settings_.ignoredIdentities());
    if (identities_.isEmpty()) {
        if (content_ && !list_)
            return;  // already shown
        list_ = nullptr;
        auto* area = new QWidget(this);
        area->setObjectName(QStringLiteral("ignored-empty"));
        auto* empty = new QVBoxLayout(area);
        empty->setContentsMargins(0, 0, 0, 0);
        empty->addStretch(1);
        QLabel* none = VelmControlStyle::label(L("무시한 프로세스가 없습니다."), VelmTextStyle::body, true, area);
        none->setAlignment(Qt::AlignCenter);
        empty->addWidget(none);
        empty->addStretch(1);
        replaceListArea(body_, content_, area);
        return;
    }
    if (!list_) {
        LazyRowList::Rows rows;
        rows.make = [this](QWidget* parent) {
            auto* row = new IgnoreRow(parent);
            connect(row->remove, &QAbstractButton::clicked, this, [this, row] {
                // Copied: stopping may hand this row on to another entry.
                const QString identity = row->identity;
                settings_.stopIgnoring(identity);
            });
            return row;
        };
        rows.bind = [this](QWidget* row, int index) { static_cast<IgnoreRow*>(row)->bind(identities_.at(index), index); };
        rows.release = [](QWidget* row) { static_cast<IgnoreRow*>(row)->release(); };
        rows.height = [this](int, int) { return rowHeight(); };
        list_ = new LazyRowList(std::move(rows), this);
        list_->setObjectName(QStringLiteral("ignored-list"));
        list_->setSpacing(6);
        replaceListArea(body_, content_, list_);
    }
    list_->reset(static_cast<int>(identities_.size()));
}

}  // namespace pellwick

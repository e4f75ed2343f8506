// The gift book, the dress-up page's first tab: waiting gifts, rare picks and every gift outfit.
#include "settings_window/gift_book_view.h"

#include "art/character_artwork_store.h"
#include "art/pet_outfit_store.h"
#include "core/localization.h"
#include "core/velm_theme.h"
#include "style/velm_control_style.h"
#include "growth/gift_store.h"
#include "growth/vessa_gift_talk.h"
#include "settings_window/companion_page_parts.h"
#include "settings_window/pixel_art_view.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellwick {

namespace {

constexpr int kColumns = 3;
constexpr int kCellWidth = 100;
// Inside the tier's outline (2 pixels at most on each side).
constexpr int kNameWidth = kCellWidth - 4;

// The name: 10 pixels, semibold, in the family's semi-condensed face where it has one, so that
// the longer names fit the cell in families wider than the design's (a name wider still is
// shortened, whole in its tool tip).
QFont nameFont()
{
    QFont font = systemFont(10, QFont::DemiBold);
    font.setStretch(QFont::SemiCondensed);
    return font;
}

// A book cell: no fill, an outline in its tier's colour.
class TierFrame : public QWidget {
public:
    explicit TierFrame(GiftTier tier) : tier_(tier) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintPixelFrame(painter, QRectF(rect()), 3, Qt::transparent, GiftBookView::tierColor(tier_),
                        tier_ == GiftTier::common ? 1 : 2);
    }

private:
    GiftTier tier_;
};

const QColor& rareColor()
{
    static const QColor colour = QColor::fromRgbF(0.93f, 0.62f, 0.18f);
    return colour;
}

}  // namespace

QColor GiftBookView::tierColor(GiftTier tier)
{
    switch (tier) {
    case GiftTier::common: {
        QColor edge = VelmTheme::edge();
        edge.setAlphaF(0.5f);
        return edge;
    }
    case GiftTier::fine:
        return QColor::fromRgbF(0.30f, 0.62f, 0.86f);
    case GiftTier::epic:
        return QColor::fromRgbF(0.62f, 0.40f, 0.90f);
    case GiftTier::rare:
        return rareColor();
    }
    return VelmTheme::edge();
}

GiftBookView::GiftBookView(GiftStore& gifts, PetOutfitStore& outfits, CharacterArtworkStore& artwork, QWidget* parent)
    : QWidget(parent), gifts_(gifts), outfits_(outfits), artwork_(artwork)
{
    setObjectName(QStringLiteral("gift-book"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    banner_ = new QWidget;
    banner_->setObjectName(QStringLiteral("gift-banner"));
    auto* bannerLine = new QHBoxLayout(banner_);
    bannerLine->setContentsMargins(0, 0, 0, 0);
    bannerLine->addWidget(new GlyphView(GlyphView::Glyph::gift, VelmTheme::accent(), 14));
    pending_ = plainLabel(QString(), systemFont(12, QFont::DemiBold));
    pending_->setObjectName(QStringLiteral("gift-pending"));
    bannerLine->addWidget(pending_);
    bannerLine->addStretch(1);
    open_ = new QPushButton;
    open_->setObjectName(QStringLiteral("gift-open"));
    bannerLine->addWidget(open_);
    column->addWidget(banner_);

    reveal_ = plainLabel(QString(), systemFont(11, QFont::DemiBold), VelmTheme::accent());
    reveal_->setObjectName(QStringLiteral("gift-reveal"));
    reveal_->setWordWrap(true);
    column->addWidget(reveal_);

    rareNote_ = plainLabel(QString(), VelmControlStyle::font(VelmTextStyle::caption), rareColor());
    rareNote_->setObjectName(QStringLiteral("gift-rare-note"));
    rareNote_->setWordWrap(true);
    column->addWidget(rareNote_);

    auto* grid = new QWidget;
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(8);
    gridLayout->setVerticalSpacing(8);
    gridLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    int index = 0;
    for (const auto& [item, tier] : gifts_.collection()) {
        const auto* outfit = std::get_if<PetOutfit>(&item.value);
        if (!outfit)
            continue;  // only outfits have a place in the book
        Cell cell;
        cell.item = item;
        cell.tier = tier;
        cell.outfit = *outfit;
        const QString id = item.id();
        auto* frame = new TierFrame(tier);
        frame->setObjectName(QStringLiteral("gift-cell-") + id);
        frame->setFixedWidth(kCellWidth);
        auto* stack = new QVBoxLayout(frame);
        stack->setContentsMargins(0, 8, 0, 8);
        stack->setSpacing(4);
        cell.frame = frame;
        cell.picture = new PixelArtView;
        cell.picture->setFixedSize(48, 96);
        const PetOutfit o = *outfit;
        cell.picture->setSource([this, o] { return artwork_.image(MuseCharacter::blonde, ThermalMood::cool, o); },
                                PixelArtView::artPixel(MuseCharacter::blonde, ThermalMood::cool));
        stack->addWidget(cell.picture, 0, Qt::AlignHCenter);
        cell.name = plainLabel(QString(), nameFont());
        cell.name->setAlignment(Qt::AlignHCenter);
        cell.name->setFixedWidth(kNameWidth);
        stack->addWidget(cell.name, 0, Qt::AlignHCenter);
        cell.tierTitle = plainLabel(QString(), systemFont(9, QFont::Bold), tierColor(tier));
        cell.tierTitle->setAlignment(Qt::AlignHCenter);
        stack->addWidget(cell.tierTitle, 0, Qt::AlignHCenter);
        cell.action = new QPushButton;
        cell.action->setObjectName(QStringLiteral("gift-action-") + id);
        cell.action->setFont(VelmControlStyle::font(VelmTextStyle::caption2));
        stack->addWidget(cell.action, 0, Qt::AlignHCenter);
        stack->addStretch(1);
        connect(cell.action, &QPushButton::clicked, this, [this, id] { act(id); });
        cell.badge = new CapsuleBadge(QStringLiteral("NEW"), systemFont(7, QFont::Black), VelmTheme::accent(), 3, 0, frame);
        cell.badge->setObjectName(QStringLiteral("gift-new-") + id);
        cell.badge->adjustSize();
        cell.badge->move(kCellWidth - 4 - cell.badge->width(), 4);
        gridLayout->addWidget(frame, index / kColumns, index % kColumns);
        order_.push_back(id);
        cells_[id] = cell;
        ++index;
    }
    column->addWidget(grid);

    connect(open_, &QPushButton::clicked, this, &GiftBookView::openGift);
    refresh();
}

void GiftBookView::openGift()
{
    const std::optional<OpenedGift> gift = gifts_.open();
    if (!gift)
        return;
    opened_ = VessaGiftTalk::reveal(gift->item, gift->tier, gift->anniversary);
    refresh();
}

void GiftBookView::act(const QString& itemId)
{
    const auto it = cells_.find(itemId);
    if (it == cells_.end())
        return;
    const Cell& cell = it->second;
    if (cell.shownAction == Cell::Action::change) {
        outfits_.select(cell.outfit, MuseCharacter::blonde);
        gifts_.markSeen(cell.item);
    } else if (cell.shownAction == Cell::Action::pick) {
        gifts_.pickRare(cell.item);
    }
    refresh();
}

void GiftBookView::refresh()
{
    const qsizetype waiting = static_cast<qsizetype>(gifts_.state().pending.size());
    const bool pending = gifts_.hasPending();
    if (!pending && banner_->isAncestorOf(QApplication::focusWidget())) {
        // The last gift is open and "open gift" goes with the banner. Left to itself the focus
        // would move on to the next button down the book and scroll the page after it, away
        // from the line just revealed: keep it at the top of the book instead.
        setFocus(Qt::OtherFocusReason);
    }
    banner_->setVisible(pending);
    pending_->setText(L("선물 ", static_cast<qint64>(waiting), "개"));
    open_->setText(L("선물 열기"));
    open_->setAccessibleName(open_->text());

    reveal_->setVisible(opened_.has_value());
    reveal_->setText(opened_.value_or(QString()));

    const std::int64_t picks = gifts_.rarePicksLeft();
    rareNote_->setVisible(picks >= 1);
    rareNote_->setText(L("레어 ", static_cast<qint64>(picks), "개를 골라 받을 수 있어요"));

    const PetOutfit worn = outfits_.outfit(MuseCharacter::blonde);
    for (auto& [id, cell] : cells_) {
        const bool unlocked = outfits_.isUnlocked(cell.outfit, MuseCharacter::blonde);
        const bool isWorn = unlocked && worn == cell.outfit;
        const bool isNew = gifts_.isNew(cell.item);
        cell.picture->setSilhouette(!unlocked);
        cell.picture->setOpacity(unlocked ? 1.0 : 0.22);
        // One line: a name wider than the cell is shortened, whole in its tool tip.
        const QString name = unlocked ? PetOutfits::displayName(cell.outfit) : QStringLiteral("???");
        const QString shown = QFontMetrics(cell.name->font()).elidedText(name, Qt::ElideRight, kNameWidth);
        cell.name->setText(shown);
        cell.name->setToolTip(shown == name ? QString() : name);
        cell.tierTitle->setText(GiftTiers::title(cell.tier));
        if (unlocked)
            cell.shownAction = isWorn ? Cell::Action::wearing : Cell::Action::change;
        else if (cell.tier == GiftTier::rare && picks >= 1)
            cell.shownAction = Cell::Action::pick;
        else
            cell.shownAction = Cell::Action::none;
        switch (cell.shownAction) {
        case Cell::Action::wearing:
            cell.action->setText(L("입는 중"));
            break;
        case Cell::Action::change:
            cell.action->setText(L("갈아입기"));
            break;
        case Cell::Action::pick:
            cell.action->setText(L("골라 받기"));
            break;
        case Cell::Action::none:
            cell.action->setText(QString());
            break;
        }
        cell.action->setVisible(cell.shownAction != Cell::Action::none);
        cell.action->setEnabled(cell.shownAction != Cell::Action::wearing);
        cell.action->setAccessibleName(cell.action->text());
        cell.action->setAccessibleDescription(name);
        cell.badge->setVisible(isNew);
        cell.badge->raise();
        cell.frame->setAccessibleName(name);
        cell.frame->setAccessibleDescription(cell.tierTitle->text());
    }
}

std::vector<QString> GiftBookView::entryIds() const
{
    return order_;
}

QWidget* GiftBookView::cell(const QString& itemId) const
{
    const auto it = cells_.find(itemId);
    return it == cells_.end() ? nullptr : it->second.frame;
}

QLabel* GiftBookView::cellName(const QString& itemId) const
{
    const auto it = cells_.find(itemId);
    return it == cells_.end() ? nullptr : it->second.name;
}

PixelArtView* GiftBookView::cellPicture(const QString& itemId) const
{
    const auto it = cells_.find(itemId);
    return it == cells_.end() ? nullptr : it->second.picture;
}

QPushButton* GiftBookView::cellAction(const QString& itemId) const
{
    const auto it = cells_.find(itemId);
    if (it == cells_.end() || it->second.shownAction == Cell::Action::none)
        return nullptr;
    return it->second.action;
}

CapsuleBadge* GiftBookView::cellBadge(const QString& itemId) const
{
    const auto it = cells_.find(itemId);
    return it == cells_.end() ? nullptr : it->second.badge;
}

}  // namespace pellwick

// The outfits offered to the shown companion and the one she wears, for the growth page.
#include "settings_window/wardrobe_view.h"

#include "art/character_artwork_store.h"
#include "art/pet_outfit_store.h"
#include "core/localization.h"
#include "core/velm_theme.h"
#include "style/velm_control_style.h"
#include "settings_window/companion_page_parts.h"
#include "settings_window/pixel_art_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pellwick {

namespace {
constexpr int kColumns = 4;
constexpr int kTileWidth = 104;
}  // namespace

QString WardrobeView::status(PetOutfit outfit, bool unlocked, bool worn)
{
    if (unlocked)
        return worn ? L("입는 중") : L("갈아입기");
    if (const auto tier = PetOutfits::giftTier(outfit))
        return L(Lc(GiftTiers::title(*tier), " 선물"));
    // Only the three everyday outfits have no gift tier; their level is 1.
    return L(Lc("Lv. ", static_cast<qint64>(PetOutfits::level(outfit)), "에 열려요"));
}

WardrobeView::WardrobeView(PetOutfitStore& outfits, CharacterArtworkStore& artwork, QWidget* parent)
    : QWidget(parent), outfits_(outfits), artwork_(artwork)
{
    setObjectName(QStringLiteral("growth-wardrobe"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    heading_ = plainLabel(QString(), VelmTheme::heading(13));
    column->addWidget(heading_);
    grid_ = new QWidget;
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setHorizontalSpacing(10);
    gridLayout_->setVerticalSpacing(10);
    gridLayout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(grid_);
    note_ = VelmControlStyle::label(QString(), VelmTextStyle::caption, true);
    note_->setWordWrap(true);
    column->addWidget(note_);
}

void WardrobeView::build(MuseCharacter character)
{
    for (auto& [outfit, tile] : tiles_)
        delete tile.button;
    tiles_.clear();
    int index = 0;
    for (PetOutfit outfit : PetOutfits::allCases()) {
        if (!PetOutfits::isOffered(outfit, character))
            continue;
        Tile tile;
        tile.button = new PixelTile(grid_);
        tile.button->setObjectName(QStringLiteral("wardrobe-outfit-") + PetOutfits::rawValue(outfit));
        tile.button->setFixedWidth(kTileWidth);
        auto* stack = new QVBoxLayout(tile.button);
        stack->setContentsMargins(0, 10, 0, 10);
        stack->setSpacing(6);
        tile.picture = new PixelArtView;
        tile.picture->setFixedSize(56, 112);
        tile.picture->setSource([this, character, outfit] { return artwork_.image(character, ThermalMood::cool, outfit); },
                                PixelArtView::artPixel(character, ThermalMood::cool));
        stack->addWidget(tile.picture, 0, Qt::AlignHCenter);
        tile.name = plainLabel(QString(), systemFont(11, QFont::DemiBold));
        tile.name->setAlignment(Qt::AlignHCenter);
        tile.name->setWordWrap(true);
        tile.name->setFixedWidth(kTileWidth - 8);
        stack->addWidget(tile.name, 0, Qt::AlignHCenter);
        tile.badge = new CapsuleBadge(QString(), systemFont(9, QFont::Bold), VelmTheme::accent(), 6, 1);
        stack->addWidget(tile.badge, 0, Qt::AlignHCenter);
        tile.status = VelmControlStyle::label(QString(), VelmTextStyle::caption2, true);
        tile.status->setAlignment(Qt::AlignHCenter);
        stack->addWidget(tile.status, 0, Qt::AlignHCenter);
        // A tile whose name takes two lines makes its row taller; the others keep their
        // pieces at the top.
        stack->addStretch(1);
        tile.button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        connect(tile.button, &QAbstractButton::clicked, this, [this, outfit, character] {
            outfits_.select(outfit, character);
        });
        gridLayout_->addWidget(tile.button, index / kColumns, index % kColumns);
        tiles_[outfit] = tile;
        ++index;
    }
}

void WardrobeView::refresh(MuseCharacter character)
{
    if (shown_ != character) {
        shown_ = character;
        build(character);
    }
    heading_->setText(L("의상"));
    note_->setText(L("의상을 바꿔도 CPU 온도에 따라 옷차림이 바뀌는 건 같아요."));
    const PetOutfit worn = outfits_.outfit(character);
    for (auto& [outfit, tile] : tiles_) {
        const bool unlocked = outfits_.isUnlocked(outfit, character);
        const bool isWorn = outfit == worn;
        tile.button->setEnabled(unlocked);
        tile.button->setCursor(unlocked ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (isWorn)
            tile.button->setFrame(3, VelmTheme::characterTint(character), VelmTheme::accent(), 2);
        else
            tile.button->setFrame(3, Qt::transparent, VelmTheme::edge(), 1, 0.4);
        tile.picture->setOpacity(unlocked ? 1.0 : 0.35);
        tile.name->setText(PetOutfits::displayName(outfit));
        fitWrappedHeight(tile.name);
        tile.badge->setText(L("프리미엄"));
        tile.badge->setShown(PetOutfits::isPremium(outfit));
        tile.status->setText(status(outfit, unlocked, isWorn));
        QPalette palette = tile.status->palette();
        palette.setColor(QPalette::WindowText, isWorn ? VelmTheme::accent() : VelmTheme::muted());
        tile.status->setPalette(palette);
        tile.button->setAccessibleName(L(Lc(PetOutfits::displayName(outfit), " 의상")));
        tile.button->setAccessibleDescription(tile.status->text());
    }
}

PixelTile* WardrobeView::tile(PetOutfit outfit) const
{
    const auto it = tiles_.find(outfit);
    return it == tiles_.end() ? nullptr : it->second.button;
}

QLabel* WardrobeView::statusLabel(PetOutfit outfit) const
{
    const auto it = tiles_.find(outfit);
    return it == tiles_.end() ? nullptr : it->second.status;
}

PixelArtView* WardrobeView::picture(PetOutfit outfit) const
{
    const auto it = tiles_.find(outfit);
    return it == tiles_.end() ? nullptr : it->second.picture;
}

CapsuleBadge* WardrobeView::badge(PetOutfit outfit) const
{
    const auto it = tiles_.find(outfit);
    return it == tiles_.end() ? nullptr : it->second.badge;
}

}  // namespace pellwick

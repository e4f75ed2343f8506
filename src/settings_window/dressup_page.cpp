// The dress-up page of the settings window: her preview, the gift book and the hair and shoe
// colours.
#include "settings_window/dressup_page.h"

#include "art/character_artwork_store.h"
#include "art/pet_outfit_store.h"
#include "core/app_settings.h"
#include "core/localization.h"
#include "core/velm_theme.h"
#include "style/velm_control_style.h"
#include "style/velm_controls.h"
#include "growth/dressup_store.h"
#include "growth/gift_store.h"
#include "growth/growth_store.h"
#include "settings_window/companion_page_parts.h"
#include "settings_window/gift_book_view.h"
#include "settings_window/pixel_art_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellwick {

namespace {

constexpr int kColorColumns = 3;
constexpr int kColorCellWidth = 100;

// The preview's panel: the first companion's card colour in a cut-4 frame.
class PreviewPanel : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintPixelFrame(painter, QRectF(rect()), 4, VelmTheme::characterTint(MuseCharacter::blonde), VelmTheme::edge(),
                        1, 0.6);
    }
};

void setColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

QString DressupSettingsView::tabTitle(Tab tab)
{
    switch (tab) {
    case Tab::gifts:
        return L("선물 도감");
    case Tab::hair:
        return L("머리색");
    case Tab::shoes:
        return L("신발");
    }
    return QString();
}

QString DressupSettingsView::moodLabel(ThermalMood mood)
{
    switch (mood) {
    case ThermalMood::cool:
        return L("시원함");
    case ThermalMood::warm:
        return L("따뜻함");
    case ThermalMood::hot:
        return L("더움");
    case ThermalMood::overload:
        return L("과열");
    }
    return QString();
}

DressupLook DressupSettingsView::tryOnLook(const DressupLook& worn, const std::optional<DressupItem>& trying)
{
    DressupLook look = worn;
    if (trying) {
        if (trying->kind == DressupItem::Kind::hair)
            look.hair = trying->hairColor;
        else
            look.shoe = trying->shoeColor;
    }
    return look;
}

QString DressupSettingsView::colorStatus(const DressupItem& item, bool owned, bool worn)
{
    if (owned)
        return worn ? L("착용 중") : L("착용");
    // The level is shown as is in both languages.
    return QStringLiteral("Lv. ") + QString::number(item.level());
}

DressupSettingsView::DressupSettingsView(AppSettings& settings, const CompanionPageStores& stores, bool scrolls,
                                         QWidget* parent)
    : QWidget(parent), settings_(settings), stores_(stores), scrolls_(scrolls)
{
    setObjectName(QStringLiteral("settings-page-dressup"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* page = buildPage();
    if (scrolls_) {
        outer->addWidget(pageScrollArea(page, QStringLiteral("dressup-scroll")));
    } else {
        outer->addWidget(page);
    }

    connect(&stores_.dressup, &DressupStore::stateChanged, this, &DressupSettingsView::refresh);
    connect(&stores_.growth, &GrowthStore::stateChanged, this, &DressupSettingsView::refresh);
    connect(&stores_.gifts, &GiftStore::stateChanged, this, &DressupSettingsView::refresh);
    connect(&stores_.outfits, &PetOutfitStore::selectionsChanged, this, &DressupSettingsView::refresh);
    connect(&stores_.artwork, &CharacterArtworkStore::revisionChanged, this, qOverload<>(&QWidget::update));
    connect(&settings_, &AppSettings::languageChanged, this, &DressupSettingsView::refresh);
    refresh();
}

QWidget* DressupSettingsView::buildPage()
{
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(22, 22, 22, 22);
    row->setSpacing(16);
    row->setAlignment(Qt::AlignTop);

    // The preview column.
    auto* left = new QWidget;
    left->setFixedWidth(150);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(10);
    auto* panel = new PreviewPanel;
    panel->setFixedSize(146, 270);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    preview_ = new PixelArtView;
    preview_->setObjectName(QStringLiteral("dressup-preview"));
    panelLayout->addWidget(preview_);
    leftColumn->addWidget(panel, 0, Qt::AlignHCenter);

    auto* chips = new QGridLayout;
    chips->setHorizontalSpacing(4);
    chips->setVerticalSpacing(4);
    int index = 0;
    for (ThermalMood mood : ThermalMoods::allCases()) {
        auto* chip = new PixelTile;
        chip->setCheckable(true);
        chip->setObjectName(QStringLiteral("dressup-mood-") + QString::number(ThermalMoods::spriteIndex(mood)));
        auto* chipLayout = new QHBoxLayout(chip);
        chipLayout->setContentsMargins(5, 3, 5, 3);
        auto* label = plainLabel(QString(), systemFont(10));
        label->setAlignment(Qt::AlignCenter);
        chipLayout->addWidget(label);
        connect(chip, &QAbstractButton::clicked, this, [this, mood] { setMood(mood); });
        chips->addWidget(chip, index / 2, index % 2);
        chips_[mood] = chip;
        chipLabels_[mood] = label;
        ++index;
    }
    leftColumn->addLayout(chips);
    leftColumn->addStretch(1);
    row->addWidget(left, 0, Qt::AlignTop);

    // The tabs.
    auto* right = new QWidget;
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(14);
    tabs_ = new VelmSegmentedPicker;
    tabs_->setObjectName(QStringLiteral("dressup-tab"));
    for (Tab tab : {Tab::gifts, Tab::hair, Tab::shoes})
        tabs_->addSegment(QString(), static_cast<int>(tab));
    tabs_->setCurrentIndex(0);
    connect(tabs_, &VelmSegmentedPicker::activated, this, [this](int i) { setTab(static_cast<Tab>(i)); });
    rightColumn->addWidget(tabs_, 0, Qt::AlignLeft);

    giftBook_ = new GiftBookView(stores_.gifts, stores_.outfits, stores_.artwork);
    rightColumn->addWidget(giftBook_);
    grid_ = new QWidget;
    grid_->setObjectName(QStringLiteral("dressup-colors"));
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setHorizontalSpacing(8);
    gridLayout_->setVerticalSpacing(8);
    gridLayout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rightColumn->addWidget(grid_);
    rightColumn->addStretch(1);
    row->addWidget(right, 1, Qt::AlignTop);
    return page;
}

void DressupSettingsView::buildColorCells()
{
    for (ColorCell& cell : cells_)
        delete cell.tile;
    cells_.clear();
    builtCells_ = tab_;
    if (tab_ == Tab::gifts)
        return;
    std::vector<DressupItem> items;
    if (tab_ == Tab::hair)
        for (HairColor c : HairColors::allCases())
            items.push_back(DressupItem::hair(c));
    else
        for (ShoeColor c : ShoeColors::allCases())
            items.push_back(DressupItem::shoe(c));

    int index = 0;
    for (const DressupItem& item : items) {
        ColorCell cell;
        cell.item = item;
        cell.tile = new PixelTile(grid_);
        cell.tile->setObjectName(QStringLiteral("dressup-color-") + item.id());
        cell.tile->setFixedWidth(kColorCellWidth);
        auto* stack = new QVBoxLayout(cell.tile);
        stack->setContentsMargins(0, 8, 0, 8);
        stack->setSpacing(5);
        const QColor swatch = item.kind == DressupItem::Kind::hair ? HairColors::swatch(item.hairColor)
                                                                     : ShoeColors::swatch(item.shoeColor);
        cell.swatch = new SwatchView(swatch, 34);
        stack->addWidget(cell.swatch, 0, Qt::AlignHCenter);
        cell.name = plainLabel(QString(), systemFont(10, QFont::DemiBold));
        cell.name->setAlignment(Qt::AlignHCenter);
        stack->addWidget(cell.name, 0, Qt::AlignHCenter);
        cell.status = plainLabel(QString(), VelmControlStyle::font(VelmTextStyle::caption2));
        cell.status->setAlignment(Qt::AlignHCenter);
        stack->addWidget(cell.status, 0, Qt::AlignHCenter);
        connect(cell.tile, &QAbstractButton::clicked, this, [this, item] {
            stores_.dressup.equip(item);
            trying_.reset();
            refreshPreview();
        });
        connect(cell.tile, &PixelTile::hoverChanged, this, [this, item](bool inside) { hoverColor(item, inside); });
        gridLayout_->addWidget(cell.tile, index / kColorColumns, index % kColorColumns);
        cells_.push_back(cell);
        ++index;
    }
}

void DressupSettingsView::setTab(Tab tab)
{
    tab_ = tab;
    tabs_->setCurrentIndex(static_cast<int>(tab));
    refresh();
}

void DressupSettingsView::setMood(ThermalMood mood)
{
    mood_ = mood;
    refresh();
}

void DressupSettingsView::hoverColor(const DressupItem& item, bool inside)
{
    if (inside) {
        trying_ = item;
    } else if (trying_ && *trying_ == item) {
        // Leaving a cell undoes only its own try-on, not the next cell's that was entered first.
        trying_.reset();
    } else {
        return;
    }
    refreshPreview();
}

DressupLook DressupSettingsView::previewLook() const
{
    return tryOnLook(stores_.dressup.look(), trying_);
}

void DressupSettingsView::refreshPreview()
{
    const DressupLook look = previewLook();
    const ThermalMood mood = mood_;
    if (shownPreview_ && shownPreview_->first == mood && shownPreview_->second == look) {
        // Same mood and look: the outfit may have changed, which the picture reads when drawn.
        preview_->update();
        return;
    }
    shownPreview_ = std::make_pair(mood, look);
    preview_->setSource([this, mood, look] { return stores_.artwork.image(MuseCharacter::blonde, mood, std::nullopt, look); },
                        PixelArtView::artPixel(MuseCharacter::blonde, mood));
    preview_->setAccessibleName(MuseCharacters::displayName(MuseCharacter::blonde));
    preview_->setAccessibleDescription(moodLabel(mood));
}

void DressupSettingsView::refresh()
{
    refreshPreview();
    for (auto& [mood, chip] : chips_) {
        const bool current = mood == mood_;
        QLabel* label = chipLabels_[mood];
        label->setText(moodLabel(mood));
        label->setFont(systemFont(10, current ? QFont::Bold : QFont::Normal));
        if (current)
            chip->setFrame(2, VelmTheme::lavender(), Qt::transparent, 0);
        else
            chip->setFrame(2, Qt::transparent, Qt::transparent, 0);
        chip->setAccessibleName(label->text());
        chip->setChecked(current);
    }
    for (Tab tab : {Tab::gifts, Tab::hair, Tab::shoes}) {
        QAbstractButton* segment = tabs_->segment(static_cast<int>(tab));
        segment->setText(tabTitle(tab));
        segment->setAccessibleName(segment->text());
    }
    tabs_->setAccessibleName(L("꾸미기"));

    giftBook_->setVisible(tab_ == Tab::gifts);
    grid_->setVisible(tab_ != Tab::gifts);
    if (tab_ == Tab::gifts) {
        giftBook_->refresh();
        return;
    }
    if (builtCells_ != tab_)
        buildColorCells();
    const DressupState& state = stores_.dressup.state();
    for (ColorCell& cell : cells_) {
        const bool owned = stores_.dressup.owns(cell.item);
        const bool worn = cell.item.kind == DressupItem::Kind::hair ? state.hair == cell.item.hairColor
                                                                      : state.shoe == cell.item.shoeColor;
        cell.tile->setEnabled(owned);
        cell.tile->setCursor(owned ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (worn)
            cell.tile->setFrame(3, VelmTheme::characterTint(MuseCharacter::blonde), VelmTheme::accent(), 2);
        else
            cell.tile->setFrame(3, Qt::transparent, VelmTheme::edge(), 1, 0.4);
        cell.swatch->setOpacity(owned ? 1.0 : 0.3);
        cell.name->setText(cell.item.kind == DressupItem::Kind::hair ? HairColors::displayName(cell.item.hairColor)
                                                                       : ShoeColors::displayName(cell.item.shoeColor));
        cell.status->setText(colorStatus(cell.item, owned, worn));
        setColor(cell.status, worn ? VelmTheme::accent() : VelmTheme::muted());
        cell.tile->setAccessibleName(cell.item.displayName());
        cell.tile->setAccessibleDescription(cell.status->text());
    }
}

PixelTile* DressupSettingsView::moodChip(ThermalMood mood) const
{
    const auto it = chips_.find(mood);
    return it == chips_.end() ? nullptr : it->second;
}

PixelTile* DressupSettingsView::colorCell(const DressupItem& item) const
{
    for (const ColorCell& cell : cells_)
        if (cell.item == item)
            return cell.tile;
    return nullptr;
}

QLabel* DressupSettingsView::colorCellStatus(const DressupItem& item) const
{
    for (const ColorCell& cell : cells_)
        if (cell.item == item)
            return cell.status;
    return nullptr;
}

SwatchView* DressupSettingsView::colorCellSwatch(const DressupItem& item) const
{
    for (const ColorCell& cell : cells_)
        if (cell.item == item)
            return cell.swatch;
    return nullptr;
}

}  // namespace pellwick

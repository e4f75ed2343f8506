// The companions page of the settings window: choosing the shown companion and her size.
#include "settings_window/companions_page.h"

#include "art/character_artwork_store.h"
#include "core/app_settings.h"
#include "core/localization.h"
#include "core/velm_theme.h"
#include "style/velm_control_style.h"
#include "settings_window/companion_detail_sheet.h"
#include "settings_window/companion_page_parts.h"
#include "settings_window/companion_size_control.h"
#include "settings_window/pixel_art_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellwick {

QString CharacterSettingsView::caption(MuseCharacter card, MuseCharacter selected)
{
    if (card == selected)
        return L("사용 중");
    if (MuseCharacters::isPremium(card))
        return L("선택");
    return L("무료 · 선택");
}

CharacterSettingsView::CharacterSettingsView(AppSettings& settings, CharacterArtworkStore& artwork, QWidget* parent)
    : QWidget(parent), settings_(settings), artwork_(artwork)
{
    setObjectName(QStringLiteral("settings-page-companions"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(pageScrollArea(content, QStringLiteral("companions-scroll")));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);

    intro_ = VelmControlStyle::label(QString(), VelmTextStyle::callout, true);
    intro_->setWordWrap(true);
    column->addWidget(intro_);

    auto* first = new QHBoxLayout;
    first->setSpacing(12);
    for (MuseCharacter c : {MuseCharacter::blonde, MuseCharacter::midnight})
        first->addWidget(makeCard(c), 1);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(10);
    for (MuseCharacter c : MuseCharacters::allCases())
        if (MuseCharacters::isPremium(c))
            second->addWidget(makeCard(c), 1);
    column->addLayout(second);

    column->addSpacing(8);
    column->addWidget(dividerLine());
    column->addSpacing(8);

    size_ = new CharacterSizeControl(settings_);
    column->addWidget(size_);
    column->addStretch(1);

    connect(&settings_, &AppSettings::characterStyleChanged, this, &CharacterSettingsView::refresh);
    connect(&settings_, &AppSettings::languageChanged, this, &CharacterSettingsView::refresh);
    refresh();
}

PixelTile* CharacterSettingsView::makeCard(MuseCharacter c)
{
    Card card;
    card.tile = new PixelTile;
    card.tile->setObjectName(QStringLiteral("character-card-") + MuseCharacters::rawValue(c));
    auto* stack = new QVBoxLayout(card.tile);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(10);
    stack->setAlignment(Qt::AlignHCenter);

    auto* picture = new PixelArtView;
    picture->setObjectName(QStringLiteral("character-card-picture-") + MuseCharacters::rawValue(c));
    // Her first stage, the cool picture, whatever the CPU does now.
    picture->setSource([this, c] { return artwork_.image(c, ThermalMood::cool); },
                       PixelArtView::artPixel(c, ThermalMood::cool));
    picture->setFixedSize(MuseCharacters::isPremium(c) ? 108 : 76, 152);
    picture->setFigureMargins(QMargins(0, cardHeadroom, 0, cardFootroom));
    stack->addWidget(picture, 0, Qt::AlignHCenter);

    card.name = VelmControlStyle::label(QString(), VelmTextStyle::headline);
    card.name->setAlignment(Qt::AlignHCenter);
    stack->addWidget(card.name, 0, Qt::AlignHCenter);
    card.caption = VelmControlStyle::label(QString(), VelmTextStyle::caption, true);
    card.caption->setAlignment(Qt::AlignHCenter);
    stack->addWidget(card.caption, 0, Qt::AlignHCenter);

    card.tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(card.tile, &QAbstractButton::clicked, this, [this, c] { choose(c); });
    cards_[c] = card;
    return card.tile;
}

PixelTile* CharacterSettingsView::card(MuseCharacter character) const
{
    const auto it = cards_.find(character);
    return it == cards_.end() ? nullptr : it->second.tile;
}

QLabel* CharacterSettingsView::cardCaption(MuseCharacter character) const
{
    const auto it = cards_.find(character);
    return it == cards_.end() ? nullptr : it->second.caption;
}

void CharacterSettingsView::choose(MuseCharacter c)
{
    if (!MuseCharacters::isPremium(c)) {
        settings_.setCharacterStyle(c);
        return;
    }
    // A premium companion is chosen from inside her sheet; tapping her card never chooses her.
    if (inspected_)
        inspected_->close();
    auto* sheet = new PremiumCharacterDetail(c, settings_, artwork_, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    inspected_ = sheet;
    sheet->open();
}

void CharacterSettingsView::refresh()
{
    intro_->setText(L("CPU 상태를 보여줄 캐릭터를 선택하세요."));
    const MuseCharacter selected = settings_.characterStyle();
    for (auto& [c, card] : cards_) {
        const bool isSelected = c == selected;
        card.name->setText(MuseCharacters::displayName(c));
        card.caption->setText(caption(c, selected));
        if (isSelected)
            card.tile->setFrame(4, VelmTheme::characterTint(c), VelmTheme::accent(), 2);
        else
            card.tile->setFrame(4, VelmTheme::characterTint(c), VelmTheme::edge(), 1, 0.45);
        card.tile->setAccessibleName(MuseCharacters::displayName(c));
        card.tile->setAccessibleDescription(card.caption->text());
    }
}

}  // namespace pellwick

// A companion's detail sheet with the button that chooses her, for the companions page.
#include "settings_window/companion_detail_sheet.h"

#include "art/character_artwork_store.h"
#include "core/app_settings.h"
#include "core/character_stages.h"
#include "core/localization.h"
#include "core/thermal_mood.h"
#include "core/velm_theme.h"
#include "style/velm_control_style.h"
#include "style/velm_widgets.h"
#include "style/window_fit.h"
#include "settings_window/companion_page_parts.h"
#include "settings_window/pixel_art_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace pellwick {

QString PremiumCharacterDetail::segmentText(const std::array<double, 4>& starts, int index)
{
    const int i = std::clamp(index, 0, 3);
    return L(Lc(CharacterStages::text(starts[static_cast<size_t>(i)]), "% · ", i + 1, "단계"));
}

PremiumCharacterDetail::PremiumCharacterDetail(MuseCharacter character, AppSettings& settings,
                                               CharacterArtworkStore& artwork, QWidget* parent)
    : VelmSheet(parent), character_(character), settings_(settings), artwork_(artwork)
{
    setObjectName(QStringLiteral("character-detail-") + MuseCharacters::rawValue(character));
    // A size of its own: the window manager offers closing only. 550 wide on paper; the height
    // follows the content, which scrolls where the screen is lower.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setPaperBackground();

    // Where the screen is lower than the sheet, the content scrolls and the button row below it
    // stays in view.
    auto* body = new QWidget;
    body_ = body;
    body->setFixedWidth(sheetWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(VelmControlStyle::scrolling(body, this), 1);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 0);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    name_ = plainLabel(QString(), VelmTheme::heading(23));
    subtitle_ = VelmControlStyle::label(QString(), VelmTextStyle::caption, true);
    titles->addWidget(name_);
    titles->addWidget(subtitle_);
    header->addLayout(titles);
    header->addStretch(1);
    close_ = new VelmButton(QString(), VelmButtonStyle(false));
    close_->setObjectName(QStringLiteral("character-detail-close"));
    header->addWidget(close_);
    column->addLayout(header);

    if (MuseCharacters::previewMessage(character_)) {
        auto* panel = new VelmPanel(VelmTheme::speech());
        panel->setObjectName(QStringLiteral("character-detail-speech"));
        auto* inside = new QHBoxLayout(panel);
        inside->setContentsMargins(10, 4, 10, 4);
        QFont font = systemFont(11, QFont::DemiBold);
        speech_ = plainLabel(QString(), font, VelmTheme::ink());
        speech_->setFixedHeight(14);
        inside->addWidget(speech_);
        panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        bubble_ = panel;
        column->addWidget(panel, 0, Qt::AlignHCenter);
    }

    picture_ = new PixelArtView;
    picture_->setObjectName(QStringLiteral("character-detail-picture"));
    picture_->setFixedSize(260, 310);
    picture_->setFigureMargins(QMargins(0, headroom, 0, footroom));
    column->addWidget(picture_, 0, Qt::AlignHCenter);

    picker_ = new VelmSegmentedPicker;
    picker_->setObjectName(QStringLiteral("character-detail-stage"));
    for (int i = 0; i < 4; ++i)
        picker_->addSegment(QString(), i);
    picker_->setCurrentIndex(0);
    column->addWidget(picker_, 0, Qt::AlignHCenter);

    note_ = VelmControlStyle::label(QString(), VelmTextStyle::caption, true);
    column->addWidget(note_, 0, Qt::AlignHCenter);

    buttons_ = new QWidget(this);
    buttons_->setObjectName(QStringLiteral("character-detail-buttons"));
    auto* buttonRow = new QHBoxLayout(buttons_);
    buttonRow->setContentsMargins(24, 16, 24, 24);
    use_ = new VelmButton(QString(), VelmButtonStyle(true));
    use_->setObjectName(QStringLiteral("character-detail-use"));
    buttonRow->addWidget(use_, 0, Qt::AlignHCenter);
    outer->addWidget(buttons_);

    connect(close_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(use_, &QAbstractButton::clicked, this, [this] {
        settings_.setCharacterStyle(character_);
        accept();
    });
    connect(picker_, &VelmSegmentedPicker::activated, this, &PremiumCharacterDetail::setStage);
    connect(&settings_, &AppSettings::characterStagePreferencesChanged, this, &PremiumCharacterDetail::refreshTexts);
    connect(&settings_, &AppSettings::languageChanged, this, &PremiumCharacterDetail::refreshTexts);
    refreshTexts();
    setStage(0);
}

void PremiumCharacterDetail::setStage(int stage)
{
    stage_ = std::clamp(stage, 0, 3);
    picker_->setCurrentIndex(stage_);
    const ThermalMood mood = ThermalMoods::allCases()[static_cast<size_t>(stage_)];
    picture_->setSource([this, mood] { return artwork_.image(character_, mood); },
                        PixelArtView::artPixel(character_, mood));
    picture_->setAccessibleName(MuseCharacters::displayName(character_));
    picture_->setAccessibleDescription(picker_->segment(stage_)->text());
}

void PremiumCharacterDetail::refreshTexts()
{
    setWindowTitle(MuseCharacters::displayName(character_));
    name_->setText(MuseCharacters::displayName(character_));
    subtitle_->setText(MuseCharacters::subtitle(character_));
    close_->setText(L("닫기"));
    close_->setAccessibleName(L("닫기"));
    if (speech_)
        speech_->setText(MuseCharacters::previewMessage(character_).value_or(QString()));
    const auto starts = settings_.characterStages().values();
    for (int i = 0; i < 4; ++i) {
        QAbstractButton* segment = picker_->segment(i);
        segment->setText(segmentText(starts, i));
        segment->setAccessibleName(segment->text());
    }
    picture_->setAccessibleDescription(picker_->segment(stage_)->text());
    picker_->setAccessibleName(L("CPU 미리보기 단계"));
    note_->setText(L("미리보기는 실제 CPU나 종료 규칙을 바꾸지 않습니다."));
    use_->setText(L("이 캐릭터 사용하기"));
    use_->setAccessibleName(use_->text());
    // The height follows the content, no higher than the screen's usable area.
    if (body_) {
        body_->setFixedHeight(body_->sizeHint().height());
        WindowFit::fit(this, QSize(sheetWidth, body_->height() + buttons_->sizeHint().height()));
    }
}

}  // namespace pellwick

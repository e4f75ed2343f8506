// The desktop companion's size slider, for the companions page.
#include "settings_window/companion_size_control.h"

#include "core/app_settings.h"
#include "core/localization.h"
#include "core/pet_sizing.h"
#include "style/velm_control_style.h"
#include "settings_window/companion_page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace pellwick {

namespace {
constexpr int kStepsPerUnit = 20;  // steps of 0.05
}

int CharacterSizeControl::percent(double scale)
{
    // Clamped to 0.7 ... 2.0 (1.0 for NaN), so the rounded value always fits an int.
    return static_cast<int>(std::lround(PetSizing::clamped(scale) * 100));
}

int CharacterSizeControl::sliderPosition(double scale)
{
    return static_cast<int>(std::lround(PetSizing::clamped(scale) * kStepsPerUnit));
}

CharacterSizeControl::CharacterSizeControl(AppSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings)
{
    setObjectName(QStringLiteral("character-size-control"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    title_ = VelmControlStyle::label(QString(), VelmTextStyle::headline);
    percent_ = plainLabel(QString(), VelmControlStyle::monospaced(13));
    percent_->setObjectName(QStringLiteral("character-size-percent"));
    reset_ = new QPushButton;
    reset_->setObjectName(QStringLiteral("character-size-reset"));
    header->addWidget(title_);
    header->addStretch(1);
    header->addWidget(percent_);
    header->addWidget(reset_);
    column->addLayout(header);

    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("character-size-slider"));
    slider_->setRange(sliderPosition(PetSizing::kMinimumScale), sliderPosition(PetSizing::kMaximumScale));
    slider_->setSingleStep(1);
    slider_->setPageStep(2);
    column->addWidget(slider_);

    note_ = VelmControlStyle::label(QString(), VelmTextStyle::caption, true);
    note_->setWordWrap(true);
    column->addWidget(note_);

    // Every position the slider passes through is written, as the companion follows at once.
    connect(slider_, &QSlider::valueChanged, this,
            [this](int position) { settings_.setCharacterScale(static_cast<double>(position) / kStepsPerUnit); });
    connect(reset_, &QPushButton::clicked, this, [this] { settings_.setCharacterScale(1.0); });
    connect(&settings_, &AppSettings::characterScaleChanged, this, &CharacterSizeControl::refresh);
    connect(&settings_, &AppSettings::languageChanged, this, &CharacterSizeControl::retranslate);
    retranslate();
    refresh();
}

void CharacterSizeControl::refresh()
{
    const double scale = settings_.characterScale();
    percent_->setText(QString::number(percent(scale)) + QLatin1Char('%'));
    const QSignalBlocker quiet(slider_);
    slider_->setValue(sliderPosition(scale));
}

void CharacterSizeControl::retranslate()
{
    title_->setText(L("바탕화면 캐릭터 크기"));
    reset_->setText(L("100%로 초기화"));
    reset_->setAccessibleName(reset_->text());
    slider_->setAccessibleName(L("바탕화면 캐릭터 크기"));
    percent_->setAccessibleName(L("바탕화면 캐릭터 크기"));
    note_->setText(L("70~200% · 즉시 적용되며 다음 실행에도 유지됩니다. 트레이와 관리 화면 크기는 바뀌지 않습니다."));
}

}  // namespace pellwick

// The walking switch and the "walk now" button of the General page; the composition root
// hands it the walk controller's answer.
#include "settings_window/pet_walk_settings_control.h"

#include "core/app_settings.h"
#include "style/velm_control_style.h"
#include "style/velm_controls.h"
#include "style/velm_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pellwick {

namespace {
PetWalkSettingsControl::WalkNow& walkNowHook()
{
    static PetWalkSettingsControl::WalkNow hook;
    return hook;
}
}  // namespace

void PetWalkSettingsControl::setDefaultWalkNow(WalkNow walkNow)
{
    walkNowHook() = std::move(walkNow);
}

const PetWalkSettingsControl::WalkNow& PetWalkSettingsControl::defaultWalkNow()
{
    return walkNowHook();
}

PetWalkSettingsControl::PetWalkSettingsControl(AppSettings& settings, WalkNow walkNow, QWidget* parent)
    : QWidget(parent), settings_(settings), walkNow_(std::move(walkNow))
{
    setObjectName(QStringLiteral("pet-walk"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);

    toggle_ = new VelmSwitch(L("화면에서 가끔 걷기 (베사)"), this);
    toggle_->setObjectName(QStringLiteral("pet-walk-toggle"));
    layout->addWidget(toggle_);

    QLabel* explanation = VelmControlStyle::label(
        L("컴퓨터가 여유로울 때 가끔 일상복으로 잠깐 걷습니다. 마우스를 올리면 바로 멈춥니다."),
        VelmTextStyle::caption, true, this);
    explanation->setObjectName(QStringLiteral("pet-walk-explanation"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto* row = new QHBoxLayout;
    walkButton_ = new VelmButton(L("지금 걷기"), this);
    walkButton_->setObjectName(QStringLiteral("pet-walk-now"));
    walkButton_->setAccessibleName(walkButton_->text());
    walkButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(walkButton_);
    notice_ = VelmControlStyle::label(QString(), VelmTextStyle::caption, true, this);
    notice_->setObjectName(QStringLiteral("pet-walk-notice"));
    notice_->setWordWrap(true);
    notice_->hide();
    row->addWidget(notice_, 1);
    // Holds the button at the leading edge while no reason is shown beside it.
    row->addStretch(0);
    layout->addLayout(row);

    connect(toggle_, &QAbstractButton::toggled, this, [this](bool on) { settings_.setPetWalkEnabled(on); });
    connect(&settings_, &AppSettings::petWalkEnabledChanged, this, [this] { sync(); });
    connect(walkButton_, &QAbstractButton::clicked, this, [this] {
        // Every press replaces the reason; a walk that started (or nothing to do) clears it.
        const std::optional<QString> reason = walkNow_ ? walkNow_() : std::nullopt;
        notice_->setText(reason.value_or(QString()));
        notice_->setVisible(reason.has_value());
    });
    sync();
}

QString PetWalkSettingsControl::notice() const
{
    return notice_->isHidden() ? QString() : notice_->text();
}

void PetWalkSettingsControl::sync()
{
    const QSignalBlocker block(toggle_);
    toggle_->setChecked(settings_.petWalkEnabled());
    walkButton_->setEnabled(settings_.petWalkEnabled());
}

}  // namespace pellwick

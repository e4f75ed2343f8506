// The launch-at-login switch with its status line and approval button, for the General page
// and the welcome window.
#include "settings_window/launch_at_login_control.h"

#include "core/app_settings.h"
#include "style/velm_control_style.h"
#include "style/velm_controls.h"
#include "style/velm_widgets.h"

#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace pellwick {

LaunchAtLoginControl::LaunchAtLoginControl(AppSettings& settings, std::optional<LocalizedCopy> title, QWidget* parent)
    : QWidget(parent), settings_(settings), title_(std::move(title))
{
    setObjectName(QStringLiteral("launch-at-login"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);

    toggle_ = new VelmSwitch(QString(), this);
    toggle_->setObjectName(QStringLiteral("launch-at-login-toggle"));
    layout->addWidget(toggle_);

    message_ = VelmControlStyle::label(QString(), VelmTextStyle::caption, true, this);
    message_->setObjectName(QStringLiteral("launch-at-login-message"));
    message_->setWordWrap(true);
    layout->addWidget(message_);

    openSettings_ = new VelmButton(QString(), this);
    openSettings_->setObjectName(QStringLiteral("launch-at-login-open-settings"));
    layout->addWidget(openSettings_, 0, Qt::AlignLeft);

    connect(toggle_, &QAbstractButton::clicked, this, [this](bool on) {
        settings_.setLaunchAtLogin(on);
        sync();  // the switch shows what the system says now, not what was asked
    });
    connect(openSettings_, &QAbstractButton::clicked, this, [this] { settings_.openLoginItemsSettings(); });
    connect(&settings_, &AppSettings::launchAtLoginEnabledChanged, this, [this] { sync(); });
    connect(&settings_, &AppSettings::launchAtLoginNeedsApprovalChanged, this, [this] { sync(); });
    connect(&settings_, &AppSettings::lastSettingsErrorChanged, this, [this] { sync(); });
    connect(&settings_, &AppSettings::languageChanged, this, [this] { retranslate(); });

    retranslate();
}

void LaunchAtLoginControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        settings_.refreshLaunchAtLoginStatus();
}

void LaunchAtLoginControl::retranslate()
{
    toggle_->setText(title_ ? L(*title_) : L("로그인할 때 Pellwick 실행"));
    toggle_->setAccessibleName(toggle_->text());
    toggle_->updateGeometry();
    openSettings_->setText(L("자동 실행 설정 열기"));
    openSettings_->setAccessibleName(openSettings_->text());
    sync();
}

void LaunchAtLoginControl::sync()
{
    {
        const QSignalBlocker block(toggle_);
        toggle_->setChecked(settings_.launchAtLoginEnabled() || settings_.launchAtLoginNeedsApproval());
    }
    const std::optional<QString>& message = settings_.lastSettingsError();
    message_->setText(message.value_or(QString()));
    message_->setVisible(message.has_value() && !message->isEmpty());
    openSettings_->setVisible(settings_.launchAtLoginNeedsApproval());
    // Tests and screen readers read the texts without a display.
    message_->setAccessibleName(message_->text());
}

}  // namespace pellwick

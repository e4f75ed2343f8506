// The launch-at-login switch, with the line the system's answer leaves under it and, while the
// desktop waits for the user's approval, a button that opens where autostart is managed.
// The settings store does the work; the control shows its state and calls its operations.
// Used on the General page and in the welcome window, so it takes the store as an argument.
#pragma once

#include "core/localization.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace pellwick {

class AppSettings;
class VelmButton;
class VelmSwitch;

class LaunchAtLoginControl : public QWidget {
    Q_OBJECT
public:
    // Without a title the switch reads the control's own default title.
    explicit LaunchAtLoginControl(AppSettings& settings, std::optional<LocalizedCopy> title = std::nullopt,
                                  QWidget* parent = nullptr);

    VelmSwitch* toggle() const { return toggle_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void retranslate();

    AppSettings& settings_;
    std::optional<LocalizedCopy> title_;
    VelmSwitch* toggle_;
    QLabel* message_;
    VelmButton* openSettings_;
};

}  // namespace pellwick

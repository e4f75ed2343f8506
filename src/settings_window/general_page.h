// The General page: language, detection criteria, actions, tray display, companion display and
// walking, the companion's CPU stages, the update check and a closing note. Every control
// writes the settings store at once and follows the store's changes from anywhere else.
#pragma once

#include "settings_window/pet_walk_settings_control.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QSlider;

namespace pellwick {

class AppSettings;
class UpdateService;
class VelmSwitch;

class GeneralSettingsPage : public QWidget {
    Q_OBJECT
public:
    GeneralSettingsPage(AppSettings& settings, UpdateService& updates,
                        PetWalkSettingsControl::WalkNow walkNow = PetWalkSettingsControl::defaultWalkNow(),
                        QWidget* parent = nullptr);

    // The threshold as the value text shows it: the whole percent (truncated toward zero) and a
    // percent sign; a value that is not a finite number shows as a dash.
    static QString thresholdText(double percent);

private:
    void sync();

    AppSettings& settings_;
    QComboBox* language_;
    QSlider* threshold_;
    QLabel* thresholdValue_;
    QComboBox* duration_;
    QComboBox* recentUse_;
    QComboBox* interval_;
    VelmSwitch* notifications_;
    VelmSwitch* trayCharacter_;
    VelmSwitch* trayPercentage_;
    VelmSwitch* companionAtLaunch_;
    VelmSwitch* alwaysShowCpu_;
};

}  // namespace pellwick

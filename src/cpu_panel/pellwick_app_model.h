// The program's application model: the settings store and the monitor every window shares,
// and the application-wide requests that windows make of each other (show the companion,
// show the welcome window again, open the settings window at a page). Windows never call each
// other directly: they ask the model, and the composition root connects its signals to the
// window that answers.
#pragma once

#include "core/settings_page.h"

#include <QObject>

namespace pellwick {

class AppSettings;
class MonitorEngine;

class PellwickAppModel : public QObject {
    Q_OBJECT
public:
    // The running program's model, which the composition root installs (see RunningAppModel)
    // before any window exists; a window built without a model of its own asks this one.
    static PellwickAppModel& shared();
    // Installs `model` as the running program's model; nullptr when it ends, before the
    // application object goes away. shared() must not be called afterwards.
    static void setShared(PellwickAppModel* model);

    // A model over stores someone else owns (tests, and hosts that build their own).
    PellwickAppModel(AppSettings& settings, MonitorEngine& monitor, QObject* parent = nullptr);
    ~PellwickAppModel() override;

    AppSettings& settings() { return *settings_; }
    MonitorEngine& monitor() { return *monitor_; }

    // "PellwickShowPet": show the floating companion (or bring it to the front).
    void requestShowPet();
    // "PellwickShowWelcome": show the welcome window again, even if it was closed before.
    void requestShowWelcome();
    // Selects `page` in the settings store, then asks for the settings window at that page.
    void openSettings(SettingsPage page);
    // Asks for the settings window at the page chosen last (General after a new start).
    void openSettings();

signals:
    void showPetRequested();
    void showWelcomeRequested();
    void settingsRequested(pellwick::SettingsPage page);

private:
    AppSettings* settings_;
    MonitorEngine* monitor_;
};

}  // namespace pellwick

// The running program's application model and the parts it owns: the settings store, the
// monitor with the desktop's foreground source and notifier, and the hand-off of each tick to
// the companion's stores. Built once by the composition root.
#pragma once

#include "app/companion_stores_handoff.h"
#include "cpu_panel/pellwick_app_model.h"
#include "platform/dbus_notifier.h"
#include "platform/x11_foreground_source.h"

#include <memory>

namespace pellwick {

class AppSettings;
class MonitorEngine;

class RunningAppModel {
public:
    // The settings store over the standard defaults first (it installs the interface language),
    // then the monitor, which samples from then on, before any window exists. Installs the
    // model as PellwickAppModel::shared(). Needs the application object and the standard
    // defaults to exist.
    RunningAppModel();
    // Ends the model (its monitor stops sampling); destroy it before the application object.
    ~RunningAppModel();
    RunningAppModel(const RunningAppModel&) = delete;
    RunningAppModel& operator=(const RunningAppModel&) = delete;

    PellwickAppModel& model() { return *model_; }
    // The desktop's notifier, for the program's other notices (the settings file's).
    Notifier& notifier() { return notifier_; }

private:
    // Destroyed in reverse order, so the engine (and any sampling it still runs) ends before
    // the ports it uses.
    AppSettings& settings_;
    X11ForegroundSource foreground_;
    DBusNotifier notifier_;
    CompanionStoresHandoff handoff_;
    std::unique_ptr<PellwickAppModel> model_;
    std::unique_ptr<MonitorEngine> engine_;
};

}  // namespace pellwick

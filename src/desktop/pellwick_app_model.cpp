#include "desktop/pellwick_app_model.h"

#include "core/app_settings.h"
#include "desktop/companion_stores_handoff.h"
#include "desktop/pet_behavior.h"
#include "monitor/monitor_engine.h"
#include "platform/dbus_notifier.h"
#include "platform/x11_foreground_source.h"

namespace pellwick {

// What the running program's model owns besides the settings store (itself shared): the
// monitor and the ports it samples and warns through. Destroyed in reverse order, so the
// engine (and any sampling it still runs) ends before the ports it uses.
struct PellwickAppModel::Owned {
    X11ForegroundSource foreground;
    DBusNotifier notifier;
    CompanionStoresHandoff handoff{PetBehavior::shared()};
    std::unique_ptr<MonitorEngine> engine;
};

namespace {
PellwickAppModel* sharedModel = nullptr;
bool sharedReleased = false;
}  // namespace

PellwickAppModel& PellwickAppModel::shared()
{
    Q_ASSERT(!sharedReleased);
    if (!sharedModel) {
        // The settings store first: it installs the interface language every later text uses.
        AppSettings& settings = AppSettings::shared();
        auto owned = std::make_unique<Owned>();
        owned->handoff.connectSharedStores();
        MonitorEngine::Ports ports;
        ports.foreground = &owned->foreground;
        ports.notifier = &owned->notifier;
        // The monitor samples from here on, before any window exists.
        owned->engine = std::make_unique<MonitorEngine>(settings, std::move(ports));
        owned->engine->setCompanionHandoff(&owned->handoff);
        sharedModel = new PellwickAppModel(std::move(owned));
    }
    return *sharedModel;
}

void PellwickAppModel::releaseShared()
{
    delete sharedModel;
    sharedModel = nullptr;
    sharedReleased = true;
}

PellwickAppModel::PellwickAppModel(std::unique_ptr<Owned> owned)
    : owned_(std::move(owned)), settings_(&AppSettings::shared()), monitor_(owned_->engine.get())
{
}

PellwickAppModel::PellwickAppModel(AppSettings& settings, MonitorEngine& monitor, QObject* parent)
    : QObject(parent), settings_(&settings), monitor_(&monitor)
{
}

PellwickAppModel::~PellwickAppModel() = default;

void PellwickAppModel::requestShowPet()
{
    emit showPetRequested();
}

void PellwickAppModel::requestShowWelcome()
{
    emit showWelcomeRequested();
}

void PellwickAppModel::openSettings(SettingsPage page)
{
    settings_->setSelectedSettingsPage(page);
    emit settingsRequested(page);
}

}  // namespace pellwick

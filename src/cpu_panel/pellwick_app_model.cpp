// The application model: the shared settings store and monitor and the requests windows make
// of each other; asked by the CPU panel and the tray, answered where the composition root wires.
#include "cpu_panel/pellwick_app_model.h"

#include "core/app_settings.h"

namespace pellwick {

namespace {
PellwickAppModel* sharedModel = nullptr;
}  // namespace

PellwickAppModel& PellwickAppModel::shared()
{
    Q_ASSERT(sharedModel);
    return *sharedModel;
}

void PellwickAppModel::setShared(PellwickAppModel* model)
{
    sharedModel = model;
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

void PellwickAppModel::openSettings()
{
    emit settingsRequested(settings_->selectedSettingsPage());
}

}  // namespace pellwick

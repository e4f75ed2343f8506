// The running program's model and the parts it owns, built once by the composition root.
#include "app/running_app_model.h"

#include "core/app_settings.h"
#include "companion/pet_behavior.h"
#include "monitor/monitor_engine.h"

namespace pellwick {

RunningAppModel::RunningAppModel() : settings_(AppSettings::shared()), handoff_(PetBehavior::shared())
{
    handoff_.connectSharedStores();
    MonitorEngine::Ports ports;
    ports.foreground = &foreground_;
    ports.notifier = &notifier_;
    // The monitor samples from here on, before any window exists.
    engine_ = std::make_unique<MonitorEngine>(settings_, std::move(ports));
    engine_->setCompanionHandoff(&handoff_);
    model_ = std::make_unique<PellwickAppModel>(settings_, *engine_);
    PellwickAppModel::setShared(model_.get());
}

RunningAppModel::~RunningAppModel()
{
    PellwickAppModel::setShared(nullptr);
}

}  // namespace pellwick

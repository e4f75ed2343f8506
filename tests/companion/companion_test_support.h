// Pieces shared by the floating companion's suites: a settings store over memory with a login
// service that never touches the desktop.
#pragma once

#include "core/app_settings.h"
#include "platform/key_value_store.h"
#include "support/quiet_login_items.h"

#include <memory>

namespace pellwick::testing {

inline std::unique_ptr<AppSettings> memorySettings(KeyValueStore& defaults)
{
    return std::make_unique<AppSettings>(defaults, quietLoginItems());
}

}  // namespace pellwick::testing

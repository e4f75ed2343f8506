// Pieces shared by the floating companion's suites: a settings store over memory with a login
// service that never touches the desktop.
#pragma once

#include "core/app_settings.h"
#include "core/login_item_service.h"
#include "platform/key_value_store.h"

#include <memory>

namespace pellwick::testing {

inline LoginItemService quietLoginItems()
{
    LoginItemService s;
    s.status = [] { return LoginItemStatus::notRegistered; };
    s.registerItem = [] { return std::optional<LoginItemError>(); };
    s.unregisterItem = [] { return std::optional<LoginItemError>(); };
    s.openSettings = [] {};
    return s;
}

inline std::unique_ptr<AppSettings> memorySettings(KeyValueStore& defaults)
{
    return std::make_unique<AppSettings>(defaults, quietLoginItems());
}

}  // namespace pellwick::testing

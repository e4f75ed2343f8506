// A launch-at-login service that reports "not registered" and changes nothing on the
// desktop, for settings stores built by tests and benchmarks.
#pragma once

#include "core/login_item_service.h"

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

}  // namespace pellwick::testing

// Launch at login, as three operations the settings store calls: read the registration
// state, register, unregister (plus opening the place where the user manages it).
// The live service keeps an XDG autostart desktop entry; tests supply their own operations.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace pellwick {

enum class LoginItemStatus {
    notRegistered = 0,
    enabled = 1,
    requiresApproval = 2,  // the desktop's own approval step; never happens with XDG autostart
    notFound = 3,          // the program cannot tell where its own executable is
};

// Why registering or unregistering failed, in words shown to the user.
struct LoginItemError {
    QString description;
};

struct LoginItemService {
    std::function<LoginItemStatus()> status;
    // Each returns nothing on success, the error on failure.
    std::function<std::optional<LoginItemError>()> registerItem;
    std::function<std::optional<LoginItemError>()> unregisterItem;
    // Shows the user where launch-at-login items are managed.
    std::function<void()> openSettings;

    // The XDG autostart entry of the running program ($XDG_CONFIG_HOME/autostart).
    static LoginItemService live();
};

}  // namespace pellwick

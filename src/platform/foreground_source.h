// Which local process owns the window the user is working in.
#pragma once

#include "platform/change_notifier.h"

#include <QtGlobal>

#include <optional>

namespace pellwick {

// Calls its change handler on the main thread after the active process may have changed.
class ForegroundSource : public ChangeNotifier {
public:
    virtual ~ForegroundSource() = default;
    // False where the desktop gives no way to know the active window (Wayland without X).
    virtual bool isAvailable() const = 0;
    // The pid owning the active window, when it runs on this machine.
    virtual std::optional<qint32> activeProcess() const = 0;
};

}  // namespace pellwick

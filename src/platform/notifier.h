// Desktop notifications (org.freedesktop.Notifications on Linux).
#pragma once

#include <QString>

namespace pellwick {

class Notifier {
public:
    virtual ~Notifier() = default;
    // Shows a notification without waiting for the server. A later one with the same
    // `key` replaces it. `body` is plain text; the implementation escapes it where the
    // server reads markup. With no server nothing happens.
    virtual void post(const QString& key, const QString& title, const QString& body) = 0;
};

}  // namespace pellwick

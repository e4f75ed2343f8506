// The program's two notifications: a process has stayed above the CPU threshold, and an
// automatic quit request was sent.
#pragma once

#include "platform/clock.h"
#include "platform/notifier.h"

#include <QString>
#include <QtGlobal>

namespace pellwick {

class NotificationService {
public:
    NotificationService(Notifier& notifier, Clock& clock);

    // Nothing to ask on this desktop: notifications need no permission.
    void requestAuthorization() {}
    // Identifier "candidate-<pid>": a second warning for a pid replaces the first.
    void notifyCandidate(qint32 pid, const QString& name, double secondsAboveThreshold);
    // Identifier "automatic-<pid>-<seconds since 1970>".
    void notifyAutomaticTermination(qint32 pid, const QString& name);

private:
    Notifier& notifier_;
    Clock& clock_;
};

}  // namespace pellwick

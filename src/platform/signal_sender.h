// Sending a signal to another process without hitting a stranger: the process is pinned
// (a pid file descriptor) before its last reading, and the signal goes to the pinned
// process, so one that ended and whose pid was reused in between cannot be hit.
#pragma once

#include <QtGlobal>

#include <memory>

namespace pellwick {

struct SignalOutcome {
    int status = 0;  // 0 when the signal was delivered, -1 when the kernel refused it
    int error = 0;   // errno read right after the failing call; 0 on success
};

// One process lifetime, pinned. Sending after the process ended fails with ESRCH.
class PinnedProcess {
public:
    virtual ~PinnedProcess() = default;
    virtual SignalOutcome send(int signalNumber) = 0;
};

class SignalSender {
public:
    virtual ~SignalSender() = default;
    // Pins the process now running as `pid`. On failure gives nothing and sets `error`
    // (ESRCH when there is no such process).
    virtual std::unique_ptr<PinnedProcess> pin(qint32 pid, int& error) = 0;

    // The sender the running program uses; tests install their own.
    static SignalSender& shared();
    static void install(SignalSender* sender);
};

// pidfd_open + pidfd_send_signal; plain kill() only where the kernel lacks pidfds.
class PidfdSignalSender : public SignalSender {
public:
    std::unique_ptr<PinnedProcess> pin(qint32 pid, int& error) override;
};

}  // namespace pellwick

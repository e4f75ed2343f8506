// Signals sent to a pinned process (a pid file descriptor) so no stranger is hit; for the
// termination gate.
#include "platform/signal_sender.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace pellwick {

namespace {

std::atomic<SignalSender*> g_installed{nullptr};

class PidfdProcess : public PinnedProcess {
public:
    explicit PidfdProcess(int fd) : fd_(fd) {}
    ~PidfdProcess() override { ::close(fd_); }
    SignalOutcome send(int signalNumber) override
    {
#ifdef SYS_pidfd_send_signal
        const long r = ::syscall(SYS_pidfd_send_signal, fd_, signalNumber, nullptr, 0);
        const int error = errno;
        return r == 0 ? SignalOutcome{0, 0} : SignalOutcome{-1, error};
#else
        (void)signalNumber;
        return {-1, ENOSYS};
#endif
    }

private:
    int fd_;
};

// Only where the kernel has no pidfds.
class PlainPidProcess : public PinnedProcess {
public:
    explicit PlainPidProcess(qint32 pid) : pid_(pid) {}
    SignalOutcome send(int signalNumber) override
    {
        const int r = ::kill(pid_, signalNumber);
        const int error = errno;
        return r == 0 ? SignalOutcome{0, 0} : SignalOutcome{-1, error};
    }

private:
    qint32 pid_;
};

}  // namespace

SignalSender& SignalSender::shared()
{
    if (SignalSender* s = g_installed.load(std::memory_order_acquire))
        return *s;
    static PidfdSignalSender sender;
    return sender;
}

void SignalSender::install(SignalSender* sender)
{
    g_installed.store(sender, std::memory_order_release);
}

std::unique_ptr<PinnedProcess> PidfdSignalSender::pin(qint32 pid, int& error)
{
    // 0 and negative pids name process groups, 1 is init: never a target.
    if (pid <= 1) {
        error = ESRCH;
        return nullptr;
    }
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        error = 0;
        return std::make_unique<PidfdProcess>(static_cast<int>(fd));
    }
    error = errno;
    if (error != ENOSYS)
        return nullptr;
#endif
    error = 0;
    return std::make_unique<PlainPidProcess>(pid);
}

}  // namespace pellwick

// Test doubles of the ports the process monitor reads and acts through.
#pragma once

#include "platform/foreground_source.h"
#include "platform/notifier.h"
#include "platform/process_kernel.h"
#include "platform/signal_sender.h"

#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace pellwick::testing {

// Kernel records set by hand.
class FakeProcessKernel : public ProcessKernel {
public:
    std::optional<KernelProcessRecord> read(qint32 pid) const override;
    QString executablePath(qint32 pid) const override;
    double ticksPerSecond() const override { return ticks_; }
    // Every record, by pid.
    bool list(std::vector<KernelProcessRecord>& records, QString& error) const override;
    double secondsSinceBoot() const override { return boot_; }
    void setSecondsSinceBoot(double seconds) { boot_ = seconds; }

    // A record with a start time, the given owner and parent, and a path.
    KernelProcessRecord& add(qint32 pid, quint32 userID, qint32 parentPID, QString path = QStringLiteral("/usr/bin/app"));
    void remove(qint32 pid) { records_.erase(pid); }
    KernelProcessRecord& at(qint32 pid) { return records_.at(pid); }
    void setTicksPerSecond(double t) { ticks_ = t; }
    int reads() const { return reads_; }

private:
    std::map<qint32, KernelProcessRecord> records_;
    double ticks_ = 100;
    double boot_ = 1000;
    mutable int reads_ = 0;
};

// Records every pin and signal. With `failIfCalled` any use fails the test.
class RecordingSignalSender : public SignalSender {
public:
    std::unique_ptr<PinnedProcess> pin(qint32 pid, int& error) override;

    bool failIfCalled = false;
    int pinError = 0;                 // when not 0, pinning fails with it
    SignalOutcome outcome{0, 0};      // what every send returns
    std::vector<qint32> pinned;
    std::vector<std::pair<qint32, int>> sent;  // pid, signal
};

// An active process set by hand; every change is reported to the tracker.
class ScriptedForegroundSource : public ForegroundSource {
public:
    explicit ScriptedForegroundSource(std::optional<qint32> active = std::nullopt, bool available = true)
        : active_(active), available_(available) {}
    bool isAvailable() const override { return available_; }
    std::optional<qint32> activeProcess() const override { return active_; }
    void setActive(std::optional<qint32> pid)
    {
        active_ = pid;
        notifyChanged();
    }
    void setAvailable(bool available) { available_ = available; }

private:
    std::optional<qint32> active_;
    bool available_;
};

class RecordingNotifier : public Notifier {
public:
    struct Posted {
        QString key;
        QString title;
        QString body;
    };
    void post(const QString& key, const QString& title, const QString& body) override
    {
        posted.push_back({key, title, body});
    }
    std::vector<Posted> posted;
};

}  // namespace pellwick::testing

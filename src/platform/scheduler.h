// Cancellable one-shot tasks on the main thread (speech bubbles, pose holds, walking steps).
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace pellwick {

using TaskId = quint64;

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs `task` once after `delaySeconds` (negative or NaN counts as 0). Ids are never 0.
    virtual TaskId schedule(double delaySeconds, std::function<void()> task) = 0;
    // Cancelling an unknown, finished or already cancelled task does nothing.
    virtual void cancel(TaskId id) = 0;
};

// QTimer-backed scheduler; must be used from the thread that owns it (the main thread).
// Timers are kept and reused, so a task rescheduling itself many times a second (a walk's
// steps) allocates nothing.
class TimerScheduler : public QObject, public Scheduler {
    Q_OBJECT
public:
    TimerScheduler();
    ~TimerScheduler() override;
    TaskId schedule(double delaySeconds, std::function<void()> task) override;
    void cancel(TaskId id) override;

    static TimerScheduler& shared();

private:
    struct Slot {
        QTimer* timer = nullptr;
        TaskId id = 0;  // 0: free
        std::function<void()> task;
    };
    void fire(Slot& slot);

    TaskId next_ = 1;
    std::vector<std::unique_ptr<Slot>> slots_;
};

}  // namespace pellwick

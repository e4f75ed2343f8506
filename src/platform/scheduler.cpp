// Cancellable one-shot tasks on the main thread, for bubbles, pose holds and walking steps.
#include "platform/scheduler.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pellwick {

TimerScheduler::TimerScheduler() = default;

TimerScheduler::~TimerScheduler()
{
    for (auto& slot : slots_)
        delete slot->timer;
}

TaskId TimerScheduler::schedule(double delaySeconds, std::function<void()> task)
{
    double ms = std::isfinite(delaySeconds) ? delaySeconds * 1000.0 : (delaySeconds > 0 ? 2.0e9 : 0.0);
    ms = std::clamp(ms, 0.0, 2.0e9);  // QTimer takes an int of milliseconds
    Slot* slot = nullptr;
    for (auto& candidate : slots_) {
        if (candidate->id == 0) {
            slot = candidate.get();
            break;
        }
    }
    if (!slot) {
        slots_.push_back(std::make_unique<Slot>());
        slot = slots_.back().get();
        slot->timer = new QTimer(this);
        slot->timer->setSingleShot(true);
        slot->timer->setTimerType(Qt::PreciseTimer);
        connect(slot->timer, &QTimer::timeout, this, [this, slot] { fire(*slot); });
    }
    slot->id = next_++;
    slot->task = std::move(task);
    slot->timer->start(static_cast<int>(std::lround(ms)));
    return slot->id;
}

void TimerScheduler::fire(Slot& slot)
{
    if (slot.id == 0)
        return;
    // The slot is free before the task runs: the task may schedule again, into this slot too.
    std::function<void()> task = std::move(slot.task);
    slot.task = nullptr;
    slot.id = 0;
    task();
}

void TimerScheduler::cancel(TaskId id)
{
    if (id == 0)
        return;
    for (auto& slot : slots_) {
        if (slot->id == id) {
            slot->timer->stop();
            slot->id = 0;
            std::function<void()> task = std::move(slot->task);  // released after the slot is free
            slot->task = nullptr;
            return;
        }
    }
}

TimerScheduler& TimerScheduler::shared()
{
    static TimerScheduler* scheduler = new TimerScheduler();  // lives for the process
    return *scheduler;
}

}  // namespace pellwick

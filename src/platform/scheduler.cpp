#include "platform/scheduler.h"

#include <QTimer>

#include <cmath>

namespace pellwick {

TimerScheduler::TimerScheduler() = default;

TimerScheduler::~TimerScheduler()
{
    for (auto& [id, timer] : timers_)
        delete timer;
}

TaskId TimerScheduler::schedule(double delaySeconds, std::function<void()> task)
{
    double ms = std::isfinite(delaySeconds) ? delaySeconds * 1000.0 : (delaySeconds > 0 ? 2.0e9 : 0.0);
    ms = std::clamp(ms, 0.0, 2.0e9);  // QTimer takes an int of milliseconds
    const TaskId id = next_++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, task = std::move(task)]() {
        auto it = timers_.find(id);
        if (it == timers_.end())
            return;
        it->second->deleteLater();
        timers_.erase(it);
        task();
    });
    timers_[id] = timer;
    timer->start(static_cast<int>(std::lround(ms)));
    return id;
}

void TimerScheduler::cancel(TaskId id)
{
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

TimerScheduler& TimerScheduler::shared()
{
    static TimerScheduler* scheduler = new TimerScheduler();  // lives for the process
    return *scheduler;
}

}  // namespace pellwick

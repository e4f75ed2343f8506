#include "fakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellwick::testing {

TaskId FakeScheduler::schedule(double delaySeconds, std::function<void()> task)
{
    const double delay = std::isfinite(delaySeconds) && delaySeconds > 0 ? delaySeconds : 0.0;
    const TaskId id = next_++;
    tasks_[id] = Task{now_ + delay, id, std::move(task)};
    return id;
}

void FakeScheduler::cancel(TaskId id)
{
    tasks_.erase(id);
}

double FakeScheduler::nextDelay() const
{
    double best = -1;
    for (const auto& [id, t] : tasks_)
        if (best < 0 || t.due - now_ < best)
            best = t.due - now_;
    return best;
}

void FakeScheduler::advance(double seconds)
{
    const double target = now_ + seconds;
    while (true) {
        const Task* next = nullptr;
        for (const auto& [id, t] : tasks_)
            if (t.due <= target && (!next || t.due < next->due || (t.due == next->due && t.id < next->id)))
                next = &t;
        if (!next)
            break;
        Task task = *next;
        tasks_.erase(task.id);
        if (clock_)
            clock_->advance(task.due - now_);
        now_ = task.due;
        task.run();
    }
    if (clock_)
        clock_->advance(target - now_);
    now_ = target;
}

void FakeScheduler::runAll()
{
    for (int guard = 0; guard < 100000 && !tasks_.empty(); ++guard) {
        const double d = nextDelay();
        advance(d < 0 ? 0 : d);
    }
}

double ScriptedRandom::roll()
{
    if (rolls_.empty()) {
        ADD_FAILURE() << "drew more rolls than scripted (" << drawn_ << " drawn)";
        return 0.0;
    }
    ++drawn_;
    const double r = rolls_.front();
    rolls_.pop_front();
    return r;
}

}  // namespace pellwick::testing

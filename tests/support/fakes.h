// Test doubles of the platform ports: a clock set by hand, a scheduler whose time
// advances only when told, and rolls scripted in advance.
#pragma once

#include "platform/clock.h"
#include "platform/random.h"
#include "platform/scheduler.h"

#include <deque>
#include <functional>
#include <map>
#include <utility>

namespace pellwick::testing {

class FakeClock : public Clock {
public:
    explicit FakeClock(double now = 1'700'000'000.0, QTimeZone zone = QTimeZone::utc())
        : now_(now), uptime_(1000.0), zone_(std::move(zone)) {}
    double now() const override { return now_; }
    double uptime() const override { return uptime_; }
    QTimeZone timeZone() const override { return zone_; }

    void set(double now) { now_ = now; }
    void advance(double seconds) { now_ += seconds; uptime_ += seconds; }
    void setTimeZone(QTimeZone zone) { zone_ = std::move(zone); }
    void setUptime(double u) { uptime_ = u; }

private:
    double now_;
    double uptime_;
    QTimeZone zone_;
};

// Tasks run in due order when advance() passes their time; the linked clock (if any) moves along.
class FakeScheduler : public Scheduler {
public:
    explicit FakeScheduler(FakeClock* clock = nullptr) : clock_(clock) {}
    TaskId schedule(double delaySeconds, std::function<void()> task) override;
    void cancel(TaskId id) override;

    void advance(double seconds);
    void runAll();                        // runs every pending task in due order
    size_t pendingCount() const { return tasks_.size(); }
    double now() const { return now_; }
    // Delay of the earliest pending task, or a negative number when none.
    double nextDelay() const;

private:
    struct Task {
        double due;
        TaskId id;
        std::function<void()> run;
    };
    FakeClock* clock_;
    double now_ = 0;
    TaskId next_ = 1;
    std::map<TaskId, Task> tasks_;
};

// Hands out the given rolls in order; drawing more than scripted fails the test.
class ScriptedRandom : public Random {
public:
    ScriptedRandom() = default;
    ScriptedRandom(std::initializer_list<double> rolls) : rolls_(rolls) {}
    void push(double roll) { rolls_.push_back(roll); }
    double roll() override;
    size_t remaining() const { return rolls_.size(); }
    size_t drawn() const { return drawn_; }

private:
    std::deque<double> rolls_;
    size_t drawn_ = 0;
};

}  // namespace pellwick::testing

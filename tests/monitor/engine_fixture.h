// An engine on scripted ports: a hand-set clock and timers, a sampler that returns what
// the test gives it, samplings that finish only when the test says so, and recording
// sinks for notifications, signals and the companion's hand-off.
#pragma once

#include "core/app_settings.h"
#include "monitor/monitor_engine.h"
#include "platform/key_value_store.h"
#include "support/fakes.h"
#include "support/monitor_fakes.h"
#include "support/process_samples.h"
#include "support/quiet_login_items.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace pellwick::testing {

constexpr double T0 = 1'700'000'000.0;
constexpr quint32 userID = 1000;
constexpr qint32 ownPID = 999;
constexpr qint32 frontPID = 500;

class ScriptedSampling : public ProcessSampling {
public:
    SamplingResult sample() override
    {
        ++calls;
        return result;
    }
    void set(std::vector<ProcessSample> samples) { result = SamplingResult{std::move(samples), std::nullopt}; }
    void fail(QString message) { result = SamplingResult{{}, SamplingError{SamplingError::Kind::failed, message}}; }

    SamplingResult result;
    int calls = 0;
};

// Samplings wait until the test completes them, in any order.
class ManualDispatcher : public SamplingDispatcher {
public:
    struct Pending {
        ProcessSampling* sampling;
        Done done;
    };
    void dispatch(ProcessSampling& sampling, Done done) override { pending.push_back({&sampling, std::move(done)}); }

    // Runs the sampling now and delivers its result.
    void complete(size_t index = 0)
    {
        ASSERT_LT(index, pending.size());
        Pending p = std::move(pending[index]);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(index));
        p.done(p.sampling->sample());
    }
    // The result is taken now and delivered later.
    std::function<void()> takeNow(size_t index = 0)
    {
        Pending p = std::move(pending.at(index));
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(index));
        auto result = std::make_shared<SamplingResult>(p.sampling->sample());
        return [done = std::move(p.done), result]() { done(*result); };
    }

    std::deque<Pending> pending;
};

class RecordingHandoff : public CompanionHandoff {
public:
    void tickGrowth(ThermalMood mood, MuseCharacter character, double maximumGap, double now) override
    {
        calls.push_back("growth");
        this->mood = mood;
        this->character = character;
        gaps.push_back(maximumGap);
        times.push_back(now);
        if (onGrowth)
            onGrowth();
    }
    void updateBehavior(double totalCPU, const CharacterStages& stages, double now) override
    {
        calls.push_back("behavior");
        totals.push_back(totalCPU);
        this->stages = stages;
        times.push_back(now);
    }
    void tickDressup(double maximumGap, double now) override
    {
        calls.push_back("dressup");
        gaps.push_back(maximumGap);
        times.push_back(now);
    }
    int growthStreakDays() const override { return streakDays; }
    bool coolDownMissionCompleted() const override { return coolDownDone; }
    void tickGifts(double maximumGap, double now, double bonus) override
    {
        calls.push_back("gifts");
        gaps.push_back(maximumGap);
        times.push_back(now);
        bonuses.push_back(bonus);
    }

    std::vector<std::string> calls;
    std::vector<double> totals, gaps, times, bonuses;
    ThermalMood mood = ThermalMood::cool;
    MuseCharacter character = MuseCharacter::blonde;
    CharacterStages stages;
    int streakDays = 0;
    bool coolDownDone = false;
    std::function<void()> onGrowth;
};

// A verified process of the test's user; its instance follows pid, parent and path.
inline ProcessSample proc(qint32 pid, double cpu, qint32 parent = 1, QString name = QStringLiteral("worker"),
                          QString path = {})
{
    const QString executable = path.isEmpty() ? QStringLiteral("/opt/work/") + name : path;
    return pellwick::testing::verifiedSample(
        ProcessInstance{pid, userID, parent, 1'699'000'000 + static_cast<quint64>(pid), 0, executable}, name, cpu,
        QStringLiteral("R"));
}

class EngineTest : public ::testing::Test {
protected:
    EngineTest() { kernel.add(frontPID, userID, 1, QStringLiteral("/usr/bin/editor")); }

    // Builds the engine; its loop starts at once, so one sampling is pending afterwards.
    MonitorEngine& make()
    {
        MonitorEngine::Ports ports;
        ports.sampling = &sampling;
        ports.foreground = &foreground;
        ports.notifier = &notifier;
        ports.clock = &clock;
        ports.scheduler = &scheduler;
        ports.kernel = &kernel;
        ports.signalSender = &sender;
        ports.readInstance = [this](qint32 pid) -> std::optional<ProcessInstance> {
            ++instanceReads;
            for (const ProcessSample& s : sampling.result.samples)
                if (s.pid == pid)
                    return s.instance;
            return std::nullopt;
        };
        auto owned = std::make_unique<ManualDispatcher>();
        dispatcher = owned.get();
        ports.dispatcher = std::move(owned);
        ports.ownPID = ownPID;
        ports.ownUserID = userID;
        engine = std::make_unique<MonitorEngine>(settingsInUse ? *settingsInUse : settings, std::move(ports));
        engine->setCompanionHandoff(&handoff);
        return *engine;
    }

    // One tick at T0 + at over `samples`, which the quit path also sees.
    void tick(double at, std::vector<ProcessSample> samples)
    {
        clock.set(T0 + at);
        sampling.set(std::move(samples));
        engine->consume(sampling.result.samples, T0 + at);
    }

    const MonitoredProcess* row(qint32 pid) const
    {
        for (const MonitoredProcess& r : engine->processes())
            if (r.sample.pid == pid)
                return &r;
        return nullptr;
    }

    MemoryKeyValueStore store;
    AppSettings settings{store, quietLoginItems()};
    FakeClock clock{T0};
    FakeScheduler scheduler{&clock};
    ScriptedSampling sampling;
    ScriptedForegroundSource foreground{frontPID, true};
    RecordingNotifier notifier;
    FakeProcessKernel kernel;
    RecordingSignalSender sender;
    RecordingHandoff handoff;
    // Another settings store for the engine (one loaded from stored values), when set before make().
    AppSettings* settingsInUse = nullptr;
    ManualDispatcher* dispatcher = nullptr;
    int instanceReads = 0;
    std::unique_ptr<MonitorEngine> engine;
};

}  // namespace pellwick::testing

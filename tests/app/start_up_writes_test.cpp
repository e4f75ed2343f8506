// The start-up writes the settings file once: the settings store and the companion's stores
// built over a file with most keys missing, then the monitor's first tick and its hand-off
// to her stores (which fills in her first day), all in one write.
#include "app/start_up_writes.h"

#include "app/companion_stores_handoff.h"
#include "core/app_settings.h"
#include "monitor/engine_fixture.h"
#include "monitor/monitor_engine.h"
#include "support/companion_store_set.h"
#include "support/fakes.h"
#include "support/quiet_login_items.h"
#include "support/test_application.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellwick {
namespace {

using testing::T0;

TEST(StartUpWrites, TheStartUpToTheEndOfTheFirstHandOffWritesTheFileOnce)
{
    // The suite's other tests need widgets: the one application object of the program offers them.
    testing::ensureApplication(testing::ApplicationKind::widgets);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pellwick/defaults.json"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile seed(path);
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write(R"({"format": 1, "values": {"cpuThreshold": 55}})");
    }

    JsonFileStore defaults(path);
    StartUpWrites startUp(defaults);

    // What the running program builds before its first tick.
    AppSettings settings(defaults, testing::quietLoginItems());
    testing::FakeClock clock(T0);
    testing::FakeScheduler scheduler(&clock);
    testing::ScriptedRandom random{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    EventHub hub;
    testing::CompanionStoreSet stores(defaults, clock, random, hub);
    PetBehavior behavior(scheduler, random, clock);
    CompanionStoresHandoff handoff(behavior);
    handoff.connectGrowth(*stores.growth);
    handoff.connectDressup(*stores.dressup);
    handoff.connectGifts(*stores.gifts);

    testing::ScriptedSampling sampling;
    sampling.set({testing::proc(42, 12)});
    testing::ScriptedForegroundSource foreground;
    testing::RecordingNotifier notifier;
    testing::FakeProcessKernel kernel;
    testing::RecordingSignalSender sender;
    MonitorEngine::Ports ports;
    ports.sampling = &sampling;
    ports.foreground = &foreground;
    ports.notifier = &notifier;
    ports.clock = &clock;
    ports.scheduler = &scheduler;
    ports.kernel = &kernel;
    ports.signalSender = &sender;
    auto owned = std::make_unique<testing::ManualDispatcher>();
    testing::ManualDispatcher& dispatcher = *owned;
    ports.dispatcher = std::move(owned);
    ports.ownPID = testing::ownPID;
    ports.ownUserID = testing::userID;
    MonitorEngine engine(settings, std::move(ports));
    engine.setCompanionHandoff(&handoff);
    startUp.releaseAfterFirstTick(engine, 60'000);
    EXPECT_EQ(defaults.writes(), 0u) << "written before the first tick";

    ASSERT_EQ(dispatcher.pending.size(), 1u);
    dispatcher.complete();
    QElapsedTimer waited;
    waited.start();
    while (startUp.holding() && waited.elapsed() < 20'000)
        testing::deliverQueued();
    ASSERT_FALSE(startUp.holding());
    EXPECT_EQ(defaults.writes(), 1u);

    // That one write holds every store's state and the companion's first day.
    const JsonFileStore written(path);
    EXPECT_EQ(written.number(QStringLiteral("cpuThreshold")), 55.0);
    EXPECT_TRUE(written.contains(QStringLiteral("samplingInterval")));
    const auto growth = written.data(GrowthStore::storageKey());
    ASSERT_TRUE(growth);
    const std::optional<GrowthState> state = GrowthState::decode(*growth);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->day, GrowthStore::dayKey(T0, clock.timeZone()));
    EXPECT_TRUE(written.contains(GiftStore::storageKey()));
}

}  // namespace
}  // namespace pellwick

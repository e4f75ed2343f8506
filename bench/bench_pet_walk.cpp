// The companion's walk: the cost of one 33 ms step, and the program's own CPU while she walks
// without a pause (a window moved 30 times a second, its picture redrawn 8 times a second).
// Run it inside scripts/desktop-session.sh to measure on a real X server; elsewhere it uses
// whatever platform Qt picks (offscreen when asked).
#include "companion/pet_walk_controller.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/resource_bundle.h"
#include "platform/scheduler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace pellwick;

namespace {

QApplication* app = nullptr;

// Time moves only when told; steps run when the test says.
class ManualClock : public Clock {
public:
    double now() const override { return t; }
    double uptime() const override { return t; }
    QTimeZone timeZone() const override { return QTimeZone::utc(); }
    double t = 1000;
};
class ManualScheduler : public Scheduler {
public:
    TaskId schedule(double, std::function<void()> task) override
    {
        pending = std::move(task);
        return ++id;
    }
    void cancel(TaskId) override { pending = nullptr; }
    std::function<void()> pending;
    TaskId id = 0;
};
class HalfRandom : public Random {
public:
    double roll() override { return flip = !flip, flip ? 0.99 : 0.01; }
    bool flip = false;
};

std::vector<QImage> frames()
{
    auto loaded = PetWalkRules::loadFrames(PetWalkRules::resource(), FolderResourceBundle::shared(), DressupLook());
    if (loaded.empty())
        for (int i = 0; i < 8; ++i) {
            QImage image(124, 148, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(200, 100 + i * 10, 80));
            loaded.push_back(image);
        }
    return loaded;
}

PetWalkServices services(const std::vector<QImage>& sheet)
{
    // The program's own ways of moving her window (one request a step, unheard by Qt while
    // she walks); the art and the stores are left out.
    const PetWalkServices live = PetWalkServices::live();
    PetWalkServices s;
    s.moveWindow = live.moveWindow;
    s.beginSteps = live.beginSteps;
    s.endSteps = live.endSteps;
    s.loadFrames = [sheet](const QString&, const DressupLook&) { return sheet; };
    s.visibleArea = [](QWidget* w) -> std::optional<QRect> {
        if (w && w->screen())
            return w->screen()->availableGeometry();
        return QRect(0, 0, 1440, 900);
    };
    return s;
}

// A frameless window with the walk frame as its picture, like the companion's.
struct Walker {
    QLabel window{nullptr, Qt::FramelessWindowHint | Qt::Tool};
    explicit Walker(PetWalkController& controller)
    {
        window.setAttribute(Qt::WA_ShowWithoutActivating);
        window.setGeometry(600, 400, 180, 236);
        QObject::connect(&controller, &PetWalkController::frameChanged, &window, [&] {
            const QImage f = controller.frame();
            if (!f.isNull())
                window.setPixmap(QPixmap::fromImage(f));
        });
        window.show();
    }
};

void BM_WalkStep(benchmark::State& state)
{
    ManualClock clock;
    ManualScheduler scheduler;
    HalfRandom random;
    PetWalkController controller(clock, scheduler, random, services(frames()));
    Walker walker(controller);
    controller.attach(&walker.window, [] { return 1.0; }, [](bool) { return PetWalkConditions{}; });
    for (auto _ : state) {
        if (!scheduler.pending) {
            state.PauseTiming();
            controller.walkNow();
            state.ResumeTiming();
        }
        clock.t += PetWalkController::stepSeconds;
        auto task = std::move(scheduler.pending);
        scheduler.pending = nullptr;
        if (task)
            task();
    }
}
BENCHMARK(BM_WalkStep)->Unit(benchmark::kMicrosecond);

// Counts the window's move events: what the window system reported back and Qt heard (while
// she walks, nothing but the place she stopped at).
struct MoveCounter : QObject {
    MoveCounter(QWidget& w, int& n) : widget(w), count(n) { widget.installEventFilter(this); }
    ~MoveCounter() override { widget.removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Move)
            ++count;
        return false;
    }
    QWidget& widget;
    int& count;
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// Walks back and forth for five seconds on the real timers; reports the share of one core used.
void BM_WalkingCpuShare(benchmark::State& state)
{
    PetWalkController controller(SystemClock::shared(), TimerScheduler::shared(), SystemRandom::shared(),
                                 services(frames()));
    Walker walker(controller);
    controller.attach(&walker.window, [] { return 1.0; }, [](bool) { return PetWalkConditions{}; });
    QObject::connect(&controller, &PetWalkController::walkingChanged, &controller, [&](bool walking) {
        if (!walking)
            QMetaObject::invokeMethod(&controller, [&] { controller.walkNow(); }, Qt::QueuedConnection);
    });
    QApplication::processEvents();
    double share = 0;
    int moves = 0;
    for (auto _ : state) {
        controller.walkNow();
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        const auto counter = QObject::connect(&controller, &PetWalkController::frameChanged, [] {});
        MoveCounter counter2(walker.window, moves);
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(counter);
        share = (cpuSeconds() - cpu0) / (wall.elapsed() / 1000.0);
        controller.stop();
    }
    state.counters["cpu_percent_of_one_core"] = share * 100;
    state.counters["moves_heard_per_second"] = moves / 5.0;
}
BENCHMARK(BM_WalkingCpuShare)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The floor on this machine: a bare 33 ms precise timer that does nothing, for comparison.
void BM_BareTimerCpuShare(benchmark::State& state)
{
    double share = 0;
    for (auto _ : state) {
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(33);
        QObject::connect(&tick, &QTimer::timeout, [] {});
        tick.start();
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        share = (cpuSeconds() - cpu0) / (wall.elapsed() / 1000.0);
    }
    state.counters["cpu_percent_of_one_core"] = share * 100;
}
BENCHMARK(BM_BareTimerCpuShare)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    app = &application;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

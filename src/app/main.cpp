// Composition root: builds the real platform, wires the stores and windows, and starts the
// application.
#include "art/pet_motion_player.h"
#include "core/app_settings.h"
#include "core/velm_theme.h"
#include "companion/floating_pet_coordinator.h"
#include "app/companion_reachability.h"
#include "app/pellwick_app_delegate.h"
#include "cpu_panel/pellwick_app_model.h"
#include "companion/pet_behavior.h"
#include "companion/pet_walk_controller.h"
#include "companion/pet_walk_rules.h"
#include "app/running_app_model.h"
#include "app/settings_save_notice.h"
#include "app/start_up_writes.h"
#include "tray/tray_item.h"
#include "app/welcome_window.h"
#include "monitor/monitor_engine.h"
#include "platform/descriptor_limit.h"
#include "platform/display_check.h"
#include "platform/display_loss.h"
#include "platform/json_file_store.h"
#include "platform/key_value_store.h"
#include "platform/message_bus_probe.h"
#include "platform/resource_bundle.h"
#include "platform/single_instance.h"
#include "platform/unix_signal_watcher.h"
#include "settings_window/pet_walk_settings_control.h"
#include "settings_window/settings_window.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

using namespace pellwick;

namespace {
// How long the buses may take to answer at start before they count as absent.
constexpr std::chrono::milliseconds kBusBudget(2500);

void say(const QString& line)
{
    std::fprintf(stderr, "pellwick: %s\n", line.toLocal8Bit().constData());
}
}  // namespace

int main(int argc, char** argv)
{
    // Before anything that can block: until the event loop takes them over, SIGTERM, SIGINT
    // and SIGHUP end the start at once (nothing has been written yet).
    UnixSignalWatcher::installHandlers();
    // The sampler keeps a stat file open per process between ticks.
    raiseDescriptorLimit();

    // On a Wayland session the program runs through XWayland, where it may place and stack its
    // own floating windows (the companion remembers where the user left her).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    if (const QString reason = missingDisplayReason(); !reason.isEmpty()) {
        say(reason);
        return 2;
    }

    // The toolkit connects to a bus on first use, on this thread and without a deadline (the
    // notifier, the desktop facts, its own tray and accessibility code): a bus that takes the
    // connection and never answers would hold the start for ever. Asked here with a deadline,
    // a silent bus is treated as absent, as if no daemon ran.
    const BusProbeResults buses = probeMessageBuses(kBusBudget);
    if (const QString line = silentBusLine(buses, kBusBudget); !line.isEmpty())
        say(line);
    steerAwayFromSilentBuses(buses);

    // Her window and the tray icon are small. With shared-memory images Qt asks the X server
    // for a round trip before it repaints a region it sent before, which wakes two threads
    // each time the tray's percentage changes and at every walking step; plain image
    // requests copy a few kilobytes instead. Only Qt's start-up reads it: programs opened
    // from here do not inherit it, and a choice the user made stands.
    const bool shmChosen = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (!shmChosen)
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    if (!shmChosen)
        qunsetenv("QT_XCB_NO_MITSHM");
    settleSilentBuses(buses);
    QApplication::setApplicationName(QStringLiteral("Pellwick"));
    QApplication::setApplicationVersion(QStringLiteral(PELLWICK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("pellwick"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The X server going away ends the program cleanly (status 0, one line), once what the
    // stores keep for the periodic write is written.
    static std::function<void()> writeEverything;
    installDisplayLossHandler([] {
        if (writeEverything)
            writeEverything();
    });

    // A second start (from the application menu, say) hands "show" to the running program.
    // "--walk-now" asks the running program for a walk at once (as the General page's button does).
    const bool walkNowArgument = QApplication::arguments().contains(QStringLiteral("--walk-now"));
    // The hand-over is a convenience: where it cannot be had the program starts without it.
    // A second copy never runs beside the first, though: the lock beside the settings holds
    // whatever the runtime folder is like.
    SingleInstance instance(SingleInstance::defaultFolder(), SingleInstance::userLockPathFor(JsonFileStore::defaultPath()),
                            {QStringLiteral("show"), QStringLiteral("walk-now")});
    if (instance.claim() == SingleInstance::Claim::anotherRuns) {
        if (instance.sendToPrimary(walkNowArgument ? QStringLiteral("walk-now") : QStringLiteral("show")))
            return 0;
        say(instance.handOverFailure());
        return 1;
    }
    if (!instance.listening())
        say(instance.withoutChannelReason());

    JsonFileStore defaults(JsonFileStore::defaultPath());
    installStandardDefaults(&defaults);
    // Counters the stores write later reach the disk however the program ends: at quit
    // (also after a termination signal), when the session ends, when the X server goes
    // away, and on another exit from inside Qt.
    static JsonFileStore* pendingWrites = &defaults;
    std::atexit([] {
        if (pendingWrites)
            pendingWrites->flush();
    });
    writeEverything = [&defaults] { defaults.flush(); };
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [] { writeEverything(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { writeEverything(); });
    VelmTheme::registerPixelFont(FolderResourceBundle::shared());

    // The whole start-up, up to the end of the first tick's hand-off, costs one write of the file.
    StartUpWrites startUp(defaults);

    // The settings store, then the monitor: it samples from here on, before any window exists.
    auto runningModel = std::make_unique<RunningAppModel>();
    PellwickAppModel& model = runningModel->model();
    // A settings write that fails is told on the desktop as well, once per spell of failures.
    SettingsSaveNotice::tellThrough(defaults, runningModel->notifier());
    PetMotionPlayer::shared().setClearPose([] { PetBehavior::shared().clearPose(); });

    // ---- Settings window -------------------------------------------------------------------
    // The settings window answers model.openSettings(page): the page is already selected in
    // the store; the window is built on first use and shown, raised and activated there.
    std::unique_ptr<SettingsWindow> settingsWindow;
    QObject::connect(&model, &PellwickAppModel::settingsRequested, &app, [&settingsWindow, &model](SettingsPage) {
        if (!settingsWindow)
            settingsWindow = std::make_unique<SettingsWindow>(model.settings());
        settingsWindow->present();
    });
    // "Walk now" on the General page asks the walk controller and shows why a walk did not start.
    PetWalkSettingsControl::setDefaultWalkNow([]() -> std::optional<QString> {
        if (const std::optional<PetWalkBlock> block = PetWalkController::shared().walkNow())
            return PetWalkBlocks::message(*block);
        return std::nullopt;
    });

    // ---- Companion and welcome windows -----------------------------------------------------
    PellwickAppDelegate::Windows windows;
    FloatingPetCoordinator::shared().setMonitor(&model.monitor());
    // Her place and every store's counters (time together included), in one write.
    writeEverything = [&defaults] {
        {
            JsonFileStore::WriteBatch one(defaults);
            FloatingPetCoordinator::shared().flushAnchor();
        }
        defaults.flush();
    };
    windows.showFloatingPet = [] { FloatingPetCoordinator::shared().show(); };
    auto welcome = std::make_unique<WelcomeWindowCoordinator>(model.settings(), defaults);
    // She floats above it: on a small screen the welcome window opens beside her, not under her.
    welcome->setAvoidedArea([]() -> std::optional<QRect> {
        const PetWindow* pet = FloatingPetCoordinator::shared().window();
        if (!pet || !pet->isVisible())
            return std::nullopt;
        return pet->frameGeometry();
    });
    windows.showWelcome = [w = welcome.get()](bool force) { w->show(force); };
    PellwickAppDelegate delegate(model, std::move(windows), FolderResourceBundle::shared());

    // ---- Tray item and its CPU panel --------------------------------------------------------
    auto tray = std::make_unique<TrayItem>(model);
    // Without a tray host the user must still see the program: the companion comes up (and,
    // until the companion window exists, the CPU panel). A host arriving later still gets the icon.
    tray->setTrayMissing([&model] {
        model.requestShowPet();
    });
    // She may be hidden only while the tray icon can bring her back; a tray host that goes
    // away while she is hidden brings her back at once.
    keepCompanionReachable(FloatingPetCoordinator::shared(), *tray, [&model] { model.requestShowPet(); });

    // "show" from a second start (the application menu, say): the companion comes to the
    // front and the CPU panel opens, so the program is reachable without a tray.
    QObject::connect(&instance, &SingleInstance::commandReceived, &app, [&model, t = tray.get()](const QString& word) {
        if (word == QLatin1String("show")) {
            model.requestShowPet();
            t->openPanel();
        } else if (word == QLatin1String("walk-now")) {
            PetWalkController::shared().walkNow();
        }
    });

    tray->show();
    delegate.applicationDidFinishLaunching();
    startUp.releaseAfterFirstTick(model.monitor());

    // From here a termination signal quits through the event loop, which writes everything.
    UnixSignalWatcher signals_;
    QObject::connect(&signals_, &UnixSignalWatcher::terminationRequested, &app, [] { QApplication::quit(); });

    const int status = QApplication::exec();
    tray.reset();
    settingsWindow.reset();
    welcome.reset();
    FloatingPetCoordinator::shared().flushAnchor();
    FloatingPetCoordinator::shared().setMonitor(nullptr);
    SettingsSaveNotice::stopTelling(defaults);  // the error output still tells
    runningModel.reset();
    defaults.flush();
    pendingWrites = nullptr;
    writeEverything = nullptr;
    installStandardDefaults(nullptr);
    return status;
}

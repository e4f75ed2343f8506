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
#include "tray/tray_item.h"
#include "app/welcome_window.h"
#include "monitor/monitor_engine.h"
#include "platform/display_check.h"
#include "platform/display_loss.h"
#include "platform/json_file_store.h"
#include "platform/key_value_store.h"
#include "platform/resource_bundle.h"
#include "platform/single_instance.h"
#include "platform/unix_signal_watcher.h"
#include "settings_window/pet_walk_settings_control.h"
#include "settings_window/settings_window.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace pellwick;

int main(int argc, char** argv)
{
    // On a Wayland session the program runs through XWayland, where it may place and stack its
    // own floating windows (the companion remembers where the user left her).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    if (const QString reason = missingDisplayReason(); !reason.isEmpty()) {
        std::fprintf(stderr, "pellwick: %s\n", reason.toLocal8Bit().constData());
        return 2;
    }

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
    QApplication::setApplicationName(QStringLiteral("Pellwick"));
    QApplication::setApplicationVersion(QStringLiteral(PELLWICK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("pellwick"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The X server going away ends the program cleanly (status 0, one line); every store
    // writes its changes as they happen, so nothing is left to save.
    installDisplayLossHandler();

    // A second start (from the application menu, say) hands "show" to the running program.
    // "--walk-now" asks the running program for a walk at once (as the General page's button does).
    const bool walkNowArgument = QApplication::arguments().contains(QStringLiteral("--walk-now"));
    // The hand-over is a convenience: where it cannot be had the program starts without it.
    SingleInstance instance(SingleInstance::defaultFolder(), {QStringLiteral("show"), QStringLiteral("walk-now")});
    if (instance.claim() == SingleInstance::Claim::anotherRuns) {
        if (instance.sendToPrimary(walkNowArgument ? QStringLiteral("walk-now") : QStringLiteral("show")))
            return 0;
        std::fprintf(stderr, "pellwick: another instance holds the lock but does not answer\n");
        return 1;
    }
    if (!instance.listening())
        std::fprintf(stderr, "pellwick: %s\n", instance.withoutChannelReason().toLocal8Bit().constData());

    UnixSignalWatcher signals_;
    QObject::connect(&signals_, &UnixSignalWatcher::terminationRequested, &app, [] { QApplication::quit(); });

    JsonFileStore defaults(JsonFileStore::defaultPath());
    installStandardDefaults(&defaults);
    // Counters the stores write later reach the disk however the program ends: at quit
    // (also after a termination signal), when the session ends, and on an exit from
    // inside Qt (the X server went away).
    static JsonFileStore* pendingWrites = &defaults;
    std::atexit([] {
        if (pendingWrites)
            pendingWrites->flush();
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&defaults] { defaults.flush(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&defaults] { defaults.flush(); });
    VelmTheme::registerPixelFont(FolderResourceBundle::shared());

    // Every store writes back what it loaded (defaults for what was missing) as it is built,
    // and the first tick fills in the companion's first day: the whole start-up, up to the
    // end of that tick, costs one write of the file.
    std::optional<JsonFileStore::WriteBatch> startUp(std::in_place, defaults);

    // The settings store, then the monitor: it samples from here on, before any window exists.
    auto runningModel = std::make_unique<RunningAppModel>();
    PellwickAppModel& model = runningModel->model();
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
    const auto startedUp = [&startUp] { startUp.reset(); };
    // Queued: the tick hands over to the companion's stores after it says it is done.
    QObject::connect(&model.monitor(), &MonitorEngine::lastUpdatedChanged, &app, startedUp,
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QObject::connect(&model.monitor(), &MonitorEngine::errorMessageChanged, &app, startedUp, Qt::SingleShotConnection);
    QTimer::singleShot(5000, &app, startedUp);  // a paused or slow monitor does not hold the writes

    const int status = QApplication::exec();
    tray.reset();
    settingsWindow.reset();
    welcome.reset();
    FloatingPetCoordinator::shared().flushAnchor();
    FloatingPetCoordinator::shared().setMonitor(nullptr);
    runningModel.reset();
    defaults.flush();
    pendingWrites = nullptr;
    installStandardDefaults(nullptr);
    return status;
}

// Composition root: builds the real platform, wires the stores and starts the application.
#include "art/pet_motion_player.h"
#include "core/app_settings.h"
#include "core/velm_theme.h"
#include "desktop/companion_stores_handoff.h"
#include "desktop/pet_behavior.h"
#include "monitor/monitor_engine.h"
#include "platform/dbus_notifier.h"
#include "platform/display_check.h"
#include "platform/resource_bundle.h"
#include "platform/x11_foreground_source.h"
#include "platform/json_file_store.h"
#include "platform/key_value_store.h"
#include "platform/single_instance.h"
#include "platform/unix_signal_watcher.h"

#include <QApplication>

#include <cstdio>
#include <memory>

using namespace pellwick;

int main(int argc, char** argv)
{
    if (const QString reason = missingDisplayReason(); !reason.isEmpty()) {
        std::fprintf(stderr, "pellwick: %s\n", reason.toLocal8Bit().constData());
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellwick"));
    QApplication::setApplicationVersion(QStringLiteral(PELLWICK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("pellwick"));
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(SingleInstance::defaultFolder(), {QStringLiteral("show")});
    if (!instance.becomePrimary()) {
        if (instance.sendToPrimary(QStringLiteral("show")))
            return 0;
        std::fprintf(stderr, "pellwick: another instance holds the lock but does not answer\n");
        return 1;
    }

    UnixSignalWatcher signals_;
    QObject::connect(&signals_, &UnixSignalWatcher::terminationRequested, &app, [] { QApplication::quit(); });

    JsonFileStore defaults(JsonFileStore::defaultPath());
    installStandardDefaults(&defaults);
    VelmTheme::registerPixelFont(FolderResourceBundle::shared());

    // The settings store first: it installs the interface language every later text uses.
    AppSettings& settings = AppSettings::shared();

    // The companion's side of every tick: mood and pose, time together, wardrobe, gifts.
    CompanionStoresHandoff handoff(PetBehavior::shared());
    handoff.connectSharedStores();
    PetMotionPlayer::shared().setClearPose([] { PetBehavior::shared().clearPose(); });

    // The monitor samples from the start, before any window exists.
    X11ForegroundSource foreground;
    DBusNotifier notifier;
    MonitorEngine::Ports ports;
    ports.foreground = &foreground;
    ports.notifier = &notifier;
    auto engine = std::make_unique<MonitorEngine>(settings, std::move(ports));
    engine->setCompanionHandoff(&handoff);

    const int status = QApplication::exec();
    engine.reset();
    installStandardDefaults(nullptr);
    return status;
}

// Composition root: builds the real platform, wires the stores and starts the application.
#include "platform/display_check.h"
#include "platform/json_file_store.h"
#include "platform/key_value_store.h"
#include "platform/single_instance.h"
#include "platform/unix_signal_watcher.h"

#include <QApplication>

#include <cstdio>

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

    const int status = QApplication::exec();
    installStandardDefaults(nullptr);
    return status;
}

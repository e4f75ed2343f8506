// Turns SIGTERM, SIGINT and SIGHUP (the session or its terminal went away) into a Qt
// signal on the main thread, so the program can quit through its event loop and exit
// cleanly, with everything written.
//
// main.cpp installs the handlers first of all, before anything that can block: until a
// watcher exists such a signal ends the process at once (status 0), for nothing has been
// written yet that could be lost; from the watcher's creation on it is kept for the event loop.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace pellwick {

class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    // Installs the three handlers without the toolkit; harmless when they are in place.
    static void installHandlers();

    // Installs the handlers if need be; from now on the signals wait for the event loop.
    explicit UnixSignalWatcher(QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace pellwick

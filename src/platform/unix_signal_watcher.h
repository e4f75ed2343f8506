// Turns SIGTERM, SIGINT and SIGHUP (the session or its terminal went away) into a Qt
// signal on the main thread, so the program can quit through its event loop and exit
// cleanly, with everything written.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace pellwick {

class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalWatcher(QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace pellwick

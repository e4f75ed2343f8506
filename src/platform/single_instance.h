// One running program per user: lock files decide who is first, and a local socket lets a
// later start hand its command word over to the first and exit.
//
// Two locks: one beside the settings file (the user's own folder, whatever the runtime
// folder is like) and one in the private runtime folder beside the socket. Holding both
// makes the first instance; finding either held by another makes a second start, which
// hands its word over through the socket or, where it cannot, ends and says why: two copies
// would write the same settings. The socket itself is a convenience: where no private
// folder or no socket can be had, the first instance runs without it.
//
// The first instance takes at most a few connections at a time, each for a few seconds: a
// client that connects and says nothing is dropped, and one that floods the socket costs
// only the oldest of its own connections. Running out of descriptors only delays accepting.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <list>

class QLocalSocket;
class QSocketNotifier;
class QTimer;

namespace pellwick {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` holds the runtime lock and the socket (defaultFolder()); empty means there is
    // no private place for them. `userLockPath` is the lock file beside the settings
    // (userLockPathFor()); empty for none. `acceptedWords` is the fixed set of command words
    // the first instance accepts.
    SingleInstance(QString folder, QString userLockPath, QStringList acceptedWords, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        primary,      // this process holds the locks; listening() says whether the socket is up
        anotherRuns,  // our own user's instance holds a lock: call sendToPrimary
        unavailable,  // no lock could be had at all: start without the guarantee
    };
    Claim claim();
    bool isPrimary() const { return primary_; }
    bool listening() const { return listenFd_ >= 0; }
    // Why this process runs without the channel, as one line; empty while it listens.
    QString withoutChannelReason() const { return reason_; }
    // After sendToPrimary failed: why this start ends, as one line.
    QString handOverFailure() const;

    // Hands `word` to the running instance; true when it was delivered. An instance that
    // runs as another user is never spoken to, nor is a socket in a folder that is not ours.
    bool sendToPrimary(const QString& word, int timeoutMs = 2000) const;

    QString socketPath() const;
    QString lockPath() const;
    QString userLockPath() const { return userLockPath_; }

    // How many connections are served at once, and how long one may stay without finishing.
    void setConnectionLimits(int maximum, int idleMilliseconds);
    int openConnections() const { return int(connections_.size()); }

    // $XDG_RUNTIME_DIR when it is a private folder of ours, else <temp>/pellwick-<uid> when
    // that is (made here when missing); empty when neither is, for another user may have
    // made the second first.
    static QString defaultFolder();
    // The lock file beside a settings file.
    static QString userLockPathFor(const QString& settingsFile);

signals:
    void commandReceived(const QString& word);

private:
    bool listenOnSocket();
    void acceptPending();
    void serve(int fd);
    void drop(QLocalSocket* socket);
    void pauseAccepting(int milliseconds);

    QString folder_;
    QString userLockPath_;
    QStringList accepted_;
    bool primary_ = false;
    bool userLockHeldElsewhere_ = false;
    bool folderUsable_ = false;
    int userLockFd_ = -1;
    int lockFd_ = -1;
    int listenFd_ = -1;
    QSocketNotifier* listenNotifier_ = nullptr;
    QTimer* resumeAccepting_ = nullptr;
    struct Connection {
        QLocalSocket* socket;
        quint64 pass;  // the accepting pass that took it
    };
    std::list<Connection> connections_;  // oldest first
    quint64 acceptPass_ = 0;
    int maximumConnections_ = 8;
    int idleMilliseconds_ = 3000;
    QString reason_;
};

}  // namespace pellwick

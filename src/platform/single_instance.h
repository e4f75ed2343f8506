// One running program per user: a lock file decides who is first, and a local socket
// lets a later start hand its command word over to the first and exit. The socket is a
// convenience, never a gate: where no private folder or no socket can be had, the program
// starts without it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace pellwick {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` holds the lock file and the socket (defaultFolder()); empty means there is no
    // private place for them. `acceptedWords` is the fixed set of command words the first
    // instance accepts.
    SingleInstance(QString folder, QStringList acceptedWords, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        primary,      // this process holds the lock; listening() says whether the socket is up
        anotherRuns,  // our own user's instance holds the lock: call sendToPrimary
        unavailable,  // no private folder or no lock file: start without the channel
    };
    Claim claim();
    bool isPrimary() const { return lockFd_ >= 0; }
    bool listening() const { return server_ != nullptr; }
    // Why this process runs without the channel, as one line; empty while it listens.
    QString withoutChannelReason() const { return reason_; }

    // Hands `word` to the running instance; true when it was delivered. An instance that
    // runs as another user is never spoken to.
    bool sendToPrimary(const QString& word, int timeoutMs = 2000) const;

    QString socketPath() const;
    QString lockPath() const;

    // $XDG_RUNTIME_DIR when it is a private folder of ours, else <temp>/pellwick-<uid> when
    // that is (made here when missing); empty when neither is, for another user may have
    // made the second first.
    static QString defaultFolder();

signals:
    void commandReceived(const QString& word);

private:
    void acceptConnection();

    QString folder_;
    QStringList accepted_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
    QString reason_;
};

}  // namespace pellwick

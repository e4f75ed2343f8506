// One running program per user: a lock file decides who is first, and a local socket
// lets a later start hand its command word over to the first and exit.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace pellwick {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` holds the lock file and the socket (XDG_RUNTIME_DIR by default).
    // `acceptedWords` is the fixed set of command words the first instance accepts.
    SingleInstance(QString folder, QStringList acceptedWords, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process holds the lock and listens. False when another instance
    // holds it (then call sendToPrimary) or when the folder is unusable.
    bool becomePrimary();
    bool isPrimary() const { return lockFd_ >= 0 && server_ != nullptr; }

    // Hands `word` to the running instance; true when it was delivered.
    bool sendToPrimary(const QString& word, int timeoutMs = 2000) const;

    QString socketPath() const;
    QString lockPath() const;

    // $XDG_RUNTIME_DIR when it is a private folder of ours, else a private folder under /tmp.
    static QString defaultFolder();

signals:
    void commandReceived(const QString& word);

private:
    void acceptConnection();

    QString folder_;
    QStringList accepted_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
};

}  // namespace pellwick

#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellwick {

namespace {
constexpr qint64 kMaxWordLength = 64;

bool isPrivateFolderOfOurs(const QString& path)
{
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    return ::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 0077) == 0;
}
}  // namespace

SingleInstance::SingleInstance(QString folder, QStringList acceptedWords, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), accepted_(std::move(acceptedWords))
{
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

QString SingleInstance::defaultFolder()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && isPrivateFolderOfOurs(runtime))
        return runtime;
    const QString fallback = QStringLiteral("/tmp/pellwick-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(fallback).constData(), 0700);
    return fallback;
}

QString SingleInstance::socketPath() const
{
    return QDir(folder_).filePath(QStringLiteral("pellwick.sock"));
}

QString SingleInstance::lockPath() const
{
    return QDir(folder_).filePath(QStringLiteral("pellwick.lock"));
}

bool SingleInstance::becomePrimary()
{
    if (isPrimary())
        return true;
    // The folder must be ours alone, or another user could stand in for the first instance.
    if (!isPrivateFolderOfOurs(folder_))
        return false;
    const QByteArray lock = QFile::encodeName(lockPath());
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lockFd_ = fd;
    // Holding the lock, any socket file left is stale.
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        delete server_;
        server_ = nullptr;
        ::close(lockFd_);
        lockFd_ = -1;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Only the same user may speak to us.
        struct ucred cred {};
        socklen_t len = sizeof(cred);
        const int fd = static_cast<int>(socket->socketDescriptor());
        if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxWordLength)
                    socket->abort();
                return;
            }
            const QString word = QString::fromUtf8(socket->readLine(kMaxWordLength + 2)).trimmed();
            socket->write(accepted_.contains(word) ? "ok\n" : "no\n");
            socket->flush();
            socket->disconnectFromServer();
            if (accepted_.contains(word))
                emit commandReceived(word);
        });
    }
}

bool SingleInstance::sendToPrimary(const QString& word, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(word.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    if (!socket.waitForReadyRead(timeoutMs))
        return false;
    return socket.readLine(8).trimmed() == "ok";
}

}  // namespace pellwick

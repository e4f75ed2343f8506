// One running program per user, with a later start handing its word to the first; for main.cpp.
#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// Whether the other end of a connected local socket runs as our user.
bool peerIsOurs(qintptr descriptor)
{
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    const int fd = static_cast<int>(descriptor);
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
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
    // A name anyone can predict: another user may have made it first, and then it is not ours.
    const QString fallback = QDir(QDir::tempPath()).filePath(QStringLiteral("pellwick-%1").arg(::getuid()));
    ::mkdir(QFile::encodeName(fallback).constData(), 0700);
    return isPrivateFolderOfOurs(fallback) ? fallback : QString();
}

QString SingleInstance::socketPath() const
{
    return QDir(folder_).filePath(QStringLiteral("pellwick.sock"));
}

QString SingleInstance::lockPath() const
{
    return QDir(folder_).filePath(QStringLiteral("pellwick.lock"));
}

SingleInstance::Claim SingleInstance::claim()
{
    if (isPrimary())
        return Claim::primary;
    // The folder must be ours alone, or another user could stand in for the first instance.
    if (folder_.isEmpty() || !isPrivateFolderOfOurs(folder_)) {
        reason_ = QStringLiteral("no private folder for the second-start socket; starting without it");
        return Claim::unavailable;
    }
    const QByteArray lock = QFile::encodeName(lockPath());
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        reason_ = QStringLiteral("cannot open the lock file %1; starting without the second-start socket").arg(lockPath());
        return Claim::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Claim::anotherRuns;
    }
    lockFd_ = fd;
    // From here on this is the first instance, whether or not the socket comes up: a later
    // start finds the lock taken.
    const QByteArray socketName = QFile::encodeName(socketPath());
    if (socketName.size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        reason_ = QStringLiteral("the second-start socket path is longer than %1 bytes; starting without it")
                      .arg(sizeof(sockaddr_un::sun_path) - 1);
        return Claim::primary;
    }
    // Holding the lock, any socket file left is stale.
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        reason_ = QStringLiteral("cannot listen on %1 (%2); starting without it").arg(socketPath(), server_->errorString());
        delete server_;
        server_ = nullptr;
        return Claim::primary;
    }
    reason_.clear();
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return Claim::primary;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Only the same user may speak to us.
        if (!peerIsOurs(socket->socketDescriptor())) {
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
    // Whoever listens there must be us: the command word is ours alone, and an "ok" from
    // anyone else would end this start for nothing.
    if (!peerIsOurs(socket.socketDescriptor()))
        return false;
    socket.write(word.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    if (!socket.waitForReadyRead(timeoutMs))
        return false;
    return socket.readLine(8).trimmed() == "ok";
}

}  // namespace pellwick

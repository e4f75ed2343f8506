// One running program per user, with a later start handing its word to the first; for main.cpp.
#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pellwick {

namespace {
constexpr qint64 kMaxWordLength = 64;
constexpr int kListenBacklog = 64;
constexpr int kPauseAfterFailedAcceptMs = 200;
// Out of descriptors with only connections taken in this very pass: they get this long to
// say their word before the oldest makes room.
constexpr int kTurnForNewConnectionsMs = 20;

bool isPrivateFolderOfOurs(const QString& path)
{
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    return !path.isEmpty() && ::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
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

// A lock file: a regular file of ours, never followed through a link. A file that cannot be
// written (a read-only settings folder) still locks when it can be read.
int openLockFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class Lock { taken, heldElsewhere, failed };

Lock takeLock(int fd)
{
    int r = 0;
    do
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r == 0)
        return Lock::taken;
    return errno == EWOULDBLOCK ? Lock::heldElsewhere : Lock::failed;
}
}  // namespace

SingleInstance::SingleInstance(QString folder, QString userLockPath, QStringList acceptedWords, QObject* parent)
    : QObject(parent),
      folder_(std::move(folder)),
      userLockPath_(std::move(userLockPath)),
      accepted_(std::move(acceptedWords)),
      resumeAccepting_(new QTimer(this))
{
    resumeAccepting_->setSingleShot(true);
    connect(resumeAccepting_, &QTimer::timeout, this, [this] {
        if (listenNotifier_)
            listenNotifier_->setEnabled(true);
        acceptPending();
    });
}

SingleInstance::~SingleInstance()
{
    for (const Connection& connection : connections_) {
        connection.socket->disconnect(this);
        delete connection.socket;
    }
    connections_.clear();
    if (listenFd_ >= 0) {
        delete listenNotifier_;
        ::close(listenFd_);
        // Still holding the lock: the socket file is ours to remove.
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
    if (lockFd_ >= 0)
        ::close(lockFd_);
    if (userLockFd_ >= 0)
        ::close(userLockFd_);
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

QString SingleInstance::userLockPathFor(const QString& settingsFile)
{
    return QFileInfo(settingsFile).dir().filePath(QStringLiteral("pellwick.lock"));
}

QString SingleInstance::socketPath() const
{
    return QDir(folder_).filePath(QStringLiteral("pellwick.sock"));
}

QString SingleInstance::lockPath() const
{
    return QDir(folder_).filePath(QStringLiteral("pellwick.lock"));
}

void SingleInstance::setConnectionLimits(int maximum, int idleMilliseconds)
{
    maximumConnections_ = std::max(maximum, 1);
    idleMilliseconds_ = std::max(idleMilliseconds, 1);
}

SingleInstance::Claim SingleInstance::claim()
{
    if (primary_)
        return Claim::primary;
    folderUsable_ = isPrivateFolderOfOurs(folder_);

    // The lock beside the settings does not depend on the runtime folder: whatever another
    // user did to that, two copies never write one settings file.
    bool userLock = false;
    if (!userLockPath_.isEmpty()) {
        QDir().mkpath(QFileInfo(userLockPath_).absolutePath());
        if (const int fd = openLockFile(userLockPath_); fd >= 0) {
            switch (takeLock(fd)) {
            case Lock::taken:
                userLockFd_ = fd;
                userLock = true;
                break;
            case Lock::heldElsewhere:
                ::close(fd);
                userLockHeldElsewhere_ = true;
                return Claim::anotherRuns;
            case Lock::failed:
                ::close(fd);
                break;
            }
        }
    }

    // The runtime folder must be ours alone, or another user could stand in for the first instance.
    if (!folderUsable_) {
        reason_ = QStringLiteral("no private folder for the second-start socket; starting without it");
        primary_ = userLock;
        return userLock ? Claim::primary : Claim::unavailable;
    }
    const int fd = openLockFile(lockPath());
    if (fd < 0) {
        reason_ = QStringLiteral("cannot open the lock file %1; starting without the second-start socket").arg(lockPath());
        primary_ = userLock;
        return userLock ? Claim::primary : Claim::unavailable;
    }
    if (takeLock(fd) != Lock::taken) {
        // Another instance (with settings of its own, say) holds this one: hand over to it.
        ::close(fd);
        if (userLockFd_ >= 0)
            ::close(userLockFd_);
        userLockFd_ = -1;
        return Claim::anotherRuns;
    }
    lockFd_ = fd;
    primary_ = true;
    // From here on this is the first instance, whether or not the socket comes up: a later
    // start finds the locks taken.
    const QByteArray socketName = QFile::encodeName(socketPath());
    if (socketName.size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        reason_ = QStringLiteral("the second-start socket path is longer than %1 bytes; starting without it")
                      .arg(sizeof(sockaddr_un::sun_path) - 1);
        return Claim::primary;
    }
    if (listenOnSocket())
        reason_.clear();
    return Claim::primary;
}

bool SingleInstance::listenOnSocket()
{
    const QByteArray name = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Holding the lock, any socket file left is stale.
    ::unlink(name.constData());
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(name.constData(), 0600) != 0 || ::listen(fd, kListenBacklog) != 0) {
        reason_ = QStringLiteral("cannot listen on %1 (%2); starting without it")
                      .arg(socketPath(), QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.constData());
        }
        return false;
    }
    listenFd_ = fd;
    listenNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listenNotifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptPending);
    return true;
}

void SingleInstance::acceptPending()
{
    if (listenFd_ < 0)
        return;
    ++acceptPass_;
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            serve(fd);
            continue;
        }
        switch (errno) {
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
            continue;  // that client went away; the next may be waiting
        case EAGAIN:
            return;
        case EMFILE:
        case ENFILE:
            // No descriptor left: the oldest connection makes room once it has had a turn to
            // speak (one taken in this pass has not: dropping it would turn away the very
            // client that was let in, again and again). Otherwise accepting waits a moment,
            // the waiting clients staying queued, instead of spinning.
            if (!connections_.empty() && connections_.front().pass != acceptPass_) {
                drop(connections_.front().socket);
                continue;
            }
            pauseAccepting(connections_.empty() ? kPauseAfterFailedAcceptMs : kTurnForNewConnectionsMs);
            return;
        default:
            pauseAccepting(kPauseAfterFailedAcceptMs);
            return;
        }
    }
}

void SingleInstance::pauseAccepting(int milliseconds)
{
    if (listenNotifier_)
        listenNotifier_->setEnabled(false);
    resumeAccepting_->start(milliseconds);
}

void SingleInstance::serve(int fd)
{
    // Only the same user may speak to us.
    if (!peerIsOurs(fd)) {
        ::close(fd);
        return;
    }
    if (int(connections_.size()) >= maximumConnections_)
        drop(connections_.front().socket);
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        delete socket;
        return;
    }
    connections_.push_back({socket, acceptPass_});
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
    // A second start says its word at once: one that says nothing does not keep the place.
    QTimer::singleShot(idleMilliseconds_, socket, [this, socket] { drop(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxWordLength)
                socket->abort();
            return;
        }
        const QString word = QString::fromUtf8(socket->readLine(kMaxWordLength + 2)).trimmed();
        const bool known = accepted_.contains(word);
        socket->write(known ? "ok\n" : "no\n");
        socket->flush();
        socket->disconnectFromServer();
        if (known)
            emit commandReceived(word);
    });
}

void SingleInstance::drop(QLocalSocket* socket)
{
    // Nothing the socket says from here on (its end, while it is destroyed) reaches us.
    socket->disconnect(this);
    connections_.remove_if([socket](const Connection& connection) { return connection.socket == socket; });
    socket->abort();
    socket->deleteLater();
}

QString SingleInstance::handOverFailure() const
{
    if (userLockHeldElsewhere_ && !isPrivateFolderOfOurs(folder_))
        return QStringLiteral("Pellwick already runs for this user (it holds %1); without a private runtime "
                              "folder this start cannot reach it, so it ends")
            .arg(userLockPath_);
    return QStringLiteral("another instance holds the lock but does not answer");
}

bool SingleInstance::sendToPrimary(const QString& word, int timeoutMs) const
{
    // Only a socket in a private folder of ours can be the first instance's.
    if (!isPrivateFolderOfOurs(folder_))
        return false;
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

#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "support/child_routine.h"
#include "support/test_application.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <future>
#include <vector>

using namespace pellwick;

namespace {

QCoreApplication& app()
{
    return pellwick::testing::ensureApplication();
}

// Delivers `word` from another thread while this one runs the first instance's event loop.
bool deliver(const SingleInstance& second, const QString& word)
{
    auto result = std::async(std::launch::async, [&] { return second.sendToPrimary(word, 3000); });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        app().processEvents();
    app().processEvents();
    return result.get();
}

QString privateFolder(const QTemporaryDir& dir)
{
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    return dir.path();
}

// Sets an environment variable (or unsets it with a null value) for one scope.
class EnvironmentGuard {
public:
    EnvironmentGuard(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name))
    {
        old_ = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentGuard()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

constexpr uid_t kOtherUser = 65534;

// Another user's program listening at PELLWICK_TEST_SOCKET and answering "ok" to anything;
// prints "ready" once it listens and what it was told when the line comes.
const pellwick::testing::ChildRoutine squatter("single-instance-squatter", [](int, char**) {
    const QByteArray path = qgetenv("PELLWICK_TEST_SOCKET");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    // Bound while still root, in the first instance's own folder; the peer credentials are
    // those in effect when it starts to listen.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0 || ::listen(fd, 4) != 0)
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const int client = ::accept(fd, nullptr, nullptr);
        if (client < 0)
            return 3;
        char line[80] = {};
        const ssize_t n = ::read(client, line, sizeof(line) - 1);
        if (::write(client, "ok\n", 3) != 3)
            return 4;
        if (n > 0) {
            std::printf("heard %s", line);
            std::fflush(stdout);
        }
        ::close(client);
    }
});

// A raw connection to a local socket, held open without a word; -1 when it cannot be made.
int connectIdle(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name.constData(), sizeof(address.sun_path) - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// The highest descriptor this process has open.
int highestOpenDescriptor()
{
    int highest = 2;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir))
            highest = std::max(highest, std::atoi(entry->d_name));
        ::closedir(dir);
    }
    return highest;
}

// The first instance in a process whose descriptors nearly all are taken (the soft limit
// lowered to just above what is open, and every free number below it taken but
// $PELLWICK_TEST_SPARE, however many were free before): prints "ready",
// then "heard <word>" for the first word handed over, and ends.
const pellwick::testing::ChildRoutine flooded("single-instance-flooded", [](int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(qgetenv("PELLWICK_TEST_FOLDER"));
    SingleInstance first(folder, QString(), {QStringLiteral("show")});
    first.setConnectionLimits(8, 500);
    if (first.claim() != SingleInstance::Claim::primary || !first.listening())
        return 2;
    // One word heard and answered while descriptors are to spare: a sanitized build checks
    // each kind of call once, and needs descriptors of its own for that.
    SingleInstance second(folder, QString(), {});
    auto warm = std::async(std::launch::async, [&] { return second.sendToPrimary(QStringLiteral("warm"), 5000); });
    while (warm.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    warm.get();
    QElapsedTimer served;
    served.start();
    while (first.openConnections() > 0 && served.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Likewise a call on a socket notifier, which the listening socket's pause makes only once
    // descriptors have run out.
    {
        QSocketNotifier probe(STDIN_FILENO, QSocketNotifier::Read);
        probe.setEnabled(false);
    }
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const int spare = qEnvironmentVariableIntValue("PELLWICK_TEST_SPARE");
    // Room for the spare ones above what is open: the holes below it are as many as the
    // process happened to leave, maybe none.
    limit.rlim_cur = rlim_t(highestOpenDescriptor() + 1 + spare);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 3;
    // Every free number below the limit taken, then the spare ones given back.
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        fillers.push_back(fd);
    if (int(fillers.size()) < spare)
        return 5;
    for (int i = 0; i < spare; ++i) {
        ::close(fillers.back());
        fillers.pop_back();
    }
    QObject::connect(&first, &SingleInstance::commandReceived, &app, [](const QString& word) {
        std::printf("heard %s\n", word.toUtf8().constData());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    QTimer::singleShot(60'000, &app, [] { QCoreApplication::exit(4); });
    std::printf("ready\n");
    std::fflush(stdout);
    const int status = QCoreApplication::exec();
    // Descriptors to spare again before the instances end (a sanitized build checks that too).
    for (const int fd : fillers)
        ::close(fd);
    return status;
});

// Another user connecting to PELLWICK_TEST_SOCKET and saying "show"; prints the answer.
const pellwick::testing::ChildRoutine otherUserSays("single-instance-other-user-says", [](int, char**) {
    if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
        return 2;
    const int fd = connectIdle(QString::fromLocal8Bit(qgetenv("PELLWICK_TEST_SOCKET")));
    if (fd < 0)
        return 3;
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (::write(fd, "show\n", 5) != 5)
        return 0;  // refused before it could speak
    char reply[16] = {};
    const ssize_t n = ::read(fd, reply, sizeof reply - 1);
    std::printf("reply=%s\n", n > 0 ? reply : "");
    return 0;
});

}  // namespace

TEST(SingleInstance, SecondStartHandsOverOnlyAcceptedWords)
{
    app();
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    SingleInstance first(dir.path(), QString(), {QStringLiteral("show")});
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    ASSERT_TRUE(first.listening());
    QSignalSpy received(&first, &SingleInstance::commandReceived);

    SingleInstance second(dir.path(), QString(), {QStringLiteral("show")});
    EXPECT_EQ(second.claim(), SingleInstance::Claim::anotherRuns);
    EXPECT_TRUE(deliver(second, QStringLiteral("show")));
    EXPECT_FALSE(deliver(second, QStringLiteral("quit")));
    EXPECT_FALSE(deliver(second, QStringLiteral("show; rm -rf ~")));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), "show");
}

// Any access for the group or others makes a folder not ours alone: the claim refuses it, and
// so does the choice of the runtime folder.
TEST(SingleInstance, RefusesAFolderOthersCanEnterInAnyWay)
{
    app();
    QTemporaryDir temp;
    const EnvironmentGuard tmp("TMPDIR", QFile::encodeName(temp.path()));
    for (const mode_t mode : {0777, 0770, 0750, 0705, 0701}) {
        QTemporaryDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), mode), 0);
        SingleInstance instance(dir.path(), QString(), {QStringLiteral("show")});
        EXPECT_EQ(instance.claim(), SingleInstance::Claim::unavailable) << "mode " << std::oct << mode;
        EXPECT_FALSE(instance.isPrimary());
        EXPECT_FALSE(instance.withoutChannelReason().isEmpty());
        const EnvironmentGuard runtime("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        EXPECT_NE(SingleInstance::defaultFolder(), dir.path()) << "mode " << std::oct << mode;
    }
}

TEST(SingleInstance, TakesOverAfterTheFirstEnds)
{
    app();
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    {
        SingleInstance first(dir.path(), QString(), {QStringLiteral("show")});
        ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    }
    SingleInstance next(dir.path(), QString(), {QStringLiteral("show")});
    EXPECT_EQ(next.claim(), SingleInstance::Claim::primary);
    EXPECT_TRUE(next.listening());
}

// Without a private runtime folder the fallback has a name anyone can predict. Made first by
// another user it is not used at all: there is no private place, so no channel.
TEST(SingleInstance, FallbackFolderMadeByAnotherUserIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder owned by another user needs root";
    QTemporaryDir temp;
    const EnvironmentGuard runtime("XDG_RUNTIME_DIR", QByteArray());
    const EnvironmentGuard tmp("TMPDIR", QFile::encodeName(temp.path()));
    const QString predictable = temp.filePath(QStringLiteral("pellwick-%1").arg(::getuid()));

    // Free: made here, private, and used.
    EXPECT_EQ(SingleInstance::defaultFolder(), predictable);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(predictable).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Squatted: another user's folder, open to us or not, and a link to ours are all refused.
    for (const mode_t mode : {0700, 0777}) {
        ASSERT_EQ(::chown(QFile::encodeName(predictable).constData(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(predictable).constData(), mode), 0);
        EXPECT_EQ(SingleInstance::defaultFolder(), QString()) << "mode " << std::oct << mode;
    }
    ASSERT_TRUE(QDir(predictable).removeRecursively());
    QTemporaryDir ours;
    ASSERT_TRUE(QFile::link(privateFolder(ours), predictable));
    EXPECT_EQ(SingleInstance::defaultFolder(), QString());

    SingleInstance instance(QString(), QString(), {QStringLiteral("show")});
    EXPECT_EQ(instance.claim(), SingleInstance::Claim::unavailable);
    EXPECT_FALSE(instance.listening());
    EXPECT_FALSE(instance.withoutChannelReason().isEmpty());
}

// A socket path too long for a local socket address: the first start still holds the lock
// and runs without the channel, and a second start finds the lock taken.
TEST(SingleInstance, FolderTooDeepForASocketStillGivesAFirstInstance)
{
    app();
    QTemporaryDir dir;
    const QString deep = QDir(privateFolder(dir)).filePath(QString(120 - dir.path().size(), QLatin1Char('d')));
    ASSERT_TRUE(QDir().mkdir(deep));
    ::chmod(QFile::encodeName(deep).constData(), 0700);
    ASSERT_GT(QFile::encodeName(deep).size(), 107);

    SingleInstance first(deep, QString(), {QStringLiteral("show")});
    EXPECT_EQ(first.claim(), SingleInstance::Claim::primary);
    EXPECT_FALSE(first.listening());
    EXPECT_TRUE(first.withoutChannelReason().contains(QStringLiteral("longer than")));
    SingleInstance second(deep, QString(), {QStringLiteral("show")});
    EXPECT_EQ(second.claim(), SingleInstance::Claim::anotherRuns);
    EXPECT_FALSE(second.sendToPrimary(QStringLiteral("show"), 500));
}

// A listener of another user where ours should be (root can put one anywhere) is never told
// our words, and its "ok" does not count.
TEST(SingleInstance, SecondStartTrustsOnlyAnInstanceOfItsOwnUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a listener of another user needs root";
    app();
    QTemporaryDir dir;
    SingleInstance second(privateFolder(dir), QString(), {QStringLiteral("show")});
    QProcess other;
    pellwick::testing::startChild(other, "single-instance-squatter",
                                  {QStringLiteral("PELLWICK_TEST_SOCKET=") + second.socketPath()});
    ASSERT_TRUE(other.waitForReadyRead(15000)) << other.readAllStandardError().constData();
    ASSERT_EQ(other.readLine().trimmed(), "ready");

    EXPECT_FALSE(second.sendToPrimary(QStringLiteral("show"), 1000));
    other.waitForReadyRead(300);
    EXPECT_FALSE(other.readAllStandardOutput().contains("show"));
    other.kill();
    other.waitForFinished(2000);
}

// Idle connections from our own user: no more than the limit are held at once, each only for
// a while, and a word handed over afterwards still arrives.
TEST(SingleInstance, IdleConnectionsAreFewAndShortLived)
{
    app();
    QTemporaryDir dir;
    SingleInstance first(privateFolder(dir), QString(), {QStringLiteral("show")});
    first.setConnectionLimits(3, 300);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    std::vector<int> idle;
    for (int i = 0; i < 10; ++i)
        idle.push_back(connectIdle(first.socketPath()));
    int most = 0;
    QElapsedTimer waited;
    waited.start();
    do {
        app().processEvents(QEventLoop::AllEvents, 20);
        most = std::max(most, first.openConnections());
    } while ((first.openConnections() > 0 || waited.elapsed() < 100) && waited.elapsed() < 20'000);
    EXPECT_LE(most, 3);
    EXPECT_EQ(first.openConnections(), 0) << "idle connections were kept";
    // The idle clients were hung up on.
    for (const int fd : idle) {
        ASSERT_GE(fd, 0);
        char byte = 0;
        EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), 0);
        ::close(fd);
    }
    SingleInstance second(dir.path(), QString(), {QStringLiteral("show")});
    EXPECT_TRUE(deliver(second, QStringLiteral("show")));
}

// A flood of idle connections into a first instance that has almost no descriptors left:
// accepting fails for want of one, and the channel still listens; a second start afterwards
// is heard while the flood is still held open.
TEST(SingleInstance, TheChannelOutlivesAFloodAtTheDescriptorLimit)
{
    app();
    // One spare descriptor is the hardest case: the connection just let in must not be the
    // one that makes room for the next.
    for (const int spare : {1, 3}) {
        SCOPED_TRACE(::testing::Message() << spare << " spare descriptors");
        QTemporaryDir dir;
        privateFolder(dir);
        QProcess child;
        pellwick::testing::startChild(child, "single-instance-flooded",
                                      {"PELLWICK_TEST_FOLDER=" + dir.path(),
                                       "PELLWICK_TEST_SPARE=" + QString::number(spare)});
        ASSERT_TRUE(child.waitForReadyRead(20'000))
            << "status " << child.exitCode() << ": " << child.readAllStandardError().constData();
        ASSERT_EQ(child.readLine().trimmed(), "ready");

        SingleInstance second(dir.path(), QString(), {QStringLiteral("show")});
        std::vector<int> flood;
        for (int i = 0; i < 200; ++i)
            if (const int fd = connectIdle(second.socketPath()); fd >= 0)
                flood.push_back(fd);
        EXPECT_GT(flood.size(), 16u);

        bool delivered = false;
        QElapsedTimer waited;
        waited.start();
        while (!delivered && waited.elapsed() < 30'000 && child.state() == QProcess::Running)
            delivered = second.sendToPrimary(QStringLiteral("show"), 2000);
        EXPECT_TRUE(delivered) << "the second start was not heard after the flood";
        EXPECT_TRUE(child.waitForFinished(20'000));
        EXPECT_TRUE(child.readAllStandardOutput().contains("heard show"));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
        for (const int fd : flood)
            ::close(fd);
    }
}

// The first instance checks who speaks to it: a client of another user that reaches the
// socket (the private folder is opened up here on purpose) is not heard.
TEST(SingleInstance, TheFirstInstanceHearsOnlyItsOwnUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a client of another user needs root";
    app();
    QTemporaryDir dir;
    SingleInstance first(privateFolder(dir), QString(), {QStringLiteral("show")});
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    QSignalSpy received(&first, &SingleInstance::commandReceived);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(first.socketPath()).constData(), 0777), 0);

    QProcess other;
    pellwick::testing::startChild(other, "single-instance-other-user-says",
                                  {QStringLiteral("PELLWICK_TEST_SOCKET=") + first.socketPath()});
    ASSERT_TRUE(other.waitForStarted(10'000));
    QElapsedTimer waited;
    waited.start();
    while (other.state() != QProcess::NotRunning && waited.elapsed() < 20'000) {
        app().processEvents(QEventLoop::AllEvents, 20);
        other.waitForFinished(10);
    }
    ASSERT_EQ(other.state(), QProcess::NotRunning);
    EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().constData();
    EXPECT_FALSE(other.readAllStandardOutput().contains("reply=ok"));
    app().processEvents();
    EXPECT_EQ(received.count(), 0);
}

// The lock beside the settings keeps one copy per user when the runtime folder cannot be
// used (another user's, or open to others): the second start ends and says why, and once
// the first has ended a start runs again.
TEST(SingleInstance, TheLockBesideTheSettingsKeepsOneCopyWithoutARuntimeFolder)
{
    app();
    QTemporaryDir config;
    QTemporaryDir squatted;
    ::chmod(QFile::encodeName(squatted.path()).constData(), 0777);
    const QString userLock = SingleInstance::userLockPathFor(config.filePath(QStringLiteral("pellwick/defaults.json")));
    EXPECT_EQ(userLock, config.filePath(QStringLiteral("pellwick/pellwick.lock")));
    for (const QString& runtime : {QString(), squatted.path()}) {
        {
            SingleInstance first(runtime, userLock, {QStringLiteral("show")});
            ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
            EXPECT_FALSE(first.listening());
            EXPECT_FALSE(first.withoutChannelReason().isEmpty());

            SingleInstance second(runtime, userLock, {QStringLiteral("show")});
            EXPECT_EQ(second.claim(), SingleInstance::Claim::anotherRuns);
            EXPECT_FALSE(second.sendToPrimary(QStringLiteral("show"), 300));
            EXPECT_TRUE(second.handOverFailure().contains(QStringLiteral("already runs"))) << second.handOverFailure().toStdString();
            EXPECT_TRUE(second.handOverFailure().contains(userLock));
        }
        SingleInstance next(runtime, userLock, {QStringLiteral("show")});
        EXPECT_EQ(next.claim(), SingleInstance::Claim::primary);
    }
    // With a private runtime folder the user lock changes nothing for the hand-over.
    QTemporaryDir runtime;
    SingleInstance first(privateFolder(runtime), userLock, {QStringLiteral("show")});
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    SingleInstance second(runtime.path(), userLock, {QStringLiteral("show")});
    EXPECT_EQ(second.claim(), SingleInstance::Claim::anotherRuns);
    EXPECT_TRUE(deliver(second, QStringLiteral("show")));
}

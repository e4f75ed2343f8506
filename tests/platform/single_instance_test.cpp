#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include "support/child_routine.h"
#include "support/test_application.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <future>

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

}  // namespace

TEST(SingleInstance, SecondStartHandsOverOnlyAcceptedWords)
{
    app();
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    SingleInstance first(dir.path(), {QStringLiteral("show")});
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    ASSERT_TRUE(first.listening());
    QSignalSpy received(&first, &SingleInstance::commandReceived);

    SingleInstance second(dir.path(), {QStringLiteral("show")});
    EXPECT_EQ(second.claim(), SingleInstance::Claim::anotherRuns);
    EXPECT_TRUE(deliver(second, QStringLiteral("show")));
    EXPECT_FALSE(deliver(second, QStringLiteral("quit")));
    EXPECT_FALSE(deliver(second, QStringLiteral("show; rm -rf ~")));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), "show");
}

TEST(SingleInstance, RefusesAFolderOthersCanEnter)
{
    app();
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    SingleInstance instance(dir.path(), {QStringLiteral("show")});
    EXPECT_EQ(instance.claim(), SingleInstance::Claim::unavailable);
    EXPECT_FALSE(instance.isPrimary());
    EXPECT_FALSE(instance.withoutChannelReason().isEmpty());
}

TEST(SingleInstance, TakesOverAfterTheFirstEnds)
{
    app();
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    {
        SingleInstance first(dir.path(), {QStringLiteral("show")});
        ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    }
    SingleInstance next(dir.path(), {QStringLiteral("show")});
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

    SingleInstance instance(QString(), {QStringLiteral("show")});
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

    SingleInstance first(deep, {QStringLiteral("show")});
    EXPECT_EQ(first.claim(), SingleInstance::Claim::primary);
    EXPECT_FALSE(first.listening());
    EXPECT_TRUE(first.withoutChannelReason().contains(QStringLiteral("longer than")));
    SingleInstance second(deep, {QStringLiteral("show")});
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
    SingleInstance second(privateFolder(dir), {QStringLiteral("show")});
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

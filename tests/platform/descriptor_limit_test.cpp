// The soft limit on open descriptors raised at start, and given back to programs started from
// the program (which may still wait on their descriptors with select()).
#include "platform/descriptor_limit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "support/child_routine.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace pellwick;

namespace {

// Starts with a soft limit of 1024 and raises it as the program does; prints the soft limits
// before and after, and that of a program started as the desktop's handlers are (detached).
const pellwick::testing::ChildRoutine raising("descriptor-limit-raised", [](int argc, char** argv) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(1024, limit.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 2;
    const std::optional<DescriptorLimits> raised = raiseDescriptorLimit();
    if (!raised)
        return 3;
    ::getrlimit(RLIMIT_NOFILE, &limit);
    std::printf("before=%llu\nafter=%llu\nnow=%llu\nhard=%llu\n", (unsigned long long)raised->before,
                (unsigned long long)raised->after, (unsigned long long)limit.rlim_cur,
                (unsigned long long)limit.rlim_max);

    QCoreApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(qgetenv("PELLWICK_TEST_OUT"));
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ulimit -Sn > \"$0.tmp\" && mv \"$0.tmp\" \"$0\""), out}))
        return 4;
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(out) && timer.elapsed() < 20'000)
        QThread::msleep(20);
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return 6;
    std::printf("detached=%s\n", file.readAll().trimmed().constData());
    return 0;
});

}  // namespace

TEST(DescriptorLimit, RaisedTowardsTheHardLimitAndGivenBackToChildren)
{
    QTemporaryDir dir;
    QProcess child;
    pellwick::testing::startChild(child, "descriptor-limit-raised", {"PELLWICK_TEST_OUT=" + dir.filePath("limit")});
    ASSERT_TRUE(child.waitForFinished(60'000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
    QMap<QByteArray, QByteArray> values;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (const qsizetype eq = line.indexOf('='); eq > 0)
            values[line.left(eq)] = line.mid(eq + 1);
    const qulonglong hard = values["hard"].toULongLong();
    if (hard <= 1024)
        GTEST_SKIP() << "the hard limit here leaves nothing to raise";
    const qulonglong expected = std::min<qulonglong>(hard, kDescriptorLimitGoal);
    EXPECT_EQ(values["before"].toULongLong(), std::min<qulonglong>(1024, hard));
    EXPECT_EQ(values["after"].toULongLong(), expected);
    EXPECT_EQ(values["now"].toULongLong(), expected);
    // Programs started from here get the limit the program was started with.
    EXPECT_EQ(values["detached"], "1024");
}

#include "monitor/process_sampler.h"

#include "core/localization.h"
#include "support/monitor_fakes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include <fcntl.h>
#include <unistd.h>

using namespace pellwick;
using pellwick::testing::FakeProcessKernel;

TEST(ProcessSamplerParse, ColumnsAndNames)
{
    const auto rows = ProcessSampler::parse(
        QStringLiteral("  123   1  501    12.5  01:02:03   S    three word name\n"));
    ASSERT_EQ(rows.size(), 1u);
    const ProcessSample& r = rows[0];
    EXPECT_EQ(r.pid, 123);
    EXPECT_EQ(r.parentPID, 1);
    EXPECT_EQ(r.userID, 501u);
    EXPECT_DOUBLE_EQ(r.cpuPercent, 12.5);
    EXPECT_DOUBLE_EQ(r.elapsedSeconds, 3723);
    EXPECT_EQ(r.state, "S");
    // The blanks after the one that ends the state belong to the name, untrimmed.
    EXPECT_EQ(r.name, "   three word name");
    EXPECT_EQ(r.executablePath, "");
    EXPECT_FALSE(r.instance.has_value());
}

TEST(ProcessSamplerParse, DroppedAndKeptRows)
{
    struct Case {
        const char* line;
        bool kept;
        qint32 pid;
        QString name;
    };
    const std::vector<Case> cases = {
        {"1 0 0 0.0 1 S", false, 0, {}},                 // six fields
        {"1 0 0 0.0 1 S ", false, 0, {}},                // six fields and a trailing blank
        {"1 0 0 0.0 1 S  ", true, 1, " "},               // the seventh is a blank
        {"1 0 0 x.5 1 S init", false, 0, {}},            // %cpu not a number
        {"1 0 -1 0.0 1 S init", false, 0, {}},           // negative uid
        {"+42 0 0 0.0 1 S init", true, 42, "init"},      // a leading plus is a number
        {"4x 0 0 0.0 1 S init", false, 0, {}},           // not a decimal integer
        {"2147483648 0 0 0.0 1 S big", false, 0, {}},    // out of the pid range
        {"-5 0 0 0.0 1 S neg", true, -5, "neg"},         // in range, if odd
        {"7 ++1 0 0.0 1 S x", false, 0, {}},             // two signs
        {"7 1 4294967295 0.0 1 S x", true, 7, "x"},      // the largest uid
        {"7 1 4294967296 0.0 1 S x", false, 0, {}},      // one past it
        {"8 1 0 +3.5 1 S x", true, 8, "x"},
        {"8 1 0 1e2 1 S x", true, 8, "x"},
        {"9 1\t0 0.0 1 R\tname\twith tabs", true, 9, "name\twith tabs"},
        {"10 1 0 0,5 1 S comma", false, 0, {}},          // a decimal comma is not C's number
        {"11 1 0 nan 1 S x", false, 0, {}},              // reads as a number, is no share of a core
        {"11 1 0 -inf 1 S x", false, 0, {}},
        {"11 1 0 +infinity 1 S x", false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto rows = ProcessSampler::parse(QString::fromUtf8(c.line));
        ASSERT_EQ(rows.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(rows[0].pid, c.pid);
            EXPECT_EQ(rows[0].name, c.name);
        }
    }
}

TEST(ProcessSamplerParse, EveryLineBreakKind)
{
    const QString breaks[] = {"\n", "\v", "\f", "\r", "\r\n", QString(QChar(0x85)), QString(QChar(0x2028)),
                              QString(QChar(0x2029)), "\n\n\n"};
    for (const QString& br : breaks) {
        SCOPED_TRACE(br.toUtf8().toHex().toStdString());
        const QString text = "11 1 0 1.0 5 S a" + br + "12 1 0 2.0 6 R b c" + br;
        const auto rows = ProcessSampler::parse(text);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].name, "a");
        EXPECT_EQ(rows[1].pid, 12);
        EXPECT_EQ(rows[1].name, "b c");
    }
    EXPECT_TRUE(ProcessSampler::parse("").empty());
    EXPECT_TRUE(ProcessSampler::parse("\n\r\n  \n").empty());
}

TEST(ProcessSamplerParse, ElapsedTimes)
{
    const std::vector<std::pair<const char*, double>> cases = {
        {"1-02:03:04", 93'784}, {"05:06", 306}, {"7", 7},         {"2-3", 172'803}, {"1:x:3", 63},
        {"1:2:3:4", 0},         {"", 0},        {":", 0},         {"-", 0},         {"3-", 259'200},
        {"01:02:03", 3723},     {"::5", 5},     {"x-10", 10},     {"1-2-3", 86'400},  // "2-3" is no number
        // Saturates instead of wrapping around.
        {"999999999999999999-00:00:01", 9'223'372'036'854'775'807.0},
        // Signed pieces that add up below zero: no process is younger than new.
        {"0--3", 0},            {"--02:03", 0}, {"1:00--30", 0},  {"1--60", 86'340}, {"-1:00", 60},
    };
    for (const auto& [text, seconds] : cases) {
        SCOPED_TRACE(text);
        EXPECT_DOUBLE_EQ(ProcessSampler::parseElapsed(QString::fromUtf8(text)), seconds);
    }
}

namespace {

// A stand-in for ps: a shell script written to a temporary folder.
QByteArray script(const QTemporaryDir& dir, const QByteArray& body)
{
    const QString path = dir.filePath("ps");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QFile::encodeName(path);
}

}  // namespace

TEST(ProcessSamplerRun, FailureCarriesTheErrorOutput)
{
    QTemporaryDir dir;
    PsCommand command;
    command.program = script(dir, "printf 'ps: bad option\\n' >&2\nexit 1\n");
    FakeProcessKernel kernel;
    ProcessSampler sampler(&kernel, command);
    const SamplingResult result = sampler.sample();
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.samples.empty());
    EXPECT_EQ(result.error->kind, SamplingError::Kind::failed);
    EXPECT_EQ(result.error->message, "ps: bad option\n");
    EXPECT_EQ(result.error->errorDescription(), L("프로세스 목록을 읽지 못했습니다. ", QStringLiteral("ps: bad option\n")));
}

TEST(ProcessSamplerRun, ExactArgumentsAndEnvironment)
{
    QTemporaryDir dir;
    PsCommand command;
    // Prints its arguments and whole environment as process names.
    command.program = script(dir, "for a in \"$@\"; do echo \"5 1 0 0.0 1 S arg:$a\"; done\n"
                                  "env | sort | while read -r v; do echo \"6 1 0 0.0 1 S env:$v\"; done\n");
    FakeProcessKernel kernel;
    ProcessSampler sampler(&kernel, command);
    const SamplingResult result = sampler.sample();
    ASSERT_TRUE(result.ok());
    QStringList names;
    for (const auto& s : result.samples)
        names << s.name;
    // sh adds PWD (and may add SHLVL, _) by itself; nothing of ours leaks besides the two.
    names.removeIf([](const QString& n) {
        return n.startsWith("env:PWD=") || n.startsWith("env:SHLVL=") || n.startsWith("env:_=");
    });
    EXPECT_EQ(names, QStringList({"arg:-axo", "arg:pid=,ppid=,uid=,%cpu=,etime=,state=,ucomm=", "env:LC_ALL=C",
                                  "env:PATH=/usr/bin:/bin"}));
}

TEST(ProcessSamplerRun, FullErrorPipeDoesNotHangAndHangingPsIsStopped)
{
    QTemporaryDir dir;
    PsCommand flood;
    // 1 MiB on standard error before any output: a sampler reading only stdout would block.
    flood.program = script(dir, "head -c 1048576 /dev/zero | tr '\\0' x >&2\necho '5 1 0 0.0 1 S ok'\n");
    FakeProcessKernel kernel;
    const SamplingResult flooded = ProcessSampler(&kernel, flood).sample();
    ASSERT_TRUE(flooded.ok());
    ASSERT_EQ(flooded.samples.size(), 1u);

    QTemporaryDir dir2;
    PsCommand hanging;
    hanging.program = script(dir2, "exec sleep 30\n");
    hanging.timeoutMilliseconds = 300;
    const SamplingResult stopped = ProcessSampler(&kernel, hanging).sample();
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error->message, L("프로세스 목록 명령이 응답하지 않아 중단했습니다."));
}

TEST(ProcessSamplerRun, ChildThatClosesItsPipesAndStaysIsStopped)
{
    QTemporaryDir dir;
    PsCommand closing;
    closing.program = script(dir, "exec >&- 2>&-\nexec sleep 30\n");
    closing.timeoutMilliseconds = 300;
    FakeProcessKernel kernel;
    QElapsedTimer timer;
    timer.start();
    const SamplingResult stopped = ProcessSampler(&kernel, closing).sample();
    EXPECT_LT(timer.elapsed(), 10'000);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error->message, L("프로세스 목록 명령이 응답하지 않아 중단했습니다."));
}

TEST(ProcessSamplerRun, AFailingReadIsNoEndOfTheList)
{
    // A folder polls readable and fails every read: the list must not count as complete.
    const int folder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    int quiet[2];
    ASSERT_EQ(::pipe(quiet), 0);
    ::close(quiet[1]);
    const ProcessSampler::Drained drained = ProcessSampler::drain(folder, quiet[0], 2000);
    ::close(folder);
    ::close(quiet[0]);
    EXPECT_EQ(drained.outcome, ProcessSampler::Drained::Outcome::readError);
    EXPECT_EQ(drained.error, EISDIR);
}

TEST(ProcessSamplerRun, MissingProgramIsALaunchError)
{
    PsCommand command;
    command.program = "/nonexistent/ps";
    FakeProcessKernel kernel;
    const SamplingResult result = ProcessSampler(&kernel, command).sample();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->kind, SamplingError::Kind::launch);
    EXPECT_FALSE(result.error->message.isEmpty());
    EXPECT_EQ(result.error->errorDescription(), result.error->message);
}

namespace {
ProcessSample row(qint32 pid, qint32 ppid, quint32 uid, double elapsed = 100)
{
    ProcessSample s;
    s.pid = pid;
    s.parentPID = ppid;
    s.userID = uid;
    s.cpuPercent = 55;  // what ps said: the lifetime average
    s.elapsedSeconds = elapsed;
    s.name = "n";
    return s;
}
}  // namespace

TEST(ProcessSamplerRows, IdentityAndPath)
{
    FakeProcessKernel kernel;
    kernel.add(10, 1000, 1, "/usr/bin/ten");
    kernel.add(11, 1000, 5, "/usr/bin/eleven");  // the kernel names another parent than ps
    kernel.add(12, 1001, 1, "/usr/bin/twelve");  // another owner
    kernel.add(13, 1000, 1, "");                 // no executable path
    ProcessSampler sampler(&kernel);
    std::vector<ProcessSample> rows{row(10, 1, 1000), row(11, 1, 1000), row(12, 1, 1000), row(13, 1, 1000),
                                    row(14, 1, 1000)};
    sampler.completeRows(rows, 50);
    ASSERT_TRUE(rows[0].instance.has_value());
    EXPECT_EQ(rows[0].instance->executablePath, "/usr/bin/ten");
    EXPECT_EQ(rows[0].instance->startSeconds, kernel.at(10).startSeconds);
    EXPECT_EQ(rows[0].executablePath, "/usr/bin/ten");
    EXPECT_FALSE(rows[1].instance.has_value());
    EXPECT_EQ(rows[1].executablePath, "/usr/bin/eleven");
    EXPECT_FALSE(rows[2].instance.has_value());
    EXPECT_EQ(rows[2].executablePath, "/usr/bin/twelve");
    EXPECT_FALSE(rows[3].instance.has_value());
    EXPECT_EQ(rows[3].executablePath, "");
    // Gone before its kernel reading: no identity, and it used nothing since.
    EXPECT_FALSE(rows[4].instance.has_value());
    EXPECT_EQ(rows[4].cpuPercent, 0);
}

// A process started after ps read its clock comes out of ps with an age that wrapped around
// (here as ps printed it, 441 million days): older than the system, so brand new.
TEST(ProcessSamplerRows, AnAgeBeyondTheBootIsANewProcess)
{
    FakeProcessKernel kernel;
    kernel.add(10, 1000, 1);
    ProcessSampler sampler(&kernel);
    std::vector<ProcessSample> rows{row(10, 1, 1000, 38'109'073'018'720), row(11, 1, 1000, 49.5)};
    sampler.completeRows(rows, 50);
    EXPECT_EQ(rows[0].elapsedSeconds, 0);
    EXPECT_EQ(rows[1].elapsedSeconds, 49.5);
}

TEST(ProcessSamplerRows, RecentShareReplacesTheLifetimeAverage)
{
    FakeProcessKernel kernel;  // 100 ticks a second
    kernel.add(20, 1000, 1).cpuTicks = 5000;   // 50 s of CPU in 100 s of life
    kernel.at(20).startTicks = (1000 - 100) * 100;
    kernel.add(21, 1000, 1).cpuTicks = 30;     // young: half a second old
    kernel.at(21).startTicks = (1000 - 0.5) * 100;
    ProcessSampler sampler(&kernel);

    auto take = [&](double now, double age20 = 100, double age21 = 0.5) {
        std::vector<ProcessSample> rows{row(20, 1, 1000, age20), row(21, 1, 1000, age21)};
        sampler.completeRows(rows, now);
        return std::make_pair(rows[0].cpuPercent, rows[1].cpuPercent);
    };
    // First seen: the lifetime average when at least a second old, else 0.
    auto [a, b] = take(1000);
    EXPECT_DOUBLE_EQ(a, 50);
    EXPECT_DOUBLE_EQ(b, 0);

    // Two seconds later: 20 used 1 s of CPU (50%), 21 spun the whole time (100%).
    kernel.at(20).cpuTicks += 100;
    kernel.at(21).cpuTicks += 200;
    std::tie(a, b) = take(1002);
    EXPECT_DOUBLE_EQ(a, 50);
    EXPECT_DOUBLE_EQ(b, 100);

    // A quit request samples again milliseconds later: same figures, not noise.
    kernel.at(21).cpuTicks += 1;
    std::tie(a, b) = take(1002.02);
    EXPECT_DOUBLE_EQ(a, 50);
    EXPECT_DOUBLE_EQ(b, 100);

    // Idle since: both drop to 0; the tick counted during the short gap is not lost.
    std::tie(a, b) = take(1004);
    EXPECT_DOUBLE_EQ(a, 0);
    EXPECT_DOUBLE_EQ(b, 0.5);

    // The same pid started again is a new lifetime: first-seen rules apply again.
    kernel.at(20).startSeconds += 1;
    kernel.at(20).cpuTicks = 0;
    std::tie(a, b) = take(1006, 0.2);
    EXPECT_DOUBLE_EQ(a, 0);
}

TEST(ProcessSamplerRows, CountersThatGoBackwardsOrAClockThatDoesGiveNoNonsense)
{
    FakeProcessKernel kernel;
    kernel.add(30, 1000, 1).cpuTicks = 1000;
    ProcessSampler sampler(&kernel);
    std::vector<ProcessSample> rows{row(30, 1, 1000, 0.5)};
    sampler.completeRows(rows, 10);
    kernel.at(30).cpuTicks = 10;  // cannot happen for one lifetime; must not wrap around
    rows = {row(30, 1, 1000)};
    sampler.completeRows(rows, 12);
    EXPECT_EQ(rows[0].cpuPercent, 0);
    rows = {row(30, 1, 1000)};
    sampler.completeRows(rows, std::nan(""));
    EXPECT_TRUE(std::isfinite(rows[0].cpuPercent));
}

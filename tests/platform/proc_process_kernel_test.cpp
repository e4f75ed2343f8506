#include "platform/proc_process_kernel.h"

#include "support/child_routine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

using namespace pellwick;

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

constexpr quint64 kernelThreadFlags = 0x00208040;  // as a kworker shows them

QByteArray statLine(int pid, const QByteArray& name, int ppid, quint64 utime, quint64 stime, quint64 start,
                    quint64 flags = 4194304)
{
    // Fields 1..22 of the record; the rest is ignored.
    return QByteArray::number(pid) + " (" + name + ") S " + QByteArray::number(ppid) + " 7 7 0 -1 " +
           QByteArray::number(flags) + " 100 0 0 0 " + QByteArray::number(utime) + " " + QByteArray::number(stime) +
           " 0 0 20 0 1 0 " + QByteArray::number(start) + " 1000 200 18446744073709551615\n";
}

QByteArray status(int tgid, const QByteArray& uids)
{
    return "Name:\tx\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t" + QByteArray::number(tgid) +
           "\nNgid:\t0\nPid:\t" + QByteArray::number(tgid) + "\nPPid:\t1\nUid:\t" + uids + "\nGid:\t1\t1\t1\t1\n";
}

// A /proc laid out by hand: boot time, one process whose name is built to fool a naive
// parser, a thread, and a process without an executable link.
struct Fixture {
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
    Fixture()
    {
        write(root() + "/stat", "cpu  1 2 3 4\nintr 5\nctxt 6\nbtime 1700000000\nprocesses 7\n");
        write(root() + "/100/stat", statLine(100, ") (x 1 2\nevil) 9 9", 55, 300, 45, 12345));
        write(root() + "/100/status", status(100, "1000\t1001\t1000\t1000"));
        QFile::link("/opt/app/bin/tool", root() + "/100/exe");
        write(root() + "/101/stat", statLine(101, "worker", 55, 1, 1, 12345));
        write(root() + "/101/status", status(100, "1000\t1001\t1000\t1000"));  // a thread of 100
        QFile::link("/opt/app/bin/tool", root() + "/101/exe");
        write(root() + "/102/stat", statLine(102, "kworker/0:1", 2, 0, 0, 5, kernelThreadFlags));
        write(root() + "/102/status", status(102, "0\t0\t0\t0"));
        write(root() + "/103/stat", "103 (cut");  // no closing parenthesis
        write(root() + "/103/status", status(103, "1000\t1000\t1000\t1000"));
        write(root() + "/104/stat", statLine(104, "bytes", 1, 0, 0, 100));
        write(root() + "/104/status", status(104, "1000\t1000\t1000\t1000"));
        ::symlink("/opt/\xff\xfe/tool", QFile::encodeName(root() + "/104/exe").constData());
    }
};

}  // namespace

TEST(ProcProcessKernel, ReadsAProcessWhoseNameLooksLikeFields)
{
    Fixture fx;
    ProcProcessKernel kernel(QFile::encodeName(fx.root()), 100);
    const auto r = kernel.read(100);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->pid, 100);
    EXPECT_EQ(r->parentPID, 55);
    EXPECT_EQ(r->userID, 1001u);  // the effective uid
    EXPECT_EQ(r->startSeconds, 1'700'000'123u);
    EXPECT_EQ(r->startMicroseconds, 450'000u);
    EXPECT_EQ(r->cpuTicks, 345u);
    EXPECT_EQ(r->executablePath, "/opt/app/bin/tool");
    EXPECT_EQ(kernel.executablePath(100), "/opt/app/bin/tool");
}

TEST(ProcProcessKernel, WhatGivesNoRecord)
{
    Fixture fx;
    ProcProcessKernel kernel(QFile::encodeName(fx.root()), 100);
    EXPECT_FALSE(kernel.read(101).has_value()) << "a thread is not a process";
    EXPECT_FALSE(kernel.read(103).has_value()) << "a cut record";
    EXPECT_FALSE(kernel.read(999).has_value()) << "no such process";
    EXPECT_FALSE(kernel.read(1).has_value());
    EXPECT_FALSE(kernel.read(0).has_value());
    EXPECT_FALSE(kernel.read(-100).has_value());
    // Readable without a path: its CPU time still counts.
    const auto kthread = kernel.read(102);
    ASSERT_TRUE(kthread.has_value());
    EXPECT_EQ(kthread->executablePath, "");
    EXPECT_EQ(kernel.executablePath(999), "");
}

TEST(ProcProcessKernel, PathBytesThatAreNotUtf8AreReplaced)
{
    Fixture fx;
    ProcProcessKernel kernel(QFile::encodeName(fx.root()), 100);
    const auto r = kernel.read(104);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->executablePath.startsWith("/opt/"));
    EXPECT_TRUE(r->executablePath.contains(QChar(0xFFFD)));
    EXPECT_TRUE(r->executablePath.endsWith("/tool"));
}

TEST(ProcProcessKernel, BootTimeIsReadOncePerRun)
{
    Fixture fx;
    ProcProcessKernel kernel(QFile::encodeName(fx.root()), 100);
    ASSERT_EQ(kernel.read(100)->startSeconds, 1'700'000'123u);
    // The kernel recomputes btime when the clock is stepped; identities must not move.
    write(fx.root() + "/stat", "btime 1700000500\n");
    EXPECT_EQ(kernel.read(100)->startSeconds, 1'700'000'123u);
}

TEST(ProcProcessKernel, ParsersRejectCutRecords)
{
    EXPECT_FALSE(ProcProcessKernel::parseStat("1 (a) S 1 2 3").has_value());
    EXPECT_FALSE(ProcProcessKernel::parseStat("no parenthesis at all").has_value());
    EXPECT_FALSE(ProcProcessKernel::parseStat(QByteArray()).has_value());
    EXPECT_FALSE(ProcProcessKernel::parseStat(QByteArrayView()).has_value());
    EXPECT_FALSE(ProcProcessKernel::parseStatus("Tgid:\t5\n").has_value());
    EXPECT_FALSE(ProcProcessKernel::parseStatus("Tgid:\t5\nUid:\t1000\n").has_value());
    EXPECT_EQ(ProcProcessKernel::parseStatus("Tgid:\t5\nUid:\t1\t2\t3\t4\n")->effectiveUid, 2u);
    EXPECT_FALSE(ProcProcessKernel::parseBootTime("cpu 1 2\n").has_value());
    EXPECT_EQ(ProcProcessKernel::parseBootTime("cpu 1\nbtime 42\n"), 42u);
}

TEST(ProcProcessKernel, LoadavgGivesTheNewestPidAndTheRunnableTasks)
{
    const struct {
        const char* text;
        std::optional<qint32> pid;
        std::optional<qint64> runnable;
    } cases[] = {
        {"0.20 0.18 0.12 1/80 11206\n", 11206, 1},
        {"0.00 0.01 0.05 3/512 0", 0, 3},
        {"0.20 0.18 0.12 1/80 4194304\n", 4194304, 1},
        {"0.20 0.18 0.12 1/80\n", std::nullopt, std::nullopt},              // cut short
        {"0.20 0.18 0.12 1/80 11206 7\n", std::nullopt, std::nullopt},      // a field more than expected
        {"0.20 0.18 0.12 1/80 -5\n", std::nullopt, 1},
        {"0.20 0.18 0.12 1/80 99999999999\n", std::nullopt, 1},  // beyond any pid
        {"0.20 0.18 0.12 1/80 12ab\n", std::nullopt, 1},
        {"0.20 0.18 0.12 180 11206\n", 11206, std::nullopt},     // no '/'
        {"0.20 0.18 0.12 x/80 11206\n", 11206, std::nullopt},
        {"0.20 0.18 0.12 /80 11206\n", 11206, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const ProcProcessKernel::LoadLine load = ProcProcessKernel::parseLoadavg(c.text);
        EXPECT_EQ(load.newestPid, c.pid) << c.text;
        EXPECT_EQ(load.runnable, c.runnable) << c.text;
    }
}

// Resting kernel threads are read less often only while nothing but the reading pass runs;
// a machine whose load is unknown is taken as busy.
TEST(ProcProcessKernel, RestingThreadsWaitLongerOnlyWhileNothingElseRuns)
{
    static_assert(ProcProcessKernel::quietRestingStride % ProcProcessKernel::restingStride == 0,
                  "a quiet pass's turns are among a busy pass's");
    EXPECT_EQ(ProcProcessKernel::restingStrideFor(1), ProcProcessKernel::quietRestingStride);
    EXPECT_EQ(ProcProcessKernel::restingStrideFor(0), ProcProcessKernel::quietRestingStride);
    EXPECT_EQ(ProcProcessKernel::restingStrideFor(2), ProcProcessKernel::restingStride);
    EXPECT_EQ(ProcProcessKernel::restingStrideFor(std::nullopt), ProcProcessKernel::restingStride);
}

TEST(ProcProcessKernel, ReadsThisProcess)
{
    ProcProcessKernel kernel;
    const auto me = kernel.read(::getpid());
    ASSERT_TRUE(me.has_value());
    EXPECT_EQ(me->userID, ::geteuid());
    EXPECT_EQ(me->parentPID, ::getppid());
    EXPECT_GT(me->startSeconds, 1'600'000'000u);
    EXPECT_FALSE(me->executablePath.isEmpty());
}

namespace {

size_t openDescriptors()
{
    return static_cast<size_t>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Whether a symbolic link can be read now.
bool linkReadable(const QString& link)
{
    char target[8];
    return ::readlink(QFile::encodeName(link).constData(), target, sizeof target) >= 0;
}

const KernelProcessRecord* findPid(const std::vector<KernelProcessRecord>& records, qint32 pid)
{
    for (const KernelProcessRecord& r : records)
        if (r.pid == pid)
            return &r;
    return nullptr;
}

}  // namespace

// Under the kernel's /proc every listed process keeps its stat file open from one pass to the
// next: that file is read afresh each time, an ended process's file is closed, and nothing is
// left open once the kernel reader goes.
TEST(ProcProcessKernel, StatFilesKeptOpenAreReadAfreshAndClosedWithTheirProcess)
{
    const size_t descriptorsBefore = openDescriptors();
    {
        ProcProcessKernel kernel;
        ASSERT_GT(kernel.statFileBudget(), 0u);
        QProcess child;
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        ASSERT_TRUE(child.waitForStarted());
        const auto childPid = static_cast<qint32>(child.processId());

        std::vector<KernelProcessRecord> records;
        QString error;
        ASSERT_TRUE(kernel.list(records, error)) << error.toStdString();
        ASSERT_NE(findPid(records, childPid), nullptr);
        ASSERT_NE(findPid(records, ::getpid()), nullptr);
        EXPECT_EQ(kernel.openStatFiles(), std::min(records.size(), kernel.statFileBudget()));
        const quint64 ticksBefore = findPid(records, ::getpid())->cpuTicks;

        // Half a second of this process's CPU must show through the file kept open.
        const std::clock_t spinUntil = std::clock() + CLOCKS_PER_SEC / 2;
        volatile quint64 sink = 0;
        while (std::clock() < spinUntil)
            sink = sink + 1;
        ASSERT_TRUE(kernel.list(records, error)) << error.toStdString();
        ASSERT_NE(findPid(records, ::getpid()), nullptr);
        EXPECT_GE(findPid(records, ::getpid())->cpuTicks, ticksBefore + 20);

        child.kill();
        ASSERT_TRUE(child.waitForFinished());
        ASSERT_TRUE(kernel.list(records, error)) << error.toStdString();
        EXPECT_EQ(findPid(records, childPid), nullptr);
        EXPECT_EQ(kernel.openStatFiles(), std::min(records.size(), kernel.statFileBudget()));
    }
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

// After a good pass the kernel's /proc is not listed again while few pids were handed out:
// the known processes and the new pids are asked of the kernel, and the pass holds what a
// listing would. A thread's id is no process; after many new pids the folder is listed.
TEST(ProcProcessKernel, APassWithoutListingHoldsWhatAListingWould)
{
    ProcProcessKernel kernel;
    std::vector<KernelProcessRecord> records;
    QString error;
    ASSERT_TRUE(kernel.list(records, error)) << error.toStdString();
    ASSERT_EQ(kernel.folderListings(), 1u);

    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::atomic<qint32> threadId{0};
    std::thread thread([&] {
        threadId = static_cast<qint32>(::gettid());
        std::unique_lock guard(lock);
        done.wait(guard, [&] { return finished; });
    });
    while (threadId == 0)
        std::this_thread::yield();
    const auto endThread = qScopeGuard([&] {
        {
            std::lock_guard guard(lock);
            finished = true;
        }
        done.notify_one();
        thread.join();
    });

    // Other programs may hand out many pids meanwhile, which has a pass list the folder:
    // a few tries find one that does not.
    QProcess child;
    std::vector<KernelProcessRecord> listed;
    int tries = 0;
    for (; tries < 5; ++tries) {
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        ASSERT_TRUE(child.waitForStarted());
        ProcProcessKernel fresh;
        ASSERT_TRUE(fresh.list(listed, error)) << error.toStdString();
        const quint64 listings = kernel.folderListings();
        ASSERT_TRUE(kernel.list(records, error)) << error.toStdString();
        if (kernel.folderListings() == listings)
            break;
        child.kill();
        child.waitForFinished();
    }
    ASSERT_LT(tries, 5);
    const auto childPid = static_cast<qint32>(child.processId());
    EXPECT_NE(findPid(records, childPid), nullptr);
    EXPECT_EQ(findPid(records, threadId), nullptr);
    EXPECT_TRUE(
        std::is_sorted(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; }));
    // Whatever the listing showed and still runs is in the pass taken after it, as the same
    // process; a young one may have run another program meanwhile.
    const double nowTicks = kernel.secondsSinceBoot() * kernel.ticksPerSecond();
    for (const KernelProcessRecord& r : listed) {
        const KernelProcessRecord* same = findPid(records, r.pid);
        if (!same && ::kill(r.pid, 0) != 0 && errno == ESRCH)
            continue;  // ended between the two
        ASSERT_NE(same, nullptr) << r.pid << " " << r.name.toStdString();
        EXPECT_EQ(same->startTicks, r.startTicks) << r.pid;
        if (nowTicks - static_cast<double>(r.startTicks) > 10 * kernel.ticksPerSecond()) {
            // A process on its way out (another test program ending beside this one) loses its
            // executable link before its pid goes, so one pass may read it and the other not.
            if (same->executablePath != r.executablePath && !linkReadable(QStringLiteral("/proc/%1/exe").arg(r.pid)))
                continue;
            EXPECT_EQ(same->executablePath, r.executablePath) << r.pid;
            EXPECT_EQ(same->userID, r.userID) << r.pid;
        }
    }

    // More new pids than asking for them is worth: the folder is listed.
    for (int i = 0; i < ProcProcessKernel::probeLimit + 8; ++i) {
        const pid_t quick = ::fork();
        if (quick == 0)
            ::_exit(0);
        ASSERT_GT(quick, 0);
        ::waitpid(quick, nullptr, 0);
    }
    const quint64 before = kernel.folderListings();
    ASSERT_TRUE(kernel.list(records, error)) << error.toStdString();
    EXPECT_EQ(kernel.folderListings(), before + 1);
    EXPECT_NE(findPid(records, childPid), nullptr);

    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    ASSERT_TRUE(kernel.list(records, error)) << error.toStdString();
    EXPECT_EQ(findPid(records, childPid), nullptr);
}

// A folder laid out by hand is no /proc: its files are opened anew on every pass, so that
// a file rewritten between passes is seen as it is now.
TEST(ProcProcessKernel, AFixtureTreeKeepsNoFileOpen)
{
    Fixture fx;
    ProcProcessKernel kernel(QFile::encodeName(fx.root()), 100);
    EXPECT_EQ(kernel.statFileBudget(), 0u);
    std::vector<KernelProcessRecord> records;
    QString error;
    ASSERT_TRUE(kernel.list(records, error));
    ASSERT_NE(findPid(records, 104), nullptr);
    EXPECT_EQ(kernel.openStatFiles(), 0u);
    QFile::remove(fx.root() + "/104/stat");
    write(fx.root() + "/104/stat", statLine(104, "bytes", 1, 7, 0, 100));
    ASSERT_TRUE(kernel.list(records, error));
    ASSERT_NE(findPid(records, 104), nullptr);
    EXPECT_EQ(findPid(records, 104)->cpuTicks, 7u);
}

// A new name within one lifetime may mean an exec: owner and executable are read again. A
// kernel thread runs no program, and its workers rename themselves as they take up other
// work: it keeps what was read of it and only takes the new name.
TEST(ProcProcessKernel, ARenamedProcessIsReadAgainAndARenamedKernelThreadIsNot)
{
    Fixture fx;
    ProcProcessKernel kernel(QFile::encodeName(fx.root()), 100);
    std::vector<KernelProcessRecord> records;
    QString error;
    ASSERT_TRUE(kernel.list(records, error));
    ASSERT_NE(findPid(records, 102), nullptr);
    ASSERT_NE(findPid(records, 104), nullptr);

    QFile::remove(fx.root() + "/102/stat");
    write(fx.root() + "/102/stat", statLine(102, "kworker/0:1-events", 2, 3, 0, 5, kernelThreadFlags));
    QFile::remove(fx.root() + "/102/status");  // a second reading of it would now fail
    QFile::remove(fx.root() + "/104/stat");
    write(fx.root() + "/104/stat", statLine(104, "other", 1, 0, 0, 100));
    QFile::remove(fx.root() + "/104/exe");
    QFile::link("/opt/app/bin/other", fx.root() + "/104/exe");

    ASSERT_TRUE(kernel.list(records, error));
    const KernelProcessRecord* worker = findPid(records, 102);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->name, "kworker/0:1-events");
    EXPECT_EQ(worker->cpuTicks, 3u);
    EXPECT_EQ(worker->executablePath, "");
    const KernelProcessRecord* execed = findPid(records, 104);
    ASSERT_NE(execed, nullptr);
    EXPECT_EQ(execed->name, "other");
    EXPECT_EQ(execed->executablePath, "/opt/app/bin/other");
}

// A kernel thread that used no CPU between two readings rests: it is read on one pass in
// `restingStride` and listed as last read on the others. CPU time at its reading, or a new
// folder for its pid, has it read on every pass again; other processes are read on every pass.
TEST(ProcProcessKernel, ARestingKernelThreadIsReadOnOnePassInItsStride)
{
    Fixture fx;
    ProcProcessKernel kernel(QFile::encodeName(fx.root()), 100);
    std::vector<KernelProcessRecord> records;
    QString error;
    const auto rewrite = [&](int pid, const QByteArray& line) {
        QFile::remove(fx.root() + "/" + QByteArray::number(pid) + "/stat");
        write(fx.root() + "/" + QByteArray::number(pid) + "/stat", line);
    };
    const auto pass = [&] {
        EXPECT_TRUE(kernel.list(records, error));
        const KernelProcessRecord* worker = findPid(records, 102);
        const KernelProcessRecord* process = findPid(records, 104);
        EXPECT_NE(process, nullptr);
        EXPECT_TRUE(process && process->fresh);
        return worker ? *worker : KernelProcessRecord{};
    };
    ASSERT_TRUE(pass().fresh);  // pass 1: first seen
    ASSERT_TRUE(pass().fresh);  // pass 2: no CPU since pass 1, so resting from now on

    // From pass 3 it is read only on the pass where (pass + pid) is a multiple of the stride.
    // Its CPU time grew meanwhile: seen at that reading, not before.
    constexpr quint64 stride = ProcProcessKernel::restingStride;
    static_assert(stride > 2);  // the pass after the one that finds it resting again is not its turn
    quint64 due = 3;
    while ((due + 102) % stride != 0)
        ++due;
    rewrite(102, statLine(102, "kworker/0:1", 2, 5, 0, 5, kernelThreadFlags));
    for (quint64 p = 3; p < due; ++p) {
        const KernelProcessRecord worker = pass();
        EXPECT_FALSE(worker.fresh) << p;
        EXPECT_EQ(worker.cpuTicks, 0u) << p;
        EXPECT_EQ(worker.name, "kworker/0:1") << p;
    }
    KernelProcessRecord worker = pass();
    EXPECT_TRUE(worker.fresh);
    EXPECT_EQ(worker.cpuTicks, 5u);
    // It ran: read on every pass until it rests again.
    EXPECT_TRUE(pass().fresh);   // no CPU since the last reading: resting again
    EXPECT_FALSE(pass().fresh);

    // A new folder for its pid is a new process, read at once.
    // (made before the old one goes, so that it cannot take the old folder's inode)
    ASSERT_TRUE(QDir(fx.root()).rename("102", "102.gone"));
    write(fx.root() + "/102/stat", statLine(102, "newcomer", 1, 9, 0, 7000));
    write(fx.root() + "/102/status", status(102, "1000\t1000\t1000\t1000"));
    QDir(fx.root() + "/102.gone").removeRecursively();
    worker = pass();
    EXPECT_TRUE(worker.fresh);
    EXPECT_EQ(worker.name, "newcomer");
    EXPECT_EQ(worker.cpuTicks, 9u);
}

// A kernel thread's work shows as system time as often as user time: either one growing
// between two readings keeps it out of rest, so both are read on every pass while they work.
TEST(ProcProcessKernel, AKernelThreadAtWorkIsReadOnEveryPassWhicheverTimeGrows)
{
    Fixture fx;
    write(fx.root() + "/105/stat", statLine(105, "kworker/1:0", 2, 0, 0, 5, kernelThreadFlags));
    write(fx.root() + "/105/status", status(105, "0\t0\t0\t0"));
    ProcProcessKernel kernel(QFile::encodeName(fx.root()), 100);
    const auto rewrite = [&](int pid, const QByteArray& line) {
        QFile::remove(fx.root() + "/" + QByteArray::number(pid) + "/stat");
        write(fx.root() + "/" + QByteArray::number(pid) + "/stat", line);
    };
    std::vector<KernelProcessRecord> records;
    QString error;
    // More passes than a stride: a thread wrongly taken for resting misses most of them.
    for (quint64 p = 1; p <= 2 * ProcProcessKernel::restingStride; ++p) {
        rewrite(102, statLine(102, "kworker/0:1", 2, p, 0, 5, kernelThreadFlags));   // user time only
        rewrite(105, statLine(105, "kworker/1:0", 2, 0, p, 5, kernelThreadFlags));   // system time only
        ASSERT_TRUE(kernel.list(records, error));
        for (const qint32 pid : {102, 105}) {
            const KernelProcessRecord* thread = findPid(records, pid);
            ASSERT_NE(thread, nullptr) << pid;
            EXPECT_TRUE(thread->fresh) << pid << " on pass " << p;
            EXPECT_EQ(thread->cpuTicks, p) << pid << " on pass " << p;
        }
    }
}

namespace {

// Scenario of the next test, run as the first process of a pid namespace of its own over a
// /proc of that namespace, where a pid can be handed out again at will. Its result says what
// went wrong, nothing when all held; "unavailable: ..." when the namespace could not be made.
QString reusedPidScenario(const QByteArray& proc)
{
    if (::mount("proc", proc.constData(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return QStringLiteral("unavailable: mounting proc: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    ProcProcessKernel kernel(proc);
    if (kernel.statFileBudget() == 0)
        return QStringLiteral("no stat file is kept open under a real proc");
    const auto sleeper = [] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (;;)
                ::pause();
        }
        return pid;
    };
    const auto end = [](pid_t pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    };
    const pid_t first = sleeper();
    std::vector<KernelProcessRecord> records;
    QString error;
    if (!kernel.list(records, error) || !findPid(records, first))
        return QStringLiteral("the first child was not listed: %1").arg(error);
    if (kernel.openStatFiles() == 0)
        return QStringLiteral("no stat file was kept open");
    end(first);
    // The next pid handed out is the first child's again.
    QFile last(QString::fromLocal8Bit(proc) + QStringLiteral("/sys/kernel/ns_last_pid"));
    if (!last.open(QIODevice::WriteOnly) || last.write(QByteArray::number(first - 1)) <= 0 || !last.flush())
        return QStringLiteral("unavailable: ns_last_pid: %1").arg(last.errorString());
    last.close();
    const pid_t second = sleeper();
    if (second != first) {
        end(second);
        return QStringLiteral("unavailable: pid %1 was not handed out again (got %2)").arg(first).arg(second);
    }
    const bool listed = kernel.list(records, error) && findPid(records, second);
    end(second);
    if (!listed)
        return QStringLiteral("a new process under a reused pid is missing from the pass after: %1").arg(error);
    return {};
}

const pellwick::testing::ChildRoutine reusedPidChild("proc-reused-pid", [](int, char**) {
    // A pid namespace of its own (in a user namespace of its own where that is needed to
    // make one), whose first process mounts its /proc at the folder given.
    const QByteArray proc = qgetenv("PROC_MOUNT");
    const auto report = [](const QString& text) {
        std::fputs(text.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    };
    if (::unshare(CLONE_NEWNS | CLONE_NEWPID) != 0 &&
        ::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWPID) != 0) {
        report(QStringLiteral("unavailable: unshare: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return 0;
    }
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);  // nothing leaks out
    const pid_t first = ::fork();
    if (first == 0) {
        report(reusedPidScenario(proc));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(first, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
});

}  // namespace

// A stat file kept open between passes belongs to one process: once that process has
// ended, reading it fails. A new process may hold the same pid by the next pass, and it
// must be in that pass as any new process is, its stat file opened anew.
TEST(ProcProcessKernel, ANewProcessUnderAReusedPidIsListedAtOnce)
{
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    QProcess child;
    // The leak check of a sanitized build cannot stop the threads of a process that made its
    // own pid namespace, and would fail the child at its exit: it is left out there.
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    pellwick::testing::startChild(child, "proc-reused-pid",
                                  {QStringLiteral("PROC_MOUNT=") + proc.path(),
                                   QStringLiteral("ASAN_OPTIONS=") + asan + (asan.isEmpty() ? "" : ":") +
                                       QStringLiteral("detect_leaks=0")});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString said = QString::fromLocal8Bit(child.readAllStandardOutput());
    ASSERT_EQ(child.exitCode(), 0) << said.toStdString() << child.readAllStandardError().toStdString();
    if (said.startsWith(QStringLiteral("unavailable: ")))
        GTEST_SKIP() << "no pid namespace of its own here: " << said.toStdString();
    EXPECT_TRUE(said.isEmpty()) << said.toStdString();
}

// One snapshot of every process from /bin/ps and the kernel, for the monitor engine's sampling.
#include "monitor/process_sampler.h"

#include "core/localization.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <type_traits>

namespace pellwick {

namespace {

constexpr qsizetype kMaxErrorBytes = 1 << 20;

QString systemErrorText(int error)
{
    char buf[256];
    return QString::fromLocal8Bit(::strerror_r(error, buf, sizeof buf));
}

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// A decimal integer: an optional "+" or "-" and one or more digits, inside T's range.
template <typename T>
std::optional<T> decimal(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    unsigned long long magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const unsigned digit = c - u'0';
        if (magnitude > (std::numeric_limits<unsigned long long>::max() - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        if constexpr (std::is_unsigned_v<T>) {
            return magnitude == 0 ? std::optional<T>(0) : std::nullopt;
        } else {
            const auto limit = static_cast<unsigned long long>(std::numeric_limits<T>::max()) + 1;
            if (magnitude > limit)
                return std::nullopt;
            return static_cast<T>(-static_cast<long long>(magnitude - 1) - 1);
        }
    }
    if (magnitude > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(magnitude);
}

// A floating-point number, read without the user's locale.
std::optional<double> floating(QStringView text)
{
    QByteArray latin;
    latin.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
        latin.append(static_cast<char>(c.unicode()));
    }
    const char* first = latin.constData();
    const char* last = first + latin.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-')
            return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last)
        return std::nullopt;
    // "nan" and "inf" read as numbers, but no process uses such a share of a core.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

qint64 saturatingMul(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return r;
}

// Splits one line like ps's columns: blanks before the first field are skipped, runs of
// blanks separate the first six, and the seventh is the rest after the single blank
// that ends the sixth, unchanged.
QList<QStringView> columns(QStringView line)
{
    constexpr int kMaxSplits = 6;
    QList<QStringView> out;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i].isSpace()) {
            if (i > start)
                out.append(line.sliced(start, i - start));
            ++i;
            start = i;
            if (out.size() == kMaxSplits)
                break;
            continue;
        }
        ++i;
    }
    if (start < line.size())
        out.append(line.sliced(start));
    return out;
}

// Waits for `child` to exit until `deadline`; true with its status when it did.
bool waitForExit(pid_t child, std::chrono::steady_clock::time_point deadline, int& status)
{
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    for (;;) {
        const pid_t waited = ::waitpid(child, &status, WNOHANG);
        if (waited == child)
            break;
        if (waited < 0 && errno != EINTR) {
            status = -1;  // not ours to reap any more: a failed run, and no signal to a stranger
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            if (pidfd >= 0)
                ::close(pidfd);
            return false;
        }
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<qint64>(left, 1000)));
        } else {
            ::usleep(2000);  // no process descriptors on this kernel
        }
    }
    if (pidfd >= 0)
        ::close(pidfd);
    return true;
}

struct Fd {
    int fd = -1;
    ~Fd() { close(); }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

}  // namespace

QString SamplingError::errorDescription() const
{
    if (kind == Kind::launch)
        return message;
    return L("프로세스 목록을 읽지 못했습니다. ", message);
}

ProcessSampler::ProcessSampler(ProcessKernel* kernel, PsCommand command)
    : kernel_(kernel ? kernel : &ProcessKernel::shared()), command_(std::move(command))
{
}

std::vector<ProcessSample> ProcessSampler::parse(const QString& output)
{
    std::vector<ProcessSample> rows;
    const QStringView text(output);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i].unicode()))
            continue;
        const QStringView line = text.sliced(start, i - start);
        start = i + 1;
        if (line.isEmpty())
            continue;
        const QList<QStringView> f = columns(line);
        if (f.size() < 7)
            continue;
        const auto pid = decimal<qint32>(f[0]);
        if (!pid)
            continue;
        const auto ppid = decimal<qint32>(f[1]);
        if (!ppid)
            continue;
        const auto uid = decimal<quint32>(f[2]);
        if (!uid)
            continue;
        const auto cpu = floating(f[3]);
        if (!cpu)
            continue;
        ProcessSample s;
        s.pid = *pid;
        s.parentPID = *ppid;
        s.userID = *uid;
        s.cpuPercent = *cpu;
        s.elapsedSeconds = parseElapsed(f[4].toString());
        s.state = f[5].toString();
        s.name = f[6].toString();
        rows.push_back(std::move(s));
    }
    return rows;
}

double ProcessSampler::parseElapsed(const QString& text)
{
    qint64 days = 0;
    QStringView rest(text);
    if (const qsizetype dash = text.indexOf(QLatin1Char('-')); dash >= 0) {
        days = decimal<qint64>(QStringView(text).first(dash)).value_or(0);
        rest = QStringView(text).sliced(dash + 1);
    }
    QList<qint64> n;
    for (QStringView piece : rest.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (const auto v = decimal<qint64>(piece))
            n.append(*v);
    qint64 seconds = 0;
    // Saturating: an absurd day count must not wrap around into a small or negative age.
    if (n.size() == 1)
        seconds = n[0];
    else if (n.size() == 2)
        seconds = saturatingAdd(saturatingMul(n[0], 60), n[1]);
    else if (n.size() == 3)
        seconds = saturatingAdd(saturatingAdd(saturatingMul(n[0], 3600), saturatingMul(n[1], 60)), n[2]);
    seconds = saturatingAdd(seconds, saturatingMul(days, 86'400));
    // Signed pieces can add up below zero ("0:-5", "0--3"); no process is younger than new.
    return static_cast<double>(std::max<qint64>(seconds, 0));
}

QString ProcessSampler::executablePath(qint32 pid) const
{
    return kernel_->executablePath(pid);
}

ProcessSampler::RunOutput ProcessSampler::runPs() const
{
    RunOutput result;
    const auto launchFailure = [&](int error) {
        result.error = SamplingError{SamplingError::Kind::launch, systemErrorText(error)};
        return result;
    };

    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return launchFailure(errno);
    Fd outRead{outPipe[0]}, outWrite{outPipe[1]};
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        return launchFailure(errno);
    Fd errRead{errPipe[0]}, errWrite{errPipe[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.fd, 2);

    // The child starts with no blocked signals and default dispositions, whatever this
    // thread inherited.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t empty;
    sigset_t all;
    sigemptyset(&empty);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &empty);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command_.program.constData()));
    for (const QByteArray& a : command_.arguments)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const QByteArray& e : command_.environment)
        envp.push_back(const_cast<char*>(e.constData()));
    envp.push_back(nullptr);

    pid_t child = -1;
    const int spawned =
        ::posix_spawn(&child, command_.program.constData(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    outWrite.close();
    errWrite.close();
    if (spawned != 0)
        return launchFailure(spawned);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(command_.timeoutMilliseconds);
    Drained drained = drain(outRead.fd, errRead.fd, command_.timeoutMilliseconds);
    outRead.close();
    errRead.close();

    // The pipes may close long before the child ends (one that shuts its output and goes
    // on): the wait has the same limit as the reads.
    int status = 0;
    bool exited = false;
    if (drained.outcome == Drained::Outcome::ended)
        exited = waitForExit(child, deadline, status);
    if (!exited) {
        ::kill(child, SIGKILL);  // our own unreaped child: the pid cannot have been reused
        pid_t waited;
        do
            waited = ::waitpid(child, &status, 0);
        while (waited < 0 && errno == EINTR);
    }

    if (drained.outcome == Drained::Outcome::readError) {
        // A list cut short by a failing read is no sampling.
        result.error = SamplingError{SamplingError::Kind::failed, systemErrorText(drained.error)};
        return result;
    }
    if (!exited) {
        result.error = SamplingError{SamplingError::Kind::failed, L("프로세스 목록 명령이 응답하지 않아 중단했습니다.")};
        return result;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.error = SamplingError{SamplingError::Kind::failed, QString::fromUtf8(drained.standardError)};
        return result;
    }
    result.standardOutput = std::move(drained.standardOutput);
    return result;
}

ProcessSampler::Drained ProcessSampler::drain(int outputFd, int errorFd, int timeoutMilliseconds)
{
    // Both pipes are drained together, so a child that fills its error pipe cannot stall.
    Drained result;
    int fds_[2] = {outputFd, errorFd};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    char buf[16384];
    while (fds_[0] >= 0 || fds_[1] >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.outcome = Drained::Outcome::timedOut;
            return result;
        }
        pollfd fds[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<qint64>(left.count(), 1000)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            result.outcome = Drained::Outcome::readError;
            result.error = errno;
            return result;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            const ssize_t n = ::read(fds_[k], buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n < 0) {
                result.outcome = Drained::Outcome::readError;
                result.error = errno;
                return result;
            }
            if (n == 0) {
                fds_[k] = -1;  // the end of this pipe
                continue;
            }
            if (k == 0)
                result.standardOutput.append(buf, n);
            else if (result.standardError.size() < kMaxErrorBytes)
                result.standardError.append(buf, std::min<qsizetype>(n, kMaxErrorBytes - result.standardError.size()));
        }
    }
    return result;
}

SamplingResult ProcessSampler::sample()
{
    RunOutput run = runPs();
    if (run.error)
        return {{}, run.error};
    std::vector<ProcessSample> rows = parse(QString::fromUtf8(run.standardOutput));
    completeRows(rows, kernel_->secondsSinceBoot());
    return {std::move(rows), std::nullopt};
}

void ProcessSampler::completeRows(std::vector<ProcessSample>& rows, double now)
{
    const double hz = kernel_->ticksPerSecond();
    std::vector<CpuShareBook::Reading> readings;
    std::vector<size_t> readRows;  // the row of each reading
    readings.reserve(rows.size());
    readRows.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        ProcessSample& row = rows[i];
        // ps takes its clock once: a process started after that reads as an age that wrapped
        // around, older than the system. It is brand new.
        if (std::isfinite(now) && row.elapsedSeconds > now)
            row.elapsedSeconds = 0;
        auto record = kernel_->read(row.pid);
        if (record && record->pid != row.pid)
            record.reset();
        if (record && record->startSeconds != 0 && !record->executablePath.isEmpty() &&
            record->userID == row.userID && record->parentPID == row.parentPID) {
            row.instance = ProcessInstance{row.pid,
                                           record->userID,
                                           record->parentPID,
                                           record->startSeconds,
                                           record->startMicroseconds,
                                           record->executablePath};
        }
        if (row.instance)
            row.executablePath = row.instance->executablePath;
        else
            row.executablePath = record ? record->executablePath : kernel_->executablePath(row.pid);
        if (record && !record->name.isEmpty())
            row.name = record->name;
        if (record) {
            readings.push_back({{record->pid, record->startSeconds, record->startMicroseconds},
                                record->cpuTicks,
                                now - static_cast<double>(record->startTicks) / hz});
            readRows.push_back(i);
        }
        // A process gone before it could be read used nothing since.
        row.cpuPercent = 0.0;
    }
    const std::vector<double> shares = shares_.shares(readings, hz, now);
    for (size_t k = 0; k < readRows.size(); ++k)
        rows[readRows[k]].cpuPercent = shares[k];
}

}  // namespace pellwick

#include "platform/proc_process_kernel.h"

#include <QList>

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace pellwick {

namespace {

constexpr qsizetype kMaxFileBytes = 1 << 16;

// Closes the descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

std::optional<QByteArray> readAt(int dirfd, const char* name)
{
    Fd fd(::openat(dirfd, name, O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0)
        return std::nullopt;
    QByteArray out;
    char buf[4096];
    while (out.size() < kMaxFileBytes) {
        const ssize_t n = ::read(fd.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.append(buf, n);
    }
    return out;
}

template <typename T>
std::optional<T> number(QByteArrayView text)
{
    T value{};
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || text.isEmpty())
        return std::nullopt;
    return value;
}

quint64 saturatingAdd(quint64 a, quint64 b)
{
    return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max() : a + b;
}

// The fields of a line "Key:\t1\t2 ..." after the key, split on blanks.
QList<QByteArray> fieldsAfter(const QByteArray& text, QByteArrayView key)
{
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArrayView line(text.constData() + at, end - at);
        if (line.startsWith(key))
            return line.sliced(key.size()).toByteArray().simplified().split(' ');
        at = end + 1;
    }
    return {};
}

QString readExecutablePath(int dirfd)
{
    char buf[4096];
    const ssize_t n = ::readlinkat(dirfd, "exe", buf, sizeof buf);
    // A result as long as the buffer may have been cut short: no path rather than a wrong one.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf))
        return {};
    return QString::fromUtf8(buf, n);
}

}  // namespace

ProcProcessKernel::ProcProcessKernel(QByteArray root, double ticksPerSecond)
    : root_(std::move(root)), ticksPerSecond_(ticksPerSecond)
{
    if (!(ticksPerSecond_ >= 1 && ticksPerSecond_ <= 1e6)) {
        const long hz = ::sysconf(_SC_CLK_TCK);
        ticksPerSecond_ = hz > 0 ? static_cast<double>(hz) : 100.0;
    }
}

std::optional<ProcProcessKernel::StatFields> ProcProcessKernel::parseStat(const QByteArray& text)
{
    // The name between the parentheses is chosen by the process: only the last ')' is ours.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // Fields after the name, counted from 3 (the state); read 4, 14, 15 and 22.
    QByteArrayView fields[20];
    int count = 0;
    const char* p = text.constData() + close + 1;
    const char* end = text.constData() + text.size();
    while (p < end && count < 20) {
        while (p < end && (*p == ' ' || *p == '\n'))
            ++p;
        const char* start = p;
        while (p < end && *p != ' ' && *p != '\n')
            ++p;
        if (p > start)
            fields[count++] = QByteArrayView(start, p - start);
    }
    if (count < 20)
        return std::nullopt;
    const auto ppid = number<qint32>(fields[1]);
    const auto utime = number<quint64>(fields[11]);
    const auto stime = number<quint64>(fields[12]);
    const auto start = number<quint64>(fields[19]);
    if (!ppid || !utime || !stime || !start)
        return std::nullopt;
    return StatFields{*ppid, *utime, *stime, *start};
}

std::optional<ProcProcessKernel::StatusFields> ProcProcessKernel::parseStatus(const QByteArray& text)
{
    const QList<QByteArray> tgid = fieldsAfter(text, "Tgid:");
    const QList<QByteArray> uid = fieldsAfter(text, "Uid:");
    if (tgid.isEmpty() || uid.size() < 2)
        return std::nullopt;
    const auto t = number<qint32>(tgid[0]);
    const auto effective = number<quint32>(uid[1]);
    if (!t || !effective)
        return std::nullopt;
    return StatusFields{*t, *effective};
}

std::optional<quint64> ProcProcessKernel::parseBootTime(const QByteArray& procStat)
{
    const QList<QByteArray> f = fieldsAfter(procStat, "btime ");
    if (f.isEmpty())
        return std::nullopt;
    return number<quint64>(f[0]);
}

std::optional<quint64> ProcProcessKernel::bootTime() const
{
    // Read once: the kernel recomputes it when the clock is stepped, which would change
    // the start time, and so the identity, of every process.
    std::call_once(bootOnce_, [this] {
        Fd root(::open(root_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (root.fd < 0)
            return;
        if (const auto text = readAt(root.fd, "stat"))
            bootTime_ = parseBootTime(*text);
    });
    return bootTime_;
}

std::optional<KernelProcessRecord> ProcProcessKernel::read(qint32 pid) const
{
    if (pid <= 1)
        return std::nullopt;
    const auto boot = bootTime();
    if (!boot)
        return std::nullopt;
    // Every read goes through one open directory, so all of them describe one lifetime:
    // once that process is gone, reads through it fail even if the pid is reused.
    const QByteArray dir = root_ + '/' + QByteArray::number(pid);
    Fd dirfd(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirfd.fd < 0)
        return std::nullopt;
    const auto statText = readAt(dirfd.fd, "stat");
    const auto statusText = readAt(dirfd.fd, "status");
    if (!statText || !statusText)
        return std::nullopt;
    const auto stat = parseStat(*statText);
    const auto status = parseStatus(*statusText);
    if (!stat || !status || status->tgid != pid)  // a thread, not a process
        return std::nullopt;

    const auto hz = static_cast<quint64>(ticksPerSecond_);
    KernelProcessRecord r;
    r.pid = pid;
    r.parentPID = stat->parentPID;
    r.userID = status->effectiveUid;
    r.startSeconds = saturatingAdd(*boot, stat->startTicks / hz);
    r.startMicroseconds = (stat->startTicks % hz) * 1'000'000 / hz;
    r.cpuTicks = saturatingAdd(stat->utime, stat->stime);
    r.executablePath = readExecutablePath(dirfd.fd);
    return r;
}

QString ProcProcessKernel::executablePath(qint32 pid) const
{
    if (pid <= 0)
        return {};
    const QByteArray dir = root_ + '/' + QByteArray::number(pid);
    Fd dirfd(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirfd.fd < 0)
        return {};
    return readExecutablePath(dirfd.fd);
}

}  // namespace pellwick

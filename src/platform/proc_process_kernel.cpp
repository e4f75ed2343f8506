#include "platform/proc_process_kernel.h"

#include <QList>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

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
    // A binary replaced or removed on disk while running (a package upgrade) reads as
    // "<path> (deleted)". The process still is that program: protections, rules and the
    // ignore list must keep matching it by its path.
    static constexpr std::string_view deleted = " (deleted)";
    std::string_view path(buf, static_cast<size_t>(n));
    if (path.size() > deleted.size() && path.ends_with(deleted))
        path.remove_suffix(deleted.size());
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

}  // namespace

ProcProcessKernel::ProcProcessKernel(QByteArray root, double ticksPerSecond)
    : root_(std::move(root)), ticksPerSecond_(ticksPerSecond)
{
    if (!(ticksPerSecond_ >= 1 && ticksPerSecond_ <= 1e6)) {
        const long hz = ::sysconf(_SC_CLK_TCK);
        ticksPerSecond_ = hz > 0 ? static_cast<double>(hz) : 100.0;
    }
    // A stat file of the kernel's /proc belongs to one process: once it has ended, reading
    // the open file fails, even when its pid names another process by then. A fixture's
    // files have no such tie, so they are opened anew on every pass.
    struct statfs fs {};
    if (::statfs(root_.constData(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
        struct rlimit limit {};
        rlim_t soft = 1024;
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0)
            soft = limit.rlim_cur;
        const rlim_t half = soft == RLIM_INFINITY ? 8192 : soft / 2;
        statFileBudget_ = half > 64 ? static_cast<size_t>(std::min<rlim_t>(half - 64, 8192)) : 0;
    }
}

void ProcProcessKernel::closeStatFile(Lifetime& lifetime) const
{
    if (lifetime.statFd < 0)
        return;
    ::close(lifetime.statFd);
    lifetime.statFd = -1;
    --openStatFiles_;
}

size_t ProcProcessKernel::openStatFiles() const
{
    std::lock_guard guard(listLock_);
    return openStatFiles_;
}

std::optional<ProcProcessKernel::StatFields> ProcProcessKernel::parseStat(QByteArrayView text)
{
    // The name between the parentheses is chosen by the process: only the last ')' is ours.
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* close = end;
    for (const char* p = end; p != begin;)
        if (*--p == ')') {
            close = p;
            break;
        }
    const char* open = static_cast<const char*>(std::memchr(begin, '(', static_cast<size_t>(text.size())));
    if (close == end || !open || open > close)
        return std::nullopt;
    // Fields after the name, counted from 3 (the state); read 3, 4, 9, 14, 15 and 22.
    QByteArrayView fields[20];
    int count = 0;
    const char* p = close + 1;
    while (p < end && count < 20) {
        while (p < end && (*p == ' ' || *p == '\n'))
            ++p;
        const char* start = p;
        while (p < end && *p != ' ' && *p != '\n')
            ++p;
        if (p > start)
            fields[count++] = QByteArrayView(start, p - start);
    }
    if (count < 20 || fields[0].size() != 1)
        return std::nullopt;
    const auto ppid = number<qint32>(fields[1]);
    const auto utime = number<quint64>(fields[11]);
    const auto stime = number<quint64>(fields[12]);
    const auto start = number<quint64>(fields[19]);
    if (!ppid || !utime || !stime || !start)
        return std::nullopt;
    // Flags that do not read count as none: such a process is read as any other.
    const quint64 flags = number<quint64>(fields[6]).value_or(0);
    return StatFields{QByteArray(open + 1, close - open - 1), fields[0][0], *ppid, *utime, *stime, *start, flags};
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

ProcProcessKernel::~ProcProcessKernel()
{
    for (auto& [pid, lifetime] : lifetimes_)
        closeStatFile(lifetime);
    if (listDir_)
        ::closedir(listDir_);
}

KernelProcessRecord ProcProcessKernel::record(qint32 pid, const StatFields& stat, quint64 boot, quint32 userID,
                                              QString path, QString name) const
{
    const auto hz = static_cast<quint64>(ticksPerSecond_);
    KernelProcessRecord r;
    r.pid = pid;
    r.parentPID = stat.parentPID;
    r.userID = userID;
    r.startSeconds = saturatingAdd(boot, stat.startTicks / hz);
    r.startMicroseconds = (stat.startTicks % hz) * 1'000'000 / hz;
    r.cpuTicks = saturatingAdd(stat.utime, stat.stime);
    r.executablePath = std::move(path);
    r.startTicks = stat.startTicks;
    r.name = std::move(name);
    r.state = QString(QLatin1Char(stat.state));
    return r;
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
    return record(pid, *stat, *boot, status->effectiveUid, readExecutablePath(dirfd.fd),
                  QString::fromUtf8(stat->name));
}

bool ProcProcessKernel::list(std::vector<KernelProcessRecord>& records, QString& error) const
{
    records.clear();
    const auto boot = bootTime();
    if (!boot) {
        error = QStringLiteral("%1/stat has no boot time").arg(QString::fromLocal8Bit(root_));
        return false;
    }
    std::lock_guard guard(listLock_);
    if (listDir_) {
        ::rewinddir(listDir_);  // the folder is read afresh from its start
    } else if (!(listDir_ = ::opendir(root_.constData()))) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const int rootfd = ::dirfd(listDir_);
    const quint64 pass = ++pass_;
    // Processes younger than this are read whole on every pass: a fork is usually followed
    // by an exec at once, and an exec need not change the name.
    const double youngTicks = 5.0 * ticksPerSecond_;
    const double nowTicks = secondsSinceBoot() * ticksPerSecond_;
    char path[32];
    char text[4096];
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listDir_);
        if (!entry) {
            if (errno == 0)
                break;  // the end of the list
            // A list cut short is no list: this pass fails rather than lose processes.
            error = QString::fromLocal8Bit(std::strerror(errno));
            records.clear();
            ::closedir(listDir_);
            listDir_ = nullptr;
            return false;
        }
        qint64 pid = 0;
        const char* c = entry->d_name;
        for (; *c >= '0' && *c <= '9' && pid <= std::numeric_limits<qint32>::max(); ++c)
            pid = pid * 10 + (*c - '0');
        if (*c != '\0' || pid <= 0 || pid > std::numeric_limits<qint32>::max())
            continue;  // not a process folder

        // The one read every process costs on every pass: through the stat file kept open
        // since an earlier pass, else through a newly opened one.
        Lifetime& known = lifetimes_[static_cast<qint32>(pid)];
        const quint64 folderInode = entry->d_ino;
        if (known.pass != 0 && known.resting && known.folderInode == folderInode &&
            (pass + static_cast<quint64>(pid)) % restingStride != 0) {
            // A resting kernel thread, listed as last read until its turn comes.
            known.pass = pass;
            records.push_back(record(static_cast<qint32>(pid), known.last, *boot, known.userID,
                                     known.executablePath, known.name));
            records.back().fresh = false;
            continue;
        }
        known.folderInode = folderInode;
        ssize_t size = -1;
        if (known.statFd >= 0) {
            do
                size = ::pread(known.statFd, text, sizeof text, 0);
            while (size < 0 && errno == EINTR);
            if (size <= 0)
                closeStatFile(known);  // that process has ended: the pid may name a new one
        }
        // A pid never seen before is read whole: through its folder from the start, so that
        // the stat file kept open and the owner and executable read below share one lifetime.
        const auto openFolder = [&](std::optional<Fd>& folder) {
            std::snprintf(path, sizeof path, "%lld", static_cast<long long>(pid));
            folder.emplace(::openat(rootfd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        };
        std::optional<Fd> newFolder;
        if (size <= 0 && known.pass == 0)
            openFolder(newFolder);
        if (size <= 0) {
            int opened = -1;  // errno stays that of the failed open
            if (!newFolder) {
                std::snprintf(path, sizeof path, "%lld/stat", static_cast<long long>(pid));
                opened = ::openat(rootfd, path, O_RDONLY | O_CLOEXEC);
            } else if (newFolder->fd >= 0) {
                opened = ::openat(newFolder->fd, "stat", O_RDONLY | O_CLOEXEC);
            }
            Fd fd(opened);
            size = 0;
            if (fd.fd >= 0) {
                do
                    size = ::read(fd.fd, text, sizeof text);
                while (size < 0 && errno == EINTR);
            }
            if (fd.fd < 0 || size < 0) {
                if (errno == ENOENT || errno == ESRCH) {
                    closeStatFile(known);
                    lifetimes_.erase(static_cast<qint32>(pid));
                    continue;  // ended since the folder was listed
                }
                // Out of descriptors or memory: a pass that drops live processes is no pass.
                error = QString::fromLocal8Bit(std::strerror(errno));
                records.clear();
                return false;
            }
            if (size > 0 && openStatFiles_ < statFileBudget_) {
                known.statFd = fd.fd;
                fd.fd = -1;
                ++openStatFiles_;
            }
        }
        if (size == 0) {
            closeStatFile(known);
            lifetimes_.erase(static_cast<qint32>(pid));
            continue;
        }
        auto stat = parseStat(QByteArrayView(text, size));
        if (!stat) {
            closeStatFile(known);
            lifetimes_.erase(static_cast<qint32>(pid));
            continue;
        }

        const bool young = !(nowTicks - static_cast<double>(stat->startTicks) >= youngTicks);  // NaN counts as young
        const bool renamed = known.rawName != stat->name;
        // A kernel thread cannot exec: its new name is all that changed.
        const bool mayHaveExeced = !stat->kernelThread() && (young || renamed);
        if (known.pass == 0 || known.startTicks != stat->startTicks || mayHaveExeced) {
            // A new lifetime, or an exec within one: owner and executable again, through
            // one open folder so that both describe the process whose stat was just read.
            std::optional<Fd> reopened;
            if (!newFolder)
                openFolder(reopened);
            const Fd& dirfd = newFolder ? *newFolder : *reopened;
            std::optional<StatFields> again;
            if (newFolder)
                again = stat;  // read through this very folder just now
            else if (const auto statText = dirfd.fd >= 0 ? readAt(dirfd.fd, "stat") : std::nullopt)
                again = parseStat(*statText);
            const auto statusText = again ? readAt(dirfd.fd, "status") : std::nullopt;
            const auto status = statusText ? parseStatus(*statusText) : std::nullopt;
            if (!again || !status || again->startTicks != stat->startTicks) {
                closeStatFile(known);
                lifetimes_.erase(static_cast<qint32>(pid));
                continue;  // ended, or replaced, meanwhile
            }
            stat = *again;
            known.startTicks = stat->startTicks;
            known.rawName = stat->name;
            known.name = QString::fromUtf8(stat->name);
            known.userID = status->effectiveUid;
            known.executablePath = readExecutablePath(dirfd.fd);
        } else if (renamed) {
            known.rawName = stat->name;
            known.name = QString::fromUtf8(stat->name);
        }
        known.resting = stat->kernelThread() && known.pass != 0 && known.last.startTicks == stat->startTicks &&
                        known.last.utime == stat->utime && known.last.stime == stat->stime;
        known.last = *stat;
        known.pass = pass;
        // A process that has ended and waits to be reaped has no executable any more.
        const bool ended = stat->state == 'Z' || stat->state == 'X';
        records.push_back(record(static_cast<qint32>(pid), *stat, *boot, known.userID,
                                 ended ? QString() : known.executablePath, known.name));
    }
    for (auto it = lifetimes_.begin(); it != lifetimes_.end();) {
        if (it->second.pass == pass) {
            ++it;
            continue;
        }
        closeStatFile(it->second);  // not listed in this pass: ended
        it = lifetimes_.erase(it);
    }
    return true;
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

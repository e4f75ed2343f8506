// ProcessKernel over /proc or a fixture tree laid out like it, for the samplers and the gate.
#include "platform/proc_process_kernel.h"

#include <QList>

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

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

// One read from the start of an open file, tried again when a signal cut it short.
ssize_t readFromStart(int fd, char* buffer, size_t size)
{
    ssize_t n;
    do
        n = ::pread(fd, buffer, size, 0);
    while (n < 0 && errno == EINTR);
    return n;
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

// The one-letter state as text, shared: a pass lists every process.
const QString& stateText(char state)
{
    static const std::array<QString, 256> texts = [] {
        std::array<QString, 256> all;
        for (size_t c = 0; c < all.size(); ++c)
            all[c] = QString(QLatin1Char(static_cast<char>(c)));
        return all;
    }();
    return texts[static_cast<unsigned char>(state)];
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
        // Its pids are this process's own only when "self" names this process.
        char self[32] = {};
        const QByteArray selfPath = root_ + "/self";
        const ssize_t n = ::readlink(selfPath.constData(), self, sizeof self - 1);
        if (n > 0 && number<qint64>(QByteArrayView(self, n)) == static_cast<qint64>(::getpid()))
            loadFd_ = ::open((root_ + "/loadavg").constData(), O_RDONLY | O_CLOEXEC);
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

quint64 ProcProcessKernel::folderListings() const
{
    std::lock_guard guard(listLock_);
    return folderListings_;
}

std::optional<ProcProcessKernel::StatFields> ProcProcessKernel::parseStat(QByteArrayView text)
{
    QByteArrayView name;
    std::optional<StatFields> fields = parseStatNumbers(text, name);
    if (fields)
        fields->name = name.toByteArray();
    return fields;
}

std::optional<ProcProcessKernel::StatFields> ProcProcessKernel::parseStatNumbers(QByteArrayView text,
                                                                                 QByteArrayView& name)
{
    if (text.isEmpty())
        return std::nullopt;  // an empty file, whose bytes may be no pointer at all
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
    name = QByteArrayView(open + 1, close - open - 1);
    return StatFields{QByteArray(), fields[0][0], *ppid, *utime, *stime, *start, flags};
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
    if (loadFd_ >= 0)
        ::close(loadFd_);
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
    r.state = stateText(stat.state);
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
    if (!listDir_ && !(listDir_ = ::opendir(root_.constData()))) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        newestPidSeen_.reset();
        return false;
    }
    records.reserve(lifetimes_.size() + 64);  // as many as last time, and room for new ones
    // Taken before anything is read: a pid handed out meanwhile is looked for on the next pass.
    const LoadLine load = loadLine();
    const std::optional<qint32> newest = load.newestPid;
    // Processes younger than this are read whole on every pass: a fork is usually followed
    // by an exec at once, and an exec need not change the name.
    Pass pass{::dirfd(listDir_), ++pass_, *boot, 5.0 * ticksPerSecond_, secondsSinceBoot() * ticksPerSecond_,
              restingStrideFor(load.runnable), records};
    const bool ok = newPidsSince(newest) ? visitKnownAndNew(pass, *newest, error) : visitListed(pass, error);
    if (!ok) {
        records.clear();
        newestPidSeen_.reset();  // the next pass lists the folder again
        return false;
    }
    newestPidSeen_ = newest;
    for (auto it = lifetimes_.begin(); it != lifetimes_.end();) {
        if (it->second.pass == pass.number) {
            ++it;
            continue;
        }
        closeStatFile(it->second);  // not listed in this pass: ended
        it = lifetimes_.erase(it);
    }
    return true;
}

ProcProcessKernel::LoadLine ProcProcessKernel::loadLine() const
{
    if (loadFd_ < 0)
        return {};
    char text[128];
    const ssize_t size = readFromStart(loadFd_, text, sizeof text);
    if (size <= 0)
        return {};
    return parseLoadavg(QByteArrayView(text, size));
}

quint64 ProcProcessKernel::restingStrideFor(std::optional<qint64> runnable)
{
    // The reading pass itself is the one runnable task of a quiet machine.
    return runnable && *runnable <= 1 ? quietRestingStride : restingStride;
}

ProcProcessKernel::LoadLine ProcProcessKernel::parseLoadavg(QByteArrayView loadavg)
{
    // "0.20 0.18 0.12 1/80 11206": three averages, runnable/total, then the newest pid.
    const QByteArrayView line = loadavg.endsWith('\n') ? loadavg.chopped(1) : loadavg;
    std::array<QByteArrayView, 5> fields;
    qsizetype at = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const qsizetype blank = line.indexOf(' ', at);
        if ((blank < 0) != (i + 1 == fields.size()))
            return {};  // fewer or more than five fields
        fields[i] = line.sliced(at, (blank < 0 ? line.size() : blank) - at);
        at = blank + 1;
    }
    LoadLine load;
    if (const auto pid = number<qint32>(fields[4]); pid && *pid >= 0)
        load.newestPid = pid;
    if (const qsizetype slash = fields[3].indexOf('/'); slash >= 0)
        load.runnable = number<qint64>(fields[3].first(slash));
    return load;
}

bool ProcProcessKernel::newPidsSince(std::optional<qint32> newest) const
{
    // A count that went back has wrapped: pids may be handed out again, so the folder is listed.
    return newest && newestPidSeen_ && *newest >= *newestPidSeen_ &&
           static_cast<qint64>(*newest) - *newestPidSeen_ <= probeLimit;
}

bool ProcProcessKernel::visitListed(Pass& pass, QString& error) const
{
    ::rewinddir(listDir_);  // the folder is read afresh from its start
    ++folderListings_;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listDir_);
        if (!entry) {
            if (errno == 0)
                return true;  // the end of the list
            // A list cut short is no list: this pass fails rather than lose processes.
            error = QString::fromLocal8Bit(std::strerror(errno));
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
        if (!visit(pass, static_cast<qint32>(pid), entry->d_ino, error))
            return false;
    }
}

bool ProcProcessKernel::visitKnownAndNew(Pass& pass, qint32 newest, QString& error) const
{
    // Pids are handed out in rising order until the count wraps: every process the listing
    // would show is one known from an earlier pass or one of the pids handed out since.
    std::vector<qint32> pids;
    pids.reserve(lifetimes_.size() + static_cast<size_t>(newest - *newestPidSeen_));
    for (const auto& [pid, lifetime] : lifetimes_)
        pids.push_back(pid);
    for (qint64 pid = static_cast<qint64>(*newestPidSeen_) + 1; pid <= newest; ++pid)
        if (pid > 0 && !lifetimes_.contains(static_cast<qint32>(pid)) && mayLeadProcess(static_cast<qint32>(pid)))
            pids.push_back(static_cast<qint32>(pid));
    std::sort(pids.begin(), pids.end());  // the listing's order
    for (const qint32 pid : pids)
        if (!visit(pass, pid, std::nullopt, error))
            return false;
    return true;
}

bool ProcProcessKernel::mayLeadProcess(qint32 pid)
{
    // Most pids handed out since the last pass belong to programs that have ended already.
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    // A pid that is some process's thread cannot be opened as a process.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno != ESRCH && errno != EINVAL;  // any other answer: reading the pid decides
    ::close(fd);
    return true;
}

bool ProcProcessKernel::visit(Pass& pass, qint32 pid, std::optional<quint64> folderInode, QString& error) const
{
    // The one read every process costs on every pass: through the stat file kept open
    // since an earlier pass, else through a newly opened one.
    Lifetime& known = lifetimes_[pid];
    // Without a listing the folder is taken to be the one seen before: a pid is handed out
    // again only after the count wraps, and a wrap makes the pass list the folder.
    const quint64 inode = folderInode.value_or(known.folderInode);
    if (known.pass != 0 && known.resting && known.folderInode == inode &&
        (pass.number + static_cast<quint64>(pid)) % pass.restingStride != 0) {
        // A resting kernel thread, listed as last read until its turn comes.
        known.pass = pass.number;
        pass.records.push_back(record(pid, known.last, pass.boot, known.userID, known.executablePath, known.name));
        pass.records.back().fresh = false;
        return true;
    }
    known.folderInode = inode;
    ssize_t size = -1;
    if (known.statFd >= 0) {
        size = readFromStart(known.statFd, pass.text, sizeof pass.text);
        if (size <= 0)
            closeStatFile(known);  // that process has ended: the pid may name a new one
    }
    // A pid never seen before is read whole: through its folder from the start, so that
    // the stat file kept open and the owner and executable read below share one lifetime.
    const auto openFolder = [&](std::optional<Fd>& folder) {
        std::snprintf(pass.path, sizeof pass.path, "%d", pid);
        folder.emplace(::openat(pass.rootfd, pass.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    };
    std::optional<Fd> newFolder;
    if (size <= 0 && known.pass == 0)
        openFolder(newFolder);
    if (size <= 0) {
        int opened = -1;  // errno stays that of the failed open
        if (!newFolder) {
            std::snprintf(pass.path, sizeof pass.path, "%d/stat", pid);
            opened = ::openat(pass.rootfd, pass.path, O_RDONLY | O_CLOEXEC);
        } else if (newFolder->fd >= 0) {
            opened = ::openat(newFolder->fd, "stat", O_RDONLY | O_CLOEXEC);
        }
        Fd fd(opened);
        size = 0;
        if (fd.fd >= 0)
            size = readFromStart(fd.fd, pass.text, sizeof pass.text);
        if (fd.fd < 0 || size < 0) {
            if (errno == ENOENT || errno == ESRCH) {
                closeStatFile(known);
                lifetimes_.erase(pid);
                return true;  // ended since it was listed or probed
            }
            // Out of descriptors or memory: a pass that drops live processes is no pass.
            error = QString::fromLocal8Bit(std::strerror(errno));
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
        lifetimes_.erase(pid);
        return true;
    }
    // The name is copied out of `text` only when it differs from the one kept.
    QByteArrayView name;
    auto stat = parseStatNumbers(QByteArrayView(pass.text, size), name);
    if (!stat) {
        closeStatFile(known);
        lifetimes_.erase(pid);
        return true;
    }

    const bool young = !(pass.nowTicks - static_cast<double>(stat->startTicks) >= pass.youngTicks);  // NaN counts as young
    const bool renamed = known.rawName != name;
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
        if (newFolder) {
            again = stat;  // read through this very folder just now
            again->name = name.toByteArray();
        } else if (const auto statText = dirfd.fd >= 0 ? readAt(dirfd.fd, "stat") : std::nullopt) {
            again = parseStat(*statText);
        }
        const auto statusText = again ? readAt(dirfd.fd, "status") : std::nullopt;
        const auto status = statusText ? parseStatus(*statusText) : std::nullopt;
        // A thread's own folder can be opened by its id too, though no listing shows it.
        if (!again || !status || again->startTicks != stat->startTicks || status->tgid != pid) {
            closeStatFile(known);
            lifetimes_.erase(pid);
            return true;  // ended, or replaced, meanwhile
        }
        known.rawName = std::exchange(again->name, QByteArray());
        known.name = QString::fromUtf8(known.rawName);
        stat = *again;
        known.startTicks = stat->startTicks;
        known.userID = status->effectiveUid;
        known.executablePath = readExecutablePath(dirfd.fd);
    } else if (renamed) {
        known.rawName = name.toByteArray();
        known.name = QString::fromUtf8(known.rawName);
    }
    known.resting = stat->kernelThread() && known.pass != 0 && known.last.startTicks == stat->startTicks &&
                    known.last.utime == stat->utime && known.last.stime == stat->stime;
    known.last = *stat;
    known.pass = pass.number;
    // A process that has ended and waits to be reaped has no executable any more.
    const bool ended = stat->state == 'Z' || stat->state == 'X';
    pass.records.push_back(
        record(pid, *stat, pass.boot, known.userID, ended ? QString() : known.executablePath, known.name));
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

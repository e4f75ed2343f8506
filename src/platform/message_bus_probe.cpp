// A bounded check of the message buses at start-up, and steering the toolkit away from a bus
// that did not answer; for main.cpp.
#include "platform/message_bus_probe.h"

#include <QDBusConnection>
#include <QFile>
#include <QList>
#include <QtEndian>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace pellwick {

namespace {

// Where a bus found silent is pointed: a path that is no socket, so a connection fails at once.
constexpr const char* kDeadAddress = "unix:path=/dev/null";
constexpr const char* kSessionVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr const char* kSystemVariable = "DBUS_SYSTEM_BUS_ADDRESS";

qint64 steadyMilliseconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

QByteArray unescaped(const QByteArray& value)
{
    return QByteArray::fromPercentEncoding(value);
}

// One entry of an address: its transport and its key=value pairs.
struct AddressEntry {
    QByteArray transport;
    QList<QPair<QByteArray, QByteArray>> pairs;
    QByteArray value(const char* key) const
    {
        for (const auto& [k, v] : pairs)
            if (k == key)
                return v;
        return {};
    }
    bool has(const char* key) const
    {
        for (const auto& [k, v] : pairs)
            if (k == key)
                return true;
        return false;
    }
};

std::vector<AddressEntry> parseAddress(const QByteArray& address)
{
    std::vector<AddressEntry> entries;
    for (const QByteArray& text : address.split(';')) {
        if (text.trimmed().isEmpty())
            continue;
        const qsizetype colon = text.indexOf(':');
        AddressEntry entry;
        entry.transport = colon < 0 ? text : text.left(colon);
        if (colon >= 0) {
            for (const QByteArray& pair : text.mid(colon + 1).split(',')) {
                const qsizetype equals = pair.indexOf('=');
                if (equals > 0)
                    entry.pairs.append({pair.left(equals), unescaped(pair.mid(equals + 1))});
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The socket address of a unix entry the toolkit can connect to; false for listen-only or
// malformed ones.
bool unixSocketAddress(const AddressEntry& entry, sockaddr_un& out, socklen_t& length)
{
    out = {};
    out.sun_family = AF_UNIX;
    QByteArray path;
    bool abstract = false;
    if (entry.has("path")) {
        path = entry.value("path");
    } else if (entry.has("abstract")) {
        path = entry.value("abstract");
        abstract = true;
    } else if (entry.value("runtime") == "yes") {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + "/bus";
    } else {
        return false;
    }
    // An abstract name starts after a zero byte; a path ends with one.
    if (path.isEmpty() || path.size() + 1 > qsizetype(sizeof(out.sun_path)))
        return false;
    if (abstract) {
        std::memcpy(out.sun_path + 1, path.constData(), size_t(path.size()));
        length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(path.size()));
    } else {
        std::memcpy(out.sun_path, path.constData(), size_t(path.size()));
        length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()) + 1);
    }
    return true;
}

// The bus's Hello call, the first message every client sends, as the little-endian wire form.
QByteArray helloMessage()
{
    QByteArray m;
    const auto pad = [&m](int alignment) {
        while (m.size() % alignment)
            m.append('\0');
    };
    const auto u32 = [&m, &pad](quint32 value) {
        pad(4);
        char bytes[4];
        qToLittleEndian(value, bytes);
        m.append(bytes, 4);
    };
    m.append('l');        // little endian
    m.append(char(1));    // method call
    m.append(char(0));    // no flags
    m.append(char(1));    // protocol version
    u32(0);               // no body
    u32(1);               // serial
    const qsizetype lengthAt = m.size();
    u32(0);               // header fields' length, filled in below
    const qsizetype fieldsStart = m.size();
    const auto field = [&](char code, char type, const QByteArray& value) {
        pad(8);
        m.append(code);
        m.append(char(1));
        m.append(type);
        m.append('\0');
        u32(quint32(value.size()));
        m.append(value);
        m.append('\0');
    };
    field(1, 'o', "/org/freedesktop/DBus");  // path
    field(6, 's', "org.freedesktop.DBus");   // destination
    field(2, 's', "org.freedesktop.DBus");   // interface
    field(3, 's', "Hello");                  // member
    qToLittleEndian(quint32(m.size() - fieldsStart), m.data() + lengthAt);
    pad(8);
    return m;
}

// One bus asked: connect, greet with the EXTERNAL mechanism, begin and say hello, then wait
// for the first answer. Driven by the caller's poll loop.
class Probe {
public:
    explicit Probe(const QByteArray& address)
    {
        const std::vector<AddressEntry> entries = parseAddress(address);
        answer_ = BusAnswer::absent;
        for (const AddressEntry& entry : entries) {
            if (entry.transport != "unix") {
                // The toolkit would try this one now; this check cannot tell what it finds.
                answer_ = BusAnswer::unknown;
                return;
            }
            sockaddr_un where{};
            socklen_t length = 0;
            if (!unixSocketAddress(entry, where, length))
                continue;
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                continue;
            int r = 0;
            do
                r = ::connect(fd, reinterpret_cast<const sockaddr*>(&where), length);
            while (r != 0 && errno == EINTR);
            if (r == 0 || errno == EINPROGRESS) {
                fd_ = fd;
                connecting_ = r != 0;
                answer_.reset();
                outgoing_ = QByteArray(1, '\0') + "AUTH EXTERNAL " +
                            QByteArray::number(qulonglong(::getuid())).toHex() + "\r\n";
                return;
            }
            // A full queue: whoever listens takes nothing in, and a waiting connect would
            // wait for ever.
            const bool full = errno == EAGAIN;
            ::close(fd);
            if (full) {
                answer_ = BusAnswer::silent;
                return;
            }
        }
    }
    ~Probe()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    std::optional<BusAnswer> answer() const { return answer_; }
    int fd() const { return fd_; }
    short events() const { return connecting_ || !outgoing_.isEmpty() ? POLLOUT : POLLIN; }

    void advance(short revents)
    {
        if (revents & (POLLERR | POLLNVAL))
            return finish(BusAnswer::absent);
        if (connecting_) {
            int error = 0;
            socklen_t size = sizeof error;
            if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
                return finish(BusAnswer::absent);
            connecting_ = false;
            return;
        }
        if (!outgoing_.isEmpty()) {
            const ssize_t n = ::send(fd_, outgoing_.constData(), size_t(outgoing_.size()), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            if (n < 0)
                return finish(BusAnswer::absent);
            outgoing_.remove(0, n);
            return;
        }
        char buffer[512];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n <= 0)
            return finish(BusAnswer::absent);  // closed on us: the toolkit fails at once as well
        incoming_.append(buffer, n);
        if (!helloSent_) {
            const qsizetype end = incoming_.indexOf("\r\n");
            if (end < 0) {
                if (incoming_.size() > 4096)
                    finish(BusAnswer::answered);  // it talks, if not our language
                return;
            }
            if (!incoming_.startsWith("OK "))
                return finish(BusAnswer::answered);  // it answers; the toolkit may try another way
            incoming_.clear();
            helloSent_ = true;
            outgoing_ = "BEGIN\r\n" + helloMessage();
            return;
        }
        // The first message back is the reply to the hello (or an error); either way the bus works.
        if (incoming_.size() >= 2)
            finish(BusAnswer::answered);
    }

    void timedOut() { finish(BusAnswer::silent); }

private:
    void finish(BusAnswer answer)
    {
        answer_ = answer;
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
    bool connecting_ = false;
    bool helloSent_ = false;
    QByteArray outgoing_;
    QByteArray incoming_;
    std::optional<BusAnswer> answer_;
};

// Runs the probes until each has an answer or the budget is spent.
void runProbes(const std::vector<Probe*>& probes, std::chrono::milliseconds budget)
{
    const qint64 deadline = steadyMilliseconds() + budget.count();
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<Probe*> waiting;
        for (Probe* p : probes) {
            if (!p->answer() && p->fd() >= 0) {
                fds.push_back({p->fd(), p->events(), 0});
                waiting.push_back(p);
            }
        }
        if (waiting.empty())
            return;
        const qint64 left = deadline - steadyMilliseconds();
        if (left <= 0) {
            for (Probe* p : waiting)
                p->timedOut();
            return;
        }
        const int r = ::poll(fds.data(), nfds_t(fds.size()), int(std::min<qint64>(left, 1000)));
        if (r < 0 && errno != EINTR) {
            for (Probe* p : waiting)
                p->timedOut();
            return;
        }
        if (r <= 0)
            continue;
        for (size_t i = 0; i < waiting.size(); ++i)
            if (fds[i].revents)
                waiting[i]->advance(fds[i].revents);
    }
}

QByteArray& savedAddress(int which)
{
    static QByteArray saved[2];
    return saved[which];
}
bool& savedWasSet(int which)
{
    static bool set[2] = {false, false};
    return set[which];
}

}  // namespace

std::optional<QByteArray> sessionBusAddress()
{
    const QByteArray set = qgetenv(kSessionVariable);
    if (!set.isEmpty())
        return set;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        struct stat st {};
        const QByteArray path = runtime + "/bus";
        if (::stat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
            return "unix:path=" + path;
    }
    return std::nullopt;
}

QByteArray systemBusAddress()
{
    const QByteArray set = qgetenv(kSystemVariable);
    return set.isEmpty() ? QByteArray("unix:path=/var/run/dbus/system_bus_socket") : set;
}

BusAnswer probeBusAddress(const QByteArray& address, std::chrono::milliseconds budget)
{
    Probe probe(address);
    runProbes({&probe}, budget);
    return probe.answer().value_or(BusAnswer::silent);
}

BusProbeResults probeMessageBuses(std::chrono::milliseconds budget)
{
    BusProbeResults results;
    const std::optional<QByteArray> sessionAddress = sessionBusAddress();
    std::unique_ptr<Probe> session = sessionAddress ? std::make_unique<Probe>(*sessionAddress) : nullptr;
    Probe system(systemBusAddress());
    std::vector<Probe*> probes{&system};
    if (session)
        probes.push_back(session.get());
    runProbes(probes, budget);
    results.session = session ? session->answer().value_or(BusAnswer::silent) : BusAnswer::unknown;
    results.system = system.answer().value_or(BusAnswer::silent);
    return results;
}

QString silentBusLine(const BusProbeResults& results, std::chrono::milliseconds budget)
{
    const bool session = results.session == BusAnswer::silent;
    const bool system = results.system == BusAnswer::silent;
    if (!session && !system)
        return {};
    const QString seconds = QString::number(double(budget.count()) / 1000.0);
    if (session && system)
        return QStringLiteral("the session and system buses did not answer within %1 s; running without them "
                              "(no desktop notifications, power-saver mode not followed)")
            .arg(seconds);
    if (session)
        return QStringLiteral("the session bus did not answer within %1 s; running without it "
                              "(no desktop notifications)")
            .arg(seconds);
    return QStringLiteral("the system bus did not answer within %1 s; running without it "
                          "(power-saver mode not followed)")
        .arg(seconds);
}

void steerAwayFromSilentBuses(const BusProbeResults& results)
{
    const auto steer = [](int which, const char* variable) {
        savedWasSet(which) = qEnvironmentVariableIsSet(variable);
        savedAddress(which) = qgetenv(variable);
        qputenv(variable, kDeadAddress);
    };
    if (results.session == BusAnswer::silent)
        steer(0, kSessionVariable);
    if (results.system == BusAnswer::silent)
        steer(1, kSystemVariable);
}

void settleSilentBuses(const BusProbeResults& results)
{
    const auto restore = [](int which, const char* variable) {
        if (savedWasSet(which))
            qputenv(variable, savedAddress(which));
        else
            qunsetenv(variable);
    };
    // The toolkit keeps its first default connection, failed or not, for the life of the process.
    if (results.session == BusAnswer::silent) {
        QDBusConnection::sessionBus();
        restore(0, kSessionVariable);
    }
    if (results.system == BusAnswer::silent) {
        QDBusConnection::systemBus();
        restore(1, kSystemVariable);
    }
}

}  // namespace pellwick

// pellwick_a11y_probe: finds a control of a running program by its accessible name, the way a
// screen reader does (over the accessibility bus), so that a test acts on the control it
// means wherever the layout put it and whatever else is listed beside it.
//
//   pellwick_a11y_probe <pid> <accessible name> [seconds to wait, default 10]
//
// Prints "X Y WIDTH HEIGHT" (screen coordinates) of the first control of the program with
// process id <pid> that shows on screen under exactly that name, and exits 0. A control
// scrolled out of its list (its centre outside a box that holds it) is no answer: when that
// is all there is, it prints the control's box and the box of the list that clips it
// ("X Y W H CX CY CW CH") and exits 3 at once. Exits 1 when none shows within
// the wait, 2 when there is no accessibility bus. The program must run with
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on the same session bus.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QRect>
#include <QThread>

#include <cstdio>
#include <optional>
#include <set>

namespace {

struct Reference {
    QString service;
    QDBusObjectPath path;
};

const QDBusArgument& operator>>(const QDBusArgument& in, Reference& r)
{
    in.beginStructure();
    in >> r.service >> r.path;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const Reference& r)
{
    out.beginStructure();
    out << r.service << r.path;
    out.endStructure();
    return out;
}

}  // namespace

Q_DECLARE_METATYPE(Reference)

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
constexpr uint kStateShowing = 25;  // of AT-SPI's state set: drawn on screen now

QDBusMessage call(QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(arguments);
    return bus.call(m, QDBus::Block, 2000);
}

class Finder {
public:
    Finder(QDBusConnection& bus, QString service, QString name)
        : bus_(bus), service_(std::move(service)), name_(std::move(name))
    {
    }

    // The box of the first control under the name whose centre shows within every box that
    // holds it. `clip` is the part of the screen those boxes leave, `outOfSight` whether they
    // leave none (then `clip` is the last part they left: the list it was scrolled out of).
    std::optional<QRect> find(const QString& path, QRect clip, bool outOfSight = false, int depth = 0)
    {
        if (depth > 40 || !seen_.insert(path).second)
            return std::nullopt;
        const std::optional<QRect> box = depth > 0 ? extents(path) : std::nullopt;
        if (box && !box->isEmpty() && nameOf(path) == name_ && showing(path)) {
            if (!outOfSight && clip.contains(box->center()))
                return box;
            if (!hidden_) {
                hidden_ = *box;
                clipOfHidden_ = clip;
            }
        }
        // A box of no size holds nothing of its own (a layout's stand-in): it does not clip.
        if (box && !box->isEmpty() && !outOfSight) {
            if (const QRect left = clip.intersected(*box); left.isEmpty())
                outOfSight = true;
            else
                clip = left;
        }
        const QDBusMessage reply = call(bus_, service_, path, kAccessible, QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        QList<Reference> children;
        reply.arguments().constFirst().value<QDBusArgument>() >> children;
        for (const Reference& child : children) {
            if (child.service != service_)
                continue;
            if (const std::optional<QRect> found = find(child.path.path(), clip, outOfSight, depth + 1))
                return found;
        }
        return std::nullopt;
    }

    // The first control under the name that was scrolled out of sight, and what clipped it.
    std::optional<QRect> hidden() const { return hidden_; }
    QRect clipOfHidden() const { return clipOfHidden_; }

private:
    QString nameOf(const QString& path)
    {
        const QDBusMessage reply = call(bus_, service_, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    }

    bool showing(const QString& path)
    {
        const QDBusMessage reply = call(bus_, service_, path, kAccessible, QStringLiteral("GetState"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        QList<uint> words;
        reply.arguments().constFirst().value<QDBusArgument>() >> words;
        return words.size() > 0 && (words[0] & (1u << kStateShowing)) != 0;
    }

    std::optional<QRect> extents(const QString& path)
    {
        const QDBusMessage reply = call(bus_, service_, path, QStringLiteral("org.a11y.atspi.Component"),
                                        QStringLiteral("GetExtents"), {QVariant::fromValue(uint(0))});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        const QDBusArgument box = reply.arguments().constFirst().value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        box.beginStructure();
        box >> x >> y >> w >> h;
        box.endStructure();
        return QRect(x, y, w, h);
    }

    QDBusConnection& bus_;
    QString service_;
    QString name_;
    std::set<QString> seen_;
    std::optional<QRect> hidden_;
    QRect clipOfHidden_;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<Reference>();
    qDBusRegisterMetaType<QList<Reference>>();
    const QStringList args = app.arguments();
    bool ok = false;
    const uint pid = args.size() >= 3 ? args[1].toUInt(&ok) : 0;
    if (!ok || args.size() > 4) {
        std::fprintf(stderr, "usage: pellwick_a11y_probe <pid> <accessible name> [seconds]\n");
        return 64;
    }
    const QString name = args[2];
    const double seconds = args.size() == 4 ? args[3].toDouble() : 10.0;

    QDBusConnection session = QDBusConnection::sessionBus();
    const QDBusMessage address = call(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty()) {
        std::fprintf(stderr, "no accessibility bus: %s\n", qPrintable(address.errorMessage()));
        return 2;
    }
    QDBusConnection bus =
        QDBusConnection::connectToBus(address.arguments().constFirst().toString(), QStringLiteral("a11y"));
    if (!bus.isConnected()) {
        std::fprintf(stderr, "cannot reach the accessibility bus\n");
        return 2;
    }

    QElapsedTimer waited;
    waited.start();
    std::optional<QRect> hidden;
    QRect clip;
    do {
        // The program's own connection to the bus: the one whose process is <pid>.
        const QStringList names = bus.interface()->registeredServiceNames().value();
        for (const QString& service : names) {
            if (!service.startsWith(QLatin1Char(':')) || bus.interface()->servicePid(service).value() != pid)
                continue;
            Finder finder(bus, service, name);
            const QRect everywhere(-100000, -100000, 200000, 200000);
            if (const std::optional<QRect> box = finder.find(QStringLiteral("/org/a11y/atspi/accessible/root"), everywhere)) {
                std::printf("%d %d %d %d\n", box->x(), box->y(), box->width(), box->height());
                return 0;
            }
            if (!hidden) {
                hidden = finder.hidden();
                clip = finder.clipOfHidden();
            }
        }
        if (hidden)
            break;  // it is there, out of sight: the caller scrolls
        QThread::msleep(100);
    } while (waited.elapsed() < seconds * 1000);
    if (hidden) {
        std::printf("%d %d %d %d %d %d %d %d\n", hidden->x(), hidden->y(), hidden->width(), hidden->height(), clip.x(),
                    clip.y(), clip.width(), clip.height());
        return 3;
    }
    std::fprintf(stderr, "no control named \"%s\" shows in process %u\n", qPrintable(name), pid);
    return 1;
}

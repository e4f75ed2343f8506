// pellwick_sni_probe: stands in for a StatusNotifier host on the session bus, starts the
// program, and reads the tray item it registers: its icon pixmaps must hold a picture and its
// tooltip the percentage.
//
//   pellwick_sni_probe <path to pellwick>
//
// Exit status 0 when both hold, 1 otherwise (with the reason on stderr).
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <cstdio>

class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

    QString service;
    QString path;

public slots:
    void RegisterStatusNotifierItem(const QString& name, const QDBusMessage& message)
    {
        // Either a bus name (the item lives at /StatusNotifierItem) or an object path of the sender.
        if (name.startsWith(QLatin1Char('/'))) {
            service = message.service();
            path = name;
        } else {
            service = name;
            path = QStringLiteral("/StatusNotifierItem");
        }
        items_ << service + path;
        emit StatusNotifierItemRegistered(service + path);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

namespace {

int failWith(const char* what, QProcess& program)
{
    std::fprintf(stderr, "sni probe: %s\n", what);
    program.terminate();
    program.waitForFinished(5000);
    std::fprintf(stderr, "%s", program.readAllStandardError().constData());
    return 1;
}

QVariant property(const QString& service, const QString& path, const char* name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << QStringLiteral("org.kde.StatusNotifierItem") << QString::fromLatin1(name);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// a(iiay): the largest pixmap's count of pixels that are not fully transparent.
int visiblePixels(const QVariant& value, int& largest)
{
    const QDBusArgument arg = value.value<QDBusArgument>();
    int best = 0;
    largest = 0;
    arg.beginArray();
    while (!arg.atEnd()) {
        int w = 0, h = 0;
        QByteArray bytes;
        arg.beginStructure();
        arg >> w >> h >> bytes;
        arg.endStructure();
        int visible = 0;
        for (int i = 0; i + 3 < bytes.size(); i += 4)
            visible += static_cast<unsigned char>(bytes[i]) != 0;  // ARGB, network order: alpha first
        if (w > largest) {
            largest = w;
            best = visible;
        }
    }
    arg.endArray();
    return best;
}

// (s a(iiay) s s): the title and the text.
QString toolTipText(const QVariant& value)
{
    const QDBusArgument arg = value.value<QDBusArgument>();
    QString iconName, title, text;
    arg.beginStructure();
    arg >> iconName;
    arg.beginArray();
    while (!arg.atEnd()) {
        int w = 0, h = 0;
        QByteArray bytes;
        arg.beginStructure();
        arg >> w >> h >> bytes;
        arg.endStructure();
    }
    arg.endArray();
    arg >> title >> text;
    arg.endStructure();
    return title + QLatin1Char('\n') + text;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellwick_sni_probe <pellwick>\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher;
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "sni probe: cannot own org.kde.StatusNotifierWatcher\n");
        return 1;
    }

    QProcess program;
    program.setProgram(QString::fromLocal8Bit(argv[1]));
    program.start();
    if (!program.waitForStarted(5000))
        return failWith("the program did not start", program);

    QElapsedTimer clock;
    clock.start();
    while (watcher.service.isEmpty() && clock.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    if (watcher.service.isEmpty())
        return failWith("no item registered with the watcher", program);

    // Wait for a tick so that the percentage is a measured one, then read the item.
    QString tip;
    int visible = 0;
    int largest = 0;
    while (clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        visible = visiblePixels(property(watcher.service, watcher.path, "IconPixmap"), largest);
        tip = toolTipText(property(watcher.service, watcher.path, "ToolTip"));
        if (visible > 0 && tip.contains(QLatin1Char('%')))
            break;
    }
    std::printf("item %s%s: largest pixmap %d px, %d visible pixels, tooltip \"%s\"\n", qPrintable(watcher.service),
                qPrintable(watcher.path), largest, visible, qPrintable(QString(tip).replace(QLatin1Char('\n'), QLatin1Char('|'))));
    if (visible <= 0)
        return failWith("the item's icon pixmaps are empty", program);
    if (!tip.contains(QStringLiteral("Pellwick")) || !tip.contains(QLatin1Char('%')))
        return failWith("the tooltip lacks the product name or the percentage", program);
    program.terminate();
    program.waitForFinished(5000);
    return 0;
}

#include "sni_probe.moc"

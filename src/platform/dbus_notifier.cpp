// Notifications over org.freedesktop.Notifications, never waiting for the server; for the
// running program's monitor.
#include "platform/dbus_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace pellwick {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr qsizetype kMaxRememberedIds = 256;
}  // namespace

DBusNotifier::DBusNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

void DBusNotifier::post(const QString& key, const QString& title, const QString& body)
{
    if (!bus_.isConnected())
        return;  // no session bus: nothing happens, nothing fails
    Pending p{key, title, body};
    if (markup_) {
        send(p);
        return;
    }
    // Whether to escape the body depends on the server: ask once, then send.
    waiting_.push_back(std::move(p));
    askCapabilities();
}

void DBusNotifier::askCapabilities()
{
    if (asking_)
        return;
    asking_ = true;
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        asking_ = false;
        const QDBusPendingReply<QStringList> reply = *watcher;
        std::vector<Pending> waiting;
        waiting.swap(waiting_);
        if (reply.isError())
            return;  // no server: the notifications are dropped; the next one asks again
        markup_ = reply.value().contains(QStringLiteral("body-markup"));
        for (const Pending& p : waiting)
            send(p);
    });
}

void DBusNotifier::send(const Pending& p)
{
    if (inFlight_.contains(p.key)) {
        following_.insert(p.key, p);
        return;
    }
    inFlight_.insert(p.key);
    // A process chooses its own name: a body read as markup must not interpret it.
    const QString body = markup_.value_or(true) ? p.body.toHtmlEscaped() : p.body;
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("pellwick"));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    call << QStringLiteral("Pellwick") << ids_.value(p.key, 0u) << QString() << p.title << body << QStringList()
         << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    const QString key = p.key;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, key] {
        watcher->deleteLater();
        inFlight_.remove(key);
        const QDBusPendingReply<uint> reply = *watcher;
        if (!reply.isError()) {
            if (ids_.size() >= kMaxRememberedIds && !ids_.contains(key))
                ids_.clear();
            ids_.insert(key, reply.value());
        }
        if (const auto next = following_.find(key); next != following_.end()) {
            const Pending p = next.value();
            following_.erase(next);
            send(p);
        }
    });
}

}  // namespace pellwick

// Notifications through org.freedesktop.Notifications on the session bus, never waiting
// for the server.
#pragma once

#include "platform/notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QSet>
#include <QObject>

#include <optional>
#include <vector>

namespace pellwick {

class DBusNotifier : public QObject, public Notifier {
    Q_OBJECT
public:
    explicit DBusNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void post(const QString& key, const QString& title, const QString& body) override;

    // The server's id of the last notification posted under `key`, once it answered.
    uint serverId(const QString& key) const { return ids_.value(key, 0); }

private:
    struct Pending {
        QString key;
        QString title;
        QString body;
    };
    void askCapabilities();
    void send(const Pending& p);

    QDBusConnection bus_;
    std::optional<bool> markup_;  // whether the server reads markup in bodies
    bool asking_ = false;
    std::vector<Pending> waiting_;
    QHash<QString, uint> ids_;
    // Keys whose Notify is still unanswered, and the latest post under each that waits for
    // that answer: it must replace the first by the id the answer brings, not stand beside it.
    QSet<QString> inFlight_;
    QHash<QString, Pending> following_;
};

}  // namespace pellwick

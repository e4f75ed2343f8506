// How long keyboard and mouse were left alone, from XScreenSaver; for the wardrobe's sensors.
#include "platform/idle_source.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <chrono>
#include <cmath>
#include <cstdlib>

#ifdef PELLWICK_HAVE_XSS
#include "platform/xcb_calls.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#endif

namespace pellwick {

namespace {

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::optional<double> IdleReading::below(double horizon, double now) const
{
    if (!known || !std::isfinite(seconds) || !std::isfinite(now) || !std::isfinite(askedAt))
        return std::nullopt;
    const double most = seconds + std::max(0.0, now - askedAt);
    if (!(most < horizon))  // NaN horizon too
        return std::nullopt;
    return most;
}

#ifdef PELLWICK_HAVE_XSS
// A private X connection whose screen-saver queries are sent now and collected on the next
// call, so no call waits on the server.
struct SystemIdleSource::X11 {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    bool pending = false;
    double askedAt = 0;
    xcb_screensaver_query_info_cookie_t cookie{};

    ~X11()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    static std::unique_ptr<X11> open()
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return nullptr;
        auto x = std::make_unique<X11>();
        int screenNumber = 0;
        x->connection = Xcb::connect(nullptr, screenNumber, x->root);
        if (!x->connection)
            return nullptr;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(x->connection, &xcb_screensaver_id);
        if (!ext || !ext->present)
            return nullptr;
        return x;
    }

    // False when the connection broke; the caller then drops this source.
    bool poll(IdleReading& reading)
    {
        if (xcb_connection_has_error(connection))
            return false;
        if (pending) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            const int ready = xcb_poll_for_reply(connection, cookie.sequence, &reply, &error);
            if (ready) {
                pending = false;
                if (reply) {
                    reading.seconds =
                        static_cast<const xcb_screensaver_query_info_reply_t*>(reply)->ms_since_user_input / 1000.0;
                    reading.askedAt = askedAt;
                    reading.known = true;
                    std::free(reply);
                }
                std::free(error);
            }
        }
        if (!pending) {
            cookie = xcb_screensaver_query_info(connection, root);
            xcb_flush(connection);
            pending = true;
            askedAt = steadySeconds();
        }
        return true;
    }
};
#else
struct SystemIdleSource::X11 {
    static std::unique_ptr<X11> open() { return nullptr; }
    bool poll(IdleReading&) { return false; }
};
#endif

// Asynchronous calls to the session bus; the answer lands in the cache when it arrives.
struct SystemIdleSource::Bus {
    enum class Service { mutter, screenSaver, none };
    Service service = Service::mutter;
    QObject context;
    bool pending = false;

    void query(IdleReading& cache)
    {
        if (pending || service == Service::none)
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            service = Service::none;
            return;
        }
        QDBusMessage call;
        if (service == Service::mutter) {
            call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                                  QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                                                  QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                                  QStringLiteral("GetIdletime"));
        } else {
            call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                  QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                  QStringLiteral("org.freedesktop.ScreenSaver"),
                                                  QStringLiteral("GetSessionIdleTime"));
        }
        pending = true;
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), &context);
        const Service asked = service;
        const double askedAt = steadySeconds();
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context,
                         [this, &cache, asked, askedAt](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            pending = false;
            const QDBusMessage reply = w->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                // This service does not answer: try the next one on the following call.
                service = asked == Service::mutter ? Service::screenSaver : Service::none;
                return;
            }
            bool ok = false;
            const qulonglong value = reply.arguments().constFirst().toULongLong(&ok);
            if (!ok)
                return;
            // Mutter answers in milliseconds, the screen saver interface in seconds.
            cache.seconds = asked == Service::mutter ? static_cast<double>(value) / 1000.0 : static_cast<double>(value);
            cache.askedAt = askedAt;
            cache.known = true;
        });
    }
};

SystemIdleSource::SystemIdleSource() = default;
SystemIdleSource::~SystemIdleSource() = default;

double SystemIdleSource::secondsSinceInput()
{
    if (!triedX11_) {
        triedX11_ = true;
        x11_ = X11::open();
    }
    if (x11_) {
        if (x11_->poll(reading_))
            return reading_.seconds;
        x11_.reset();
    }
    if (!bus_)
        bus_ = std::make_unique<Bus>();
    bus_->query(reading_);
    return reading_.seconds;
}

double SystemIdleSource::secondsSinceInput(double horizon)
{
    const double now = steadySeconds();
    // The time between ticks; calls a moment apart (two callers on one tick) do not count.
    if (lastCallAt_ && now - *lastCallAt_ >= 0.5)
        callGap_ = now - *lastCallAt_;
    lastCallAt_ = now;
    if (const std::optional<double> bound = reading_.below(horizon, now)) {
        // The bound may reach the horizon by the next call: ask now, so that call has a
        // fresh answer instead of this old one.
        if (!reading_.below(horizon, now + callGap_))
            secondsSinceInput();
        return *bound;
    }
    return secondsSinceInput();
}

SystemIdleSource& SystemIdleSource::shared()
{
    static SystemIdleSource source;
    return source;
}

}  // namespace pellwick

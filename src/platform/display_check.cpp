// Whether a graphical display can be reached before the toolkit starts, for main.cpp.
#include "platform/display_check.h"

#include <xcb/xcb.h>

namespace pellwick {

QString missingDisplayReason()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return {};  // offscreen, minimal, vnc…: nothing to reach
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty() && wayland.isEmpty())
        return QStringLiteral("no graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    if (!display.isEmpty() && (wayland.isEmpty() || platform.startsWith("xcb"))) {
        xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
        const bool failed = xcb_connection_has_error(connection) != 0;
        xcb_disconnect(connection);
        if (failed)
            return QStringLiteral("cannot open the X display \"%1\"").arg(QString::fromLocal8Bit(display));
    }
    return {};
}

}  // namespace pellwick

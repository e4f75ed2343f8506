// X11 window properties that Qt does not set itself, for the program's floating windows:
// on every desktop, out of the taskbar and the pager, above ordinary windows; and whether a
// compositing manager runs (without one, translucent pixels would show as a black box).
#pragma once

#include <QPoint>
#include <QRegion>
#include <QtGlobal>

#include <functional>
#include <optional>

class QObject;
class QWindow;

namespace pellwick::X11WindowTraits {

// True when the application runs on X11 (the xcb platform).
bool available();

// Adds above, sticky, skip-taskbar and skip-pager to the window's _NET_WM_STATE and puts it
// on every desktop (_NET_WM_DESKTOP 0xFFFFFFFF). An unmapped window gets the properties, which
// the window manager reads when it maps it; a mapped one is changed through the root window's
// client messages, as the window manager expects. Does nothing off X11.
void makeFloating(QWindow* window);

// Adds skip-taskbar and skip-pager alone to the window's _NET_WM_STATE, as makeFloating() does:
// a dialog that belongs to a window out of the taskbar gets no entry of its own there.
void keepOutOfTaskbar(QWindow* window);

// Moves a shown top-level window's origin to `origin` (Qt global coordinates) with a single
// ConfigureWindow request and nothing else: Qt would also rewrite the window's size hints on
// every move, which makes the window manager answer with property changes. Qt learns the new
// place from the server's notification a moment later. False when this cannot be done (off
// X11, a native window not created yet, a child window, a scaled screen); then nothing was
// sent and the caller moves the window through Qt.
bool moveWindow(QWindow* window, QPoint origin);

// While the program moves a window many times a second itself, Qt need not hear of every
// move: takes structure events (configure, map, unmap, ...) out of what Qt's own X client
// selects on the shown top-level window, so the window manager's answer to each move is not
// sent to Qt. Qt's idea of the window's place then stays where it was until the caller tells
// it (QWidget::move). The mask Qt had is kept on the window and put back by
// restoreStructureEvents(). False when nothing was changed (off X11, no native window, a
// child window, or already quiet).
bool quietStructureEvents(QWindow* window);

// Gives Qt back the structure events that quietStructureEvents() took; does nothing when none
// were taken. Safe to call at any time, and before the window is hidden so that Qt hears of
// its unmapping.
void restoreStructureEvents(QWindow* window);

// Whether quietStructureEvents() holds the window's structure events now.
bool structureEventsQuiet(const QWindow* window);

// Cuts where a shown top-level window takes the pointer to `region` (the window's own
// coordinates; none gives it the whole window again) with the SHAPE extension's input shape:
// a press or the pointer outside it reaches the window below, with or without a compositor.
// Qt keeps no input shape of its own on such a window, so the cut lasts until the native
// window is made anew. False when nothing was sent (off X11, no native window, no SHAPE).
bool setInputShape(QWindow* window, const std::optional<QRegion>& region);

// Cuts a top-level window itself to `region` (the window's own coordinates; none gives the
// whole window back) with the SHAPE extension's bounding shape: nothing of it shows, and it
// takes the pointer nowhere, outside. Unlike QWidget::setMask, Qt does not hear of it and
// still paints the whole window, so what is drawn just outside the shape is ready the moment
// the shape takes it in. The request goes out on Qt's own connection, ahead of whatever Qt
// draws after it. A window manager's frame that is exactly the window's rectangle is given
// the same shape at once, where the manager would give it only a moment later (and show its
// frame's background meanwhile). False when nothing was sent (off X11, no native window, no
// SHAPE).
bool setBoundingShape(QWindow* window, const std::optional<QRegion>& region);

// Tells the window manager that a decorated top-level window has a size of its own: its
// _MOTIF_WM_HINTS offer moving and closing, and minimising when the window's flags ask for a
// minimise button, but neither resizing nor maximising (Qt's own hints offer resizing to every
// window it frames). The size hints' equal minimum and maximum come from the window's fixed
// size. Qt writes its hints again when the window's flags change; call this after each such
// change and before the window is shown. False when nothing was sent (off X11, no native
// window, a child window).
bool declareFixedSize(QWindow* window);

// Whether a compositing manager owns the _NET_WM_CM_S<screen> selection of the default
// screen; nothing off X11. One round trip to the server.
std::optional<bool> compositorRunning();

// The window that owns the compositing selection now (0 when none or off X11).
quint32 compositorOwnerWindow();

// Calls `changed` whenever a compositing manager starts or ends, from the X server's own
// selection events (no polling), for as long as `context` lives. Does nothing off X11 or
// where the server lacks the XFIXES extension.
void watchCompositor(QObject* context, std::function<void()> changed);

// Calls `changed` whenever a system tray host (the owner of _NET_SYSTEM_TRAY_S<screen>) starts
// or ends, from the server's own selection events, for as long as `context` lives. Does
// nothing off X11 or without XFIXES.
void watchTray(QObject* context, std::function<void()> changed);

}  // namespace pellwick::X11WindowTraits

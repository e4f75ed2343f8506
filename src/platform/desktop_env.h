// Desktop facts that are not the program's own windows: whether the user asked for fewer
// animations, whether the machine runs in power-saver mode, whether a compositor draws
// translucent windows, and which windows are on screen (for the full-screen test).
#pragma once

#include "platform/change_notifier.h"

#include <QRect>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace pellwick {

// Stacking layers of on-screen windows; only `normal` holds ordinary application windows
// (including full-screen ones).
enum class WindowLayer { desktop, normal, dock, above, other };

// One window the window manager shows, bottom to top in the list.
struct ScreenWindow {
    quint32 id = 0;
    // Root-window coordinates in device pixels: Qt's global coordinates times the screen's
    // device pixel ratio.
    QRect bounds;
    // The owning process, when the window names one of this machine.
    std::optional<qint64> pid;
    // Absent when the window's layer cannot be told.
    std::optional<WindowLayer> layer;
    bool operator==(const ScreenWindow&) const = default;
};

// Calls its change handler on the main thread after reduceMotion() or lowPower() changed.
class DesktopEnv : public ChangeNotifier {
public:
    virtual ~DesktopEnv() = default;
    // Cached answers: none of these waits on another process.
    virtual bool reduceMotion() const = 0;
    virtual bool lowPower() const = 0;
    // Asked of the display server each time (one round trip to the local X server).
    virtual bool compositorPresent() const = 0;
    // Mapped, visible windows, bottom to top, excluding the desktop's own background windows.
    // Read from the display server when asked; empty without one.
    virtual std::vector<ScreenWindow> onScreenWindows() const = 0;
};

}  // namespace pellwick

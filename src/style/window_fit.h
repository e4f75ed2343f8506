// Keeps the program's decorated windows (settings, welcome, detail sheet) inside the screen's
// usable area on small screens: a window whose design size does not fit gets the height (and
// width) of the area, its content scrolls, and its title bar stays reachable. Also tells the
// window manager that these windows have a size of their own, so it offers no maximise.
//
// Rectangles are Qt global coordinates (top-left origin, y downward).
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QWidget;

namespace pellwick::WindowFit {

inline constexpr int avoidGap = 12;  // between a window and the area it keeps clear

struct Placement {
    QPoint frameOrigin;  // the top-left corner of the window manager's frame
    QSize clientSize;    // the window's own size, inside the frame
};

// Takes the design's client size, the frame the window manager adds around it, the usable
// area and, optionally, a rectangle to keep clear (another of the program's windows that
// floats above). The client size shrinks to what fits the area with the frame; the frame is
// centred in the area, moved beside `avoid` (left, else right) when it would lie under it
// and there is room, and kept inside the area, where the top and the left edge win.
Placement place(QSize design, QMargins frame, const QRect& area, const std::optional<QRect>& avoid = std::nullopt);

// Where `window` shows up for the first time: its design size fitted to the usable area of the
// screen it opens on (the primary screen's when it has none), centred, and fitted again once the
// window manager has said how large its frame is. `avoid` is asked each time the window is
// placed. The window gets a fixed size and the window manager is told it cannot be resized
// or maximised.
void centre(QWidget* window, QSize design, std::function<std::optional<QRect>()> avoid = {});

// As centre(), but the window stays where it is placed (by the window manager or its parent)
// as long as its frame lies inside the usable area; it is pushed inside once it is shown.
void fit(QWidget* window, QSize design);

// The frame margins last seen on one of the program's decorated windows (none before any was
// shown); used to place a new window before its own frame is known.
QMargins knownFrameMargins();

}  // namespace pellwick::WindowFit

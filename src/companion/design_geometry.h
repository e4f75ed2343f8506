// Screen positions in two conventions, and the one place that converts between them.
//
//  - Qt global coordinates: origin at the top-left of the virtual desktop, y grows downward.
//    Everything the program stores (the companion's anchors) and hands to Qt is in this one.
//  - Bottom-up coordinates: origin at the bottom-left corner of the primary screen, y grows
//    upward, a rectangle's origin is its bottom-left corner. Placement rules written in that
//    frame (the companion's default spot, the CPU panel beside her) go through DesignSpace.
//
// Every function here says which convention it takes and which it returns.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace pellwick {

struct DesignSpace {
    // The primary screen's full geometry in Qt global coordinates.
    QRectF primary;

    // Takes a bottom-up point, returns the Qt global point.
    QPointF toQt(QPointF bottomUp) const;
    // Takes a Qt global point, returns the bottom-up point.
    QPointF toDesign(QPointF qt) const;
    // Takes a bottom-up rectangle (origin at its bottom-left corner), returns the Qt one.
    QRectF toQt(const QRectF& bottomUp) const;
    // Takes a Qt rectangle (origin at its top-left corner), returns the bottom-up one.
    QRectF toDesign(const QRectF& qt) const;
};

// Where the floating companion window goes. All rectangles and points are Qt global
// coordinates; the saved anchor is the window's right edge and bottom edge.
namespace FloatingPetPlacement {

inline constexpr double anchorMargin = 20;   // a saved corner may lie this far off a screen
inline constexpr double fitInset = 8;        // the window is kept this far inside the screen
inline constexpr double defaultRightGap = 260;
inline constexpr double defaultBottomGap = 86;
// The area used when no screen is known at all (Qt coordinates of a 1200 × 800 screen).
inline const QRectF noScreenArea{0, 0, 1200, 800};

// Takes Qt rectangles and a Qt point. True when `anchor` (a window's bottom-right corner)
// lies on `visible` grown by the margin: left edge and bottom edge included, right and top
// edges excluded.
bool anchorOnScreen(const QRectF& visible, QPointF anchor);

// Takes the visible areas of the screens in the platform's order (the first is the primary
// screen's), the saved anchor if both halves were present, and the window's size.
// Returns the window's top-left corner (Qt): at the saved corner when it lies on a screen,
// else the default spot near the bottom-right of the first screen.
QPointF initialOrigin(const std::vector<QRectF>& visibleAreas, std::optional<QPointF> anchor, QSizeF size);

// Takes a Qt visible area and a size; returns the default top-left corner (Qt).
QPointF defaultOrigin(const QRectF& visible, QSizeF size);

// Takes the window's current Qt frame, its new size and the Qt visible area; returns the
// new Qt frame: the bottom-right corner stays put, then the frame is pushed inside the
// area inset by 8 (the left and the bottom bound win when both cannot hold).
QRectF fit(const QRectF& frame, QSizeF size, const QRectF& visible);

// Takes a Qt frame; returns the anchor to save (its right edge and bottom edge).
QPointF anchor(const QRectF& frame);

}  // namespace FloatingPetPlacement

}  // namespace pellwick

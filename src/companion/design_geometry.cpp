// The conversions between Qt's global coordinates and the bottom-up frame of the placement
// rules, for the companion's window and the panel beside her.
#include "companion/design_geometry.h"

#include <algorithm>

namespace pellwick {

QPointF DesignSpace::toQt(QPointF bottomUp) const
{
    return {primary.left() + bottomUp.x(), primary.bottom() - bottomUp.y()};
}

QPointF DesignSpace::toDesign(QPointF qt) const
{
    return {qt.x() - primary.left(), primary.bottom() - qt.y()};
}

QRectF DesignSpace::toQt(const QRectF& bottomUp) const
{
    // The bottom-up origin is the bottom-left corner; Qt wants the top-left one.
    const QPointF topLeft = toQt(QPointF(bottomUp.x(), bottomUp.y() + bottomUp.height()));
    return {topLeft, bottomUp.size()};
}

QRectF DesignSpace::toDesign(const QRectF& qt) const
{
    const QPointF bottomLeft = toDesign(QPointF(qt.left(), qt.bottom()));
    return {bottomLeft, qt.size()};
}

namespace FloatingPetPlacement {

bool anchorOnScreen(const QRectF& visible, QPointF anchor)
{
    const QRectF grown = visible.adjusted(-anchorMargin, -anchorMargin, anchorMargin, anchorMargin);
    // Bottom-up, the rule includes the left and bottom edges and excludes the right and top.
    return grown.left() <= anchor.x() && anchor.x() < grown.right() && grown.top() < anchor.y()
           && anchor.y() <= grown.bottom();
}

QPointF defaultOrigin(const QRectF& visible, QSizeF size)
{
    return {visible.right() - size.width() - defaultRightGap, visible.bottom() - defaultBottomGap - size.height()};
}

QPointF initialOrigin(const std::vector<QRectF>& visibleAreas, std::optional<QPointF> anchor, QSizeF size)
{
    if (anchor) {
        for (const QRectF& visible : visibleAreas) {
            if (anchorOnScreen(visible, *anchor))
                return {anchor->x() - size.width(), anchor->y() - size.height()};
        }
    }
    return defaultOrigin(visibleAreas.empty() ? noScreenArea : visibleAreas.front(), size);
}

QRectF fit(const QRectF& frame, QSizeF size, const QRectF& visible)
{
    double x = frame.right() - size.width();
    double top = frame.bottom() - size.height();
    x = std::max(visible.left() + fitInset, std::min(visible.right() - size.width() - fitInset, x));
    // Bottom-up the bottom bound is applied last and wins; here that is the lower edge.
    top = std::min(visible.bottom() - fitInset - size.height(), std::max(visible.top() + fitInset, top));
    return {QPointF(x, top), size};
}

QPointF anchor(const QRectF& frame)
{
    return {frame.right(), frame.bottom()};
}

}  // namespace FloatingPetPlacement

}  // namespace pellwick

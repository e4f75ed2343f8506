// Whole numbers from doubles that may come from outside the program: settings and stored
// values, the screen's geometry and scale, CPU readings. Converting a NaN, an infinity or a
// value beyond the target type to an integer is undefined, so every such conversion of the
// views goes through here.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <cstdint>

namespace pellwick::WholeNumber {

// Beyond any coordinate or length on a screen, and small enough that two of them added
// still fit an int.
inline constexpr double farthest = 1.0e9;

// The nearest whole number (halves away from zero), held within ±limit; `fallback` for a
// value that is not a number or is infinite. `limit` is at most 1e18.
std::int64_t rounded(double value, double limit, std::int64_t fallback = 0);
// The whole part (toward zero), held and guarded the same way.
std::int64_t truncated(double value, double limit, std::int64_t fallback = 0);

// A coordinate or a length in whole points: rounded within ±farthest.
int coordinate(double value, int fallback = 0);
QPoint point(const QPointF& p);
QSize size(const QSizeF& s);
// Origin and size rounded one by one, as QRect(point(topLeft), size(size)).
QRect rect(const QRectF& r);

}  // namespace pellwick::WholeNumber

// Guarded conversions of outside doubles to whole numbers, for every view and store that turns
// a reading or a stored value into an integer.
#include "core/whole_number.h"

#include <algorithm>
#include <cmath>

namespace pellwick::WholeNumber {

namespace {

// 1e18 and every whole double below it convert to int64 exactly.
double held(double value, double limit)
{
    const double l = limit > 0 ? std::min(limit, 1.0e18) : 0.0;
    return std::clamp(value, -l, l);
}

}  // namespace

std::int64_t rounded(double value, double limit, std::int64_t fallback)
{
    if (!std::isfinite(value))
        return fallback;
    return static_cast<std::int64_t>(std::round(held(value, limit)));
}

std::int64_t truncated(double value, double limit, std::int64_t fallback)
{
    if (!std::isfinite(value))
        return fallback;
    return static_cast<std::int64_t>(std::trunc(held(value, limit)));
}

int coordinate(double value, int fallback)
{
    return static_cast<int>(rounded(value, farthest, fallback));
}

QPoint point(const QPointF& p)
{
    return {coordinate(p.x()), coordinate(p.y())};
}

QSize size(const QSizeF& s)
{
    return {coordinate(s.width()), coordinate(s.height())};
}

QRect rect(const QRectF& r)
{
    return {point(r.topLeft()), size(r.size())};
}

}  // namespace pellwick::WholeNumber

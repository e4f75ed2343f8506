// The desktop companion's scale and the sizes derived from it, for her window and the size
// control.
#include "core/pet_sizing.h"

#include <algorithm>
#include <cmath>

namespace pellwick::PetSizing {

double clamped(double scale)
{
    if (!std::isfinite(scale))
        return 1.0;
    return std::clamp(scale, kMinimumScale, kMaximumScale);
}

QSizeF canvas(double scale)
{
    const double s = clamped(scale);
    return QSizeF(124.0 * s, 148.0 * s);
}

QSizeF panel(double scale)
{
    const double s = clamped(scale);
    return QSizeF(std::ceil(std::max(124.0 * s + 20.0, 180.0)), std::ceil(148.0 * s + 88.0));
}

}  // namespace pellwick::PetSizing

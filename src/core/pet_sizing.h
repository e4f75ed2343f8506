// The desktop companion's scale and the sizes derived from it, in logical pixels.
#pragma once

#include <QSizeF>

namespace pellwick::PetSizing {

inline constexpr double kMinimumScale = 0.7;
inline constexpr double kMaximumScale = 2.0;

// 1.0 for NaN and infinities, otherwise limited to 0.7 ... 2.0.
double clamped(double scale);
// The companion's drawing size: 124·s by 148·s.
QSizeF canvas(double scale);
// The companion's window: ceil(max(124·s + 20, 180)) by ceil(148·s + 88).
QSizeF panel(double scale);

}  // namespace pellwick::PetSizing

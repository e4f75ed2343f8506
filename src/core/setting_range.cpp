#include "core/setting_range.h"

#include <algorithm>
#include <cmath>

namespace pellwick {

double SettingRange::clamped(double value, double fallback) const
{
    return std::isnan(value) ? fallback : std::clamp(value, minimum, maximum);
}

}  // namespace pellwick

// Pictures other than the companions' figures: props and the application icon.
#pragma once

#include "canvas.h"

#include <QString>

#include <utility>
#include <vector>

namespace artgen {

Canvas propsCanvas();  // 192 × 64 art pixels: fan, ice cream, mug
Canvas appIconCanvas();  // 64 × 64 art pixels

}  // namespace artgen

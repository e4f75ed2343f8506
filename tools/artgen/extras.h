// Pictures other than the companions' figures: props, the application icon and the
// interface symbols.
#pragma once

#include "canvas.h"

#include <QString>

#include <utility>
#include <vector>

namespace artgen {

Canvas propsCanvas();  // 192 × 64 art pixels: fan, ice cream, mug
Canvas appIconCanvas();  // 64 × 64 art pixels
std::vector<std::pair<QString, Canvas>> symbolCanvases();  // 16 × 16 art pixels each

}  // namespace artgen

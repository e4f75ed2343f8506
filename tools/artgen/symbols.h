// The interface symbols: one 16 × 16 mask per symbol, drawn pixel by pixel so that each
// stays crisp at 16 pixels and is scaled by whole numbers only. The program tints them.
#pragma once

#include "canvas.h"

#include <QString>

#include <utility>
#include <vector>

namespace artgen {

// (file stem, picture) pairs; each picture is 16 × 16 art pixels in one colour on transparency.
std::vector<std::pair<QString, Canvas>> symbolCanvases();

}  // namespace artgen

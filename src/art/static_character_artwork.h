// Composes the 256 × 512 still picture of a companion from a sprite sheet: the cell of a pose
// (or a premium figure's rectangle, sampled by nearest pixel) scaled into the layout space and
// copied, not blended, into a transparent picture.
#pragma once

#include "art/premium_character_art.h"

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace pellwick {

namespace StaticCharacterArtwork {
inline constexpr int width = 256;
inline constexpr int height = 512;

// The picture (premultiplied RGBA8888), or a null picture when the cut misses the sheet or
// the sheet is null. Without a layout the sheet is read as four equal columns.
QImage render(const QImage& sheet, int pose, const std::optional<SpritePoseLayout>& layout);

// Picture pixels per art pixel of a companion's still picture in a pose: every companion's
// picture is drawn on a grid of 4 × 4 picture pixels from its top-left corner.
double artPixel(MuseCharacter character, int pose);
inline constexpr int artGrid = 4;

// Whole part of a finite value inside the int range, toward zero; `fallback` otherwise.
int truncated(double value, int fallback = 0);
// The part of `rect` (rounded outwards to whole pixels) inside the picture; empty when it misses.
QRect clippedCut(const QImage& image, const QRectF& rect);

// The head square cut from a picture for her portrait and the tray icon: this many pixels a
// side, centred across on the head point and reaching `headSquareReach` pixels above it.
inline constexpr int headSquareSide = 85;
inline constexpr double headSquareReach = 41;
// Picture pixels per unit of the layout space (twice the picture's resolution) in which head
// points are given.
inline constexpr double pixelsPerLayoutUnit = 0.5;
// The head square for a head point of the layout space, in the picture's pixels, unclipped.
QRectF headSquare(QPointF headPoint);
}  // namespace StaticCharacterArtwork

}  // namespace pellwick

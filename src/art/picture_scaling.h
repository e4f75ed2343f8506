// Scaling a companion's picture to the pixels it is shown at. Pixel art whose art pixels land
// on whole screen pixels keeps nearest sampling, so every screen pixel is a pixel of the art;
// any other size is sampled by area: each screen pixel is the average of the picture it
// covers, so a large picture shown small keeps its thin outlines and turns its dither into an
// even tone instead of dropping most of its pixels. Callers scale once and keep the result.
#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace pellwick::PictureScaling {

enum class Sampling { nearest, area };

// `source` scaled to `size` (premultiplied ARGB32, device pixel ratio 1). Null when `source`
// is null or `size` is empty.
QImage scaled(const QImage& source, QSize size, Sampling sampling);

// Whether a picture drawn in art pixels of `artPixel` picture pixels (a whole number: the art
// lies on the picture's grid), scaled by `scale`, gives each art pixel a whole number (at
// least one) of screen pixels.
bool landsOnWholePixels(double scale, double artPixel);

// Nearest when the art lands on whole pixels at `scale`, area sampling otherwise.
Sampling samplingFor(double scale, double artPixel);

// Where a picture of `pictureSize` shown at exactly `scale` (points per picture pixel) stands
// when centred in `area`: pictureSize × scale, its corner on a whole device pixel of a screen
// of `devicePixelRatio`. Empty for a scale or size that is not positive and finite.
QRectF centred(QSizeF area, QSizeF pictureSize, double scale, double devicePixelRatio = 1);

// `rect` grown outwards to the lines of a grid of `grid` pixels that starts at (0, 0).
QRect alignedToGrid(const QRect& rect, int grid);

// The side of the largest square blocks, from the top-left corner, that each hold a single
// colour throughout the picture (a power of two up to `largest`): the art pixel of pixel art
// drawn enlarged. 1 for a picture drawn pixel by pixel, or for a null one.
int artGrid(const QImage& picture, int largest);

}  // namespace pellwick::PictureScaling

// Scaled drawing and format conversion of the companion's pictures on the calling thread.
// Qt hands a large draw or conversion to its global thread pool, whose threads wake (or
// start, and end half a minute later) each time and cost more than the work itself; these
// do the same work in pieces below Qt's threshold, with the same pixels.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>

namespace pellwick {

// Draws `image` into `target` with smooth sampling, as one `drawImage` would. The painter's
// state is left as it was.
void drawImageSmoothly(QPainter& painter, const QRectF& target, const QImage& image);

// `image.convertToFormat(format)`.
QImage convertedUnpooled(const QImage& image, QImage::Format format);

// The most device rows one draw covers, and the most pixels one conversion does.
inline constexpr int smoothDrawBandRows = 64;
inline constexpr qsizetype conversionBandPixels = 65536;

}  // namespace pellwick

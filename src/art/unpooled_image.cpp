// Scaled drawing and format conversion of the companion's pictures on the calling thread (never
// Qt's thread pool), for the art folder's views and stores.
#include "art/unpooled_image.h"

#include <QColorSpace>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellwick {

void drawImageSmoothly(QPainter& painter, const QRectF& target, const QImage& image)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform toDevice = painter.deviceTransform();
    const QRectF area = toDevice.mapRect(target);
    // One draw below the pool's threshold, under a rotation or shear (never drawn here), and
    // for rows a million or more away (or not a number), which are not counted.
    const bool countable = std::abs(area.top()) < 1e6 && std::abs(area.bottom()) < 1e6;
    if (toDevice.type() > QTransform::TxScale || !toDevice.isInvertible() || !countable ||
        !(area.height() > smoothDrawBandRows)) {
        painter.drawImage(target, image);
        painter.restore();
        return;
    }
    // Bands of whole device rows, so each clip is a plain rectangle of the device.
    const QTransform toLogical = toDevice.inverted();
    const double left = std::floor(area.left()) - 1;
    const double width = std::ceil(area.right()) + 1 - left;
    const auto first = static_cast<int>(std::floor(area.top()));
    const auto end = static_cast<int>(std::ceil(area.bottom()));
    for (int top = first; top < end; top += smoothDrawBandRows) {
        painter.save();
        painter.setClipRect(toLogical.mapRect(QRectF(left, top, width, smoothDrawBandRows)), Qt::IntersectClip);
        painter.drawImage(target, image);
        painter.restore();
    }
    painter.restore();
}

QImage convertedUnpooled(const QImage& image, QImage::Format format)
{
    const qsizetype pixels = qsizetype(image.width()) * image.height();
    if (image.isNull() || image.format() == format || pixels < 2 * conversionBandPixels)
        return image.convertToFormat(format);
    QImage out(image.size(), format);
    if (out.isNull())
        return QImage();
    const int rows = std::max(1, static_cast<int>(conversionBandPixels / image.width()));
    for (int top = 0; top < image.height(); top += rows) {
        const int height = std::min(rows, image.height() - top);
        const QImage band = image.copy(0, top, image.width(), height).convertToFormat(format);
        if (band.isNull() || band.format() != format || band.bytesPerLine() > out.bytesPerLine())
            return QImage();
        for (int y = 0; y < height; ++y)
            std::memcpy(out.scanLine(top + y), band.constScanLine(y), static_cast<size_t>(band.bytesPerLine()));
    }
    out.setColorSpace(image.colorSpace());
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    return out;
}

}  // namespace pellwick

// The still picture of a companion composed from a sprite sheet cell, for the artwork store.
#include "art/static_character_artwork.h"

#include "art/unpooled_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace pellwick::StaticCharacterArtwork {

int truncated(double value, int fallback)
{
    if (!std::isfinite(value))
        return fallback;
    const double t = std::trunc(value);
    if (t < static_cast<double>(std::numeric_limits<int>::min()) ||
        t > static_cast<double>(std::numeric_limits<int>::max()))
        return fallback;
    return static_cast<int>(t);
}

double artPixel(MuseCharacter character, int pose)
{
    if (!MuseCharacters::isPremium(character))
        return 4;
    const double scale = PremiumCharacterArt::info(character, pose).layout.scale();
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

QRect clippedCut(const QImage& image, const QRectF& rect)
{
    if (image.isNull() || !rect.isValid() || !std::isfinite(rect.x()) || !std::isfinite(rect.y()) ||
        !std::isfinite(rect.width()) || !std::isfinite(rect.height()))
        return QRect();
    // Clip in floating point first so that huge rectangles never overflow the integer rectangle.
    const QRectF inside = rect.intersected(QRectF(0, 0, image.width(), image.height()));
    if (inside.isEmpty())
        return QRect();
    const int left = static_cast<int>(std::floor(inside.left()));
    const int top = static_cast<int>(std::floor(inside.top()));
    const int right = static_cast<int>(std::ceil(inside.left() + inside.width()));
    const int bottom = static_cast<int>(std::ceil(inside.top() + inside.height()));
    return QRect(left, top, right - left, bottom - top).intersected(image.rect());
}

QImage render(const QImage& sheet, int pose, const std::optional<SpritePoseLayout>& layout)
{
    if (sheet.isNull())
        return QImage();
    QRectF source;
    if (layout) {
        source = layout->sourceRect;
    } else {
        const int cw = sheet.width() / 4;
        source = QRectF(static_cast<double>(pose) * cw, 0, cw, sheet.height());
    }
    const QRect cutRect = clippedCut(sheet, source);
    if (cutRect.isEmpty())
        return QImage();
    const QImage cut = sheet.copy(cutRect);

    const QRectF destination = layout ? layout->destination() : QRectF(0, 0, 512, 1024);
    // Far larger than the picture is never useful; cap so the scaled bitmap stays small.
    const int tw = std::clamp(truncated(destination.width() * 0.5, 1), 1, 4 * width);
    const int th = std::clamp(truncated(destination.height() * 0.5, 1), 1, 4 * height);
    // Scale a premultiplied copy: a palette picture (how a PNG with few colours decodes) scaled
    // directly is re-quantised to a fixed palette when it shrinks below one half.
    const QImage scaled = convertedUnpooled(cut, QImage::Format_RGBA8888_Premultiplied)
                              .scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (scaled.isNull() || scaled.width() != tw || scaled.height() != th)
        return QImage();

    QImage out(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (out.isNull())
        return QImage();
    out.fill(Qt::transparent);
    const int ox = truncated(destination.left() * 0.5);
    const int oy = truncated(destination.top() * 0.5);
    const bool exclusions = layout && !layout->exclusions.empty();
    for (int r = 0; r < th; ++r) {
        const int y = r + oy;
        if (y < 0 || y >= height)
            continue;
        const uchar* from = scaled.constScanLine(r);
        uchar* to = out.scanLine(y);
        const double py = source.top() + source.height() * r / th;
        for (int c = 0; c < tw; ++c) {
            const int x = c + ox;
            if (x < 0 || x >= width)
                continue;
            if (exclusions) {
                const double px = source.left() + source.width() * c / tw;
                if (layout->excludes(px, py))
                    continue;
            }
            std::memcpy(to + static_cast<size_t>(x) * 4, from + static_cast<size_t>(c) * 4, 4);
        }
    }
    return out;
}

QRectF headSquare(QPointF headPoint)
{
    const QPointF centre = headPoint * pixelsPerLayoutUnit;
    return QRectF(centre.x() - headSquareSide / 2.0, centre.y() - headSquareReach, headSquareSide, headSquareSide);
}

}  // namespace pellwick::StaticCharacterArtwork

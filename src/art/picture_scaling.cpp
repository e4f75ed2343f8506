#include "art/picture_scaling.h"

#include "art/unpooled_image.h"
#include "core/whole_number.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pellwick::PictureScaling {

namespace {

// For each output pixel along one axis: the source pixels it covers and how much of each.
struct Span {
    int first = 0;
    std::vector<double> weights;  // sum to 1
};

std::vector<Span> spans(int from, int to)
{
    std::vector<Span> out(static_cast<size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double begin = i * step;
        const double end = (i + 1) * step;
        Span& span = out[static_cast<size_t>(i)];
        span.first = std::clamp(static_cast<int>(std::floor(begin)), 0, from - 1);
        const int last = std::clamp(static_cast<int>(std::ceil(end)) - 1, span.first, from - 1);
        for (int s = span.first; s <= last; ++s) {
            const double cover = std::min(end, s + 1.0) - std::max(begin, static_cast<double>(s));
            span.weights.push_back(std::max(0.0, cover) / step);
        }
    }
    return out;
}

uchar channel(double value)
{
    return static_cast<uchar>(std::clamp(std::lround(value), 0L, 255L));
}

QImage areaScaled(const QImage& source, QSize size)
{
    const int sw = source.width();
    const int sh = source.height();
    const int w = size.width();
    const int h = size.height();
    const std::vector<Span> across = spans(sw, w);
    const std::vector<Span> down = spans(sh, h);
    // Columns first, into a band of doubles (premultiplied, so that transparent pixels add no colour).
    std::vector<double> columns(static_cast<size_t>(w) * sh * 4, 0.0);
    for (int y = 0; y < sh; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        double* row = columns.data() + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            const Span& span = across[static_cast<size_t>(x)];
            double a = 0, r = 0, g = 0, b = 0;
            for (size_t k = 0; k < span.weights.size(); ++k) {
                const QRgb p = line[span.first + static_cast<int>(k)];
                const double wt = span.weights[k];
                a += qAlpha(p) * wt;
                r += qRed(p) * wt;
                g += qGreen(p) * wt;
                b += qBlue(p) * wt;
            }
            double* out = row + static_cast<size_t>(x) * 4;
            out[0] = a;
            out[1] = r;
            out[2] = g;
            out[3] = b;
        }
    }
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return QImage();
    for (int y = 0; y < h; ++y) {
        const Span& span = down[static_cast<size_t>(y)];
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double a = 0, r = 0, g = 0, b = 0;
            for (size_t k = 0; k < span.weights.size(); ++k) {
                const double* p = columns.data() + (static_cast<size_t>(span.first) + k) * w * 4 + static_cast<size_t>(x) * 4;
                const double wt = span.weights[k];
                a += p[0] * wt;
                r += p[1] * wt;
                g += p[2] * wt;
                b += p[3] * wt;
            }
            const uchar alpha = channel(a);
            // Premultiplied: no channel above its alpha.
            line[x] = qRgba(std::min(channel(r), alpha), std::min(channel(g), alpha), std::min(channel(b), alpha), alpha);
        }
    }
    return out;
}

QImage nearestScaled(const QImage& source, QSize size)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return QImage();
    const int sw = source.width();
    const int sh = source.height();
    std::vector<int> columns(static_cast<size_t>(size.width()));
    for (int x = 0; x < size.width(); ++x)
        columns[static_cast<size_t>(x)] =
            std::clamp(static_cast<int>(std::floor((x + 0.5) * sw / size.width())), 0, sw - 1);
    for (int y = 0; y < size.height(); ++y) {
        const int sy = std::clamp(static_cast<int>(std::floor((y + 0.5) * sh / size.height())), 0, sh - 1);
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            to[x] = from[columns[static_cast<size_t>(x)]];
    }
    return out;
}

}  // namespace

QImage scaled(const QImage& source, QSize size, Sampling sampling)
{
    if (source.isNull() || size.isEmpty())
        return QImage();
    QImage premultiplied = convertedUnpooled(source, QImage::Format_ARGB32_Premultiplied);
    if (premultiplied.isNull())
        return QImage();
    premultiplied.setDevicePixelRatio(1);
    if (size == premultiplied.size())
        return premultiplied;
    return sampling == Sampling::nearest ? nearestScaled(premultiplied, size) : areaScaled(premultiplied, size);
}

bool landsOnWholePixels(double scale, double artPixel)
{
    if (!std::isfinite(scale) || !std::isfinite(artPixel) || !(scale > 0) || !(artPixel > 0))
        return false;
    // The art's grid must lie on the picture's (a premium figure placed at a fractional scale
    // does not), and each art pixel must become whole screen pixels.
    const auto whole = [](double v) { return v >= 1 - 1e-6 && std::abs(v - std::round(v)) < 1e-6; };
    return whole(artPixel) && whole(scale * artPixel);
}

Sampling samplingFor(double scale, double artPixel)
{
    return landsOnWholePixels(scale, artPixel) ? Sampling::nearest : Sampling::area;
}

QRectF centred(QSizeF area, QSizeF pictureSize, double scale, double devicePixelRatio)
{
    const double ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
    if (!std::isfinite(scale) || !(scale > 0) || pictureSize.isEmpty() || !std::isfinite(area.width()) ||
        !std::isfinite(area.height()))
        return QRectF();
    const QSizeF size = pictureSize * scale;
    const auto corner = [ratio](double free, double extent) {
        return WholeNumber::coordinate((free - extent) / 2 * ratio) / ratio;
    };
    return QRectF(corner(area.width(), size.width()), corner(area.height(), size.height()), size.width(), size.height());
}

QRect alignedToGrid(const QRect& rect, int grid)
{
    if (grid <= 1 || rect.isEmpty())
        return rect;
    const auto down = [grid](int v) { return v >= 0 ? v / grid * grid : -((-v + grid - 1) / grid * grid); };
    const int left = down(rect.left());
    const int top = down(rect.top());
    const int right = -down(-(rect.left() + rect.width()));
    const int bottom = -down(-(rect.top() + rect.height()));
    return QRect(left, top, right - left, bottom - top);
}

int artGrid(const QImage& picture, int largest)
{
    if (picture.isNull())
        return 1;
    const QImage image = convertedUnpooled(picture, QImage::Format_ARGB32_Premultiplied);
    int grid = 1;
    while (grid * 2 <= largest)
        grid *= 2;
    for (; grid > 1; grid /= 2) {
        bool blocks = true;
        for (int y = 0; blocks && y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            const auto* first = reinterpret_cast<const QRgb*>(image.constScanLine(y / grid * grid));
            for (int x = 0; x < image.width(); ++x) {
                if (line[x] != first[x / grid * grid]) {
                    blocks = false;
                    break;
                }
            }
        }
        if (blocks)
            return grid;
    }
    return 1;
}

}  // namespace pellwick::PictureScaling

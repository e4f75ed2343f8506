// Scaling a companion's picture: a large figure shrunk by averaging keeps a closed outline and
// an even fill where keeping every n-th pixel breaks the outline and turns dither into specks;
// pixel art scaled to whole screen pixels per art pixel keeps exactly the art's pixels.
#include "art/picture_scaling.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pellwick {
namespace {

using PictureScaling::Sampling;

constexpr QRgb outline = qRgba(20, 16, 40, 255);
constexpr QRgb light = qRgba(232, 200, 210, 255);
constexpr QRgb shade = qRgba(176, 120, 150, 255);

// A figure like the premium ones: an upright oval about 1,000 pixels tall, drawn in square
// blocks of `block` pixels, with a one-block dark outline, inside a checker dither of two
// tones or (not `dithered`) the lighter tone alone.
QImage premiumLikeFigure(int block, bool dithered)
{
    const int w = 420;
    const int h = 1000;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    const double rx = w / 2.0 - 10;
    const double ry = h / 2.0 - 10;
    auto inside = [&](double x, double y, double shrink) {
        const double dx = (x - cx) / (rx - shrink);
        const double dy = (y - cy) / (ry - shrink);
        return dx * dx + dy * dy <= 1;
    };
    for (int by = 0; by < h / block; ++by) {
        for (int bx = 0; bx < w / block; ++bx) {
            const double x = (bx + 0.5) * block;
            const double y = (by + 0.5) * block;
            if (!inside(x, y, 0))
                continue;
            const QRgb colour = !inside(x, y, block) ? outline : dithered && (bx + by) % 2 ? shade : light;
            for (int py = 0; py < block; ++py)
                for (int px = 0; px < block; ++px)
                    image.setPixel(bx * block + px, by * block + py, colour);
        }
    }
    return image;
}

double luma(QRgb premultiplied)
{
    const QRgb p = qUnpremultiply(premultiplied);
    return 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
}

double ditherLuma()
{
    return (luma(light) + luma(shade)) / 2;
}

// Rays from the centre whose last pixels inside the figure are darker than its fill: a
// continuous outline is met by every one, a broken one leaves gaps.
double raysMeetingOutline(const QImage& image)
{
    const double dark = luma(light) - 0.15 * (luma(light) - luma(outline));
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    int met = 0;
    constexpr int rays = 360;
    for (int i = 0; i < rays; ++i) {
        const double a = 2 * M_PI * i / rays;
        std::vector<QPoint> inside;  // the pixels the ray passes while in the figure
        for (double r = 0;; r += 0.25) {
            const QPoint p(static_cast<int>(std::floor(centre.x() + r * std::cos(a))),
                           static_cast<int>(std::floor(centre.y() + r * std::sin(a))));
            if (!image.rect().contains(p))
                break;
            if (qAlpha(image.pixel(p)) >= 16 && (inside.empty() || inside.back() != p))
                inside.push_back(p);
        }
        bool seen = false;
        for (size_t k = inside.size() >= 2 ? inside.size() - 2 : 0; k < inside.size(); ++k)
            seen = seen || luma(image.pixel(inside[k])) < dark;
        met += seen;
    }
    return static_cast<double>(met) / rays;
}

// Of the pixels well inside the figure, the share that stands out from the fill's even
// tone: the dither's specks.
double speckled(const QImage& image)
{
    int inside = 0;
    int off = 0;
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double dx = (x + 0.5 - centre.x()) / (image.width() / 2.0);
            const double dy = (y + 0.5 - centre.y()) / (image.height() / 2.0);
            if (dx * dx + dy * dy > 0.5)
                continue;
            ++inside;
            off += std::abs(luma(image.pixel(x, y)) - ditherLuma()) > 12;
        }
    return inside ? static_cast<double>(off) / inside : 0;
}

TEST(PictureScaling, ShrunkLargeFigureKeepsItsOutlineAndAnEvenFill)
{
    // The sizes a premium figure is shown at on the desktop (scales 0.7 and 1) and in the
    // companions page's card.
    struct Case {
        int block;
        QSize size;
    };
    for (const Case& c : {Case{3, {44, 104}}, Case{4, {45, 107}}, Case{3, {62, 148}}}) {
        SCOPED_TRACE(testing::Message() << "block " << c.block << ", " << c.size.width() << " x " << c.size.height());
        const QImage figure = premiumLikeFigure(c.block, false);
        const QImage averaged = PictureScaling::scaled(figure, c.size, Sampling::area);
        const QImage kept = PictureScaling::scaled(figure, c.size, Sampling::nearest);
        ASSERT_EQ(averaged.size(), c.size);
        ASSERT_EQ(kept.size(), c.size);
        const QImage dither = premiumLikeFigure(c.block, true);
        const QImage ditherAveraged = PictureScaling::scaled(dither, c.size, Sampling::area);
        const QImage ditherKept = PictureScaling::scaled(dither, c.size, Sampling::nearest);

        EXPECT_GE(raysMeetingOutline(averaged), 0.97);
        EXPECT_EQ(speckled(ditherAveraged), 0.0);

        // The fixture shows the fault: keeping every n-th pixel loses much of the outline
        // and leaves the dither as specks.
        EXPECT_LT(raysMeetingOutline(kept), 0.8);
        EXPECT_GT(speckled(ditherKept), 0.5);
    }
}

TEST(PictureScaling, AveragesCoverageAndKeepsTransparencyClean)
{
    // Half of each 2 × 2 square opaque red: half-transparent red, premultiplied, no dark fringe.
    QImage half(4, 4, QImage::Format_ARGB32_Premultiplied);
    half.fill(Qt::transparent);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; x += 2)
            half.setPixel(x, y, qRgba(255, 0, 0, 255));
    const QImage out = PictureScaling::scaled(half, QSize(2, 2), Sampling::area);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(out.pixel(x, y), qRgba(128, 0, 0, 128)) << x << "," << y;

    EXPECT_TRUE(PictureScaling::scaled(QImage(), QSize(4, 4), Sampling::area).isNull());
    EXPECT_TRUE(PictureScaling::scaled(half, QSize(0, 4), Sampling::nearest).isNull());
}

// Pixel art of `columns` × `rows` art pixels, each `artPixel` picture pixels square, in
// colours (some half transparent) that differ from every neighbour.
QImage pixelArt(int columns, int rows, int artPixel)
{
    QImage image(columns * artPixel, rows * artPixel, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int ax = x / artPixel;
            const int ay = y / artPixel;
            const int alpha = (ax * 5 + ay * 3) % 7 == 0 ? 0 : (ax + ay) % 3 == 0 ? 128 : 255;
            image.setPixel(x, y, qPremultiply(qRgba((ax * 53) % 256, (ay * 29) % 256, ((ax ^ ay) * 17) % 256, alpha)));
        }
    return image;
}

TEST(PictureScaling, WholePixelsPerArtPixelStayCrisp)
{
    const int artPixel = 4;
    const QImage art = pixelArt(64, 128, artPixel);
    for (const int perArtPixel : {1, 2, 3, 4, 5, 8}) {
        SCOPED_TRACE(perArtPixel);
        const double scale = static_cast<double>(perArtPixel) / artPixel;
        ASSERT_TRUE(PictureScaling::landsOnWholePixels(scale, artPixel));
        ASSERT_EQ(PictureScaling::samplingFor(scale, artPixel), Sampling::nearest);
        const QSize size(64 * perArtPixel, 128 * perArtPixel);
        const QImage out = PictureScaling::scaled(art, size, PictureScaling::samplingFor(scale, artPixel));
        ASSERT_EQ(out.size(), size);
        int wrong = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                wrong += out.pixel(x, y) != art.pixel(x / perArtPixel * artPixel, y / perArtPixel * artPixel);
        EXPECT_EQ(wrong, 0) << "every screen pixel is the colour of the art pixel it lies in";
    }
    // Between whole numbers, and for what is no number, the picture is averaged.
    for (const double scale : {0.3, 0.289, 1.1, 0.0, -0.5, std::nan(""), HUGE_VAL})
        EXPECT_EQ(PictureScaling::samplingFor(scale, artPixel), Sampling::area) << scale;
    EXPECT_EQ(PictureScaling::samplingFor(0.5, 0), Sampling::area);
    // Art placed at a fractional scale (a premium figure) never lies on the screen's grid.
    EXPECT_EQ(PictureScaling::samplingFor(1 / 1.7, 1.7), Sampling::area);
    EXPECT_EQ(PictureScaling::samplingFor(1.0, 1.0), Sampling::nearest);
}

TEST(PictureScaling, AveragingArtSquaresOfTheDivisorKeepsTheArtsPixels)
{
    // The tray's whole-divisor shrink: art drawn in squares of the divisor comes out as the
    // art itself, averaged or not.
    const QImage art = pixelArt(18, 18, 3);
    const QImage out = PictureScaling::scaled(art, QSize(18, 18), Sampling::area);
    int wrong = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
            wrong += out.pixel(x, y) != art.pixel(x * 3, y * 3);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace pellwick

// Smooth drawing in bands: the same pixels as one draw, and never through Qt's thread pool.
#include "art/unpooled_image.h"

#include "art_test_support.h"

#include <QColorSpace>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>

namespace pellwick {
namespace {

// A picture whose every pixel differs from its neighbours, so any change of sampling shows.
QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int alpha = (x * 7 + y * 3) % 2 ? 255 : 96 + (x * y) % 160;
            image.setPixel(x, y, qPremultiply(qRgba((x * 37) % 256, (y * 11) % 256, (x ^ y) % 256, alpha)));
        }
    }
    return image;
}

struct Scene {
    const char* name;
    QSize device;
    QRectF target;
    std::function<void(QPainter&)> prepare;  // the painter's state before the draw
};

QImage drawn(const Scene& scene, const QImage& picture, bool banded)
{
    QImage out(scene.device, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    if (scene.prepare)
        scene.prepare(painter);
    if (banded) {
        drawImageSmoothly(painter, scene.target, picture);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(scene.target, picture);
    }
    return out;
}

const std::vector<Scene>& scenes()
{
    static const std::vector<Scene> all{
        {"shrunk to fractional edges", {140, 420}, QRectF(0.5, 3.25, 100.5, 300.7), {}},
        {"enlarged past the device's edges", {120, 300}, QRectF(-20.25, -35.5, 170, 410), {}},
        {"mirrored", {128, 256}, QRectF(0, 0, 128, 256),
         [](QPainter& p) {
             p.translate(128, 0);
             p.scale(-1, 1);
         }},
        {"on a painter scaled twice", {200, 500}, QRectF(3, 5.5, 90, 230), [](QPainter& p) { p.scale(2, 2); }},
        {"inside a clip of the caller's", {128, 300}, QRectF(0, 0, 128, 300),
         [](QPainter& p) { p.setClipRect(QRect(10, 70, 60, 150)); }},
        {"at half opacity", {128, 200}, QRectF(4, 4, 120, 190), [](QPainter& p) { p.setOpacity(0.5); }},
        {"shorter than a band", {100, 60}, QRectF(0, 0, 100, 60), {}},
    };
    return all;
}

// Pictures as the art arrives: a palette picture (how a PNG of few colours decodes), one
// with straight alpha, and sizes at, around and well past a conversion band.
std::vector<QImage> conversionInputs()
{
    QImage palette(517, 600, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 200; ++i)
        colours.push_back(qRgba(i, 255 - i, (i * 5) % 256, i % 3 ? 255 : i));
    palette.setColorTable(colours);
    for (int y = 0; y < palette.height(); ++y) {
        for (int x = 0; x < palette.width(); ++x)
            palette.setPixel(x, y, static_cast<uint>((x * 3 + y) % 200));
    }
    palette.setColorSpace(QColorSpace::SRgb);
    return {palette, pattern(97, 211).convertToFormat(QImage::Format_ARGB32), pattern(512, 256), pattern(1, 140000),
            pattern(140000, 1), pattern(256, 255)};
}

TEST(UnpooledImage, ConversionGivesThePixelsOfQts)
{
    for (const QImage& input : conversionInputs()) {
        for (const QImage::Format format : {QImage::Format_RGBA8888_Premultiplied, QImage::Format_ARGB32_Premultiplied}) {
            const QImage expected = input.convertToFormat(format);
            const QImage converted = convertedUnpooled(input, format);
            EXPECT_EQ(converted, expected) << input.width() << "x" << input.height() << " format " << input.format();
            EXPECT_EQ(converted.colorSpace(), expected.colorSpace());
        }
    }
    EXPECT_TRUE(convertedUnpooled(QImage(), QImage::Format_RGBA8888_Premultiplied).isNull());
}

TEST(UnpooledImage, BandsGiveThePixelsOfOneDraw)
{
    testing::ensureWidgetsApplication();
    const QImage picture = pattern(97, 211);
    for (const Scene& scene : scenes()) {
        const QImage one = drawn(scene, picture, false);
        const QImage bands = drawn(scene, picture, true);
        int differing = 0;
        for (int y = 0; y < one.height(); ++y) {
            for (int x = 0; x < one.width(); ++x)
                differing += one.pixel(x, y) != bands.pixel(x, y);
        }
        EXPECT_EQ(differing, 0) << scene.name;
        EXPECT_NE(bands, QImage(scene.device, bands.format())) << scene.name << ": something was drawn";
    }
}

TEST(UnpooledImage, DrawsFarOffTheDeviceAsOneDraw)
{
    testing::ensureWidgetsApplication();
    QImage out(50, 50, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    for (const QRectF& target : {QRectF(0, 3e9, 50, 4e9), QRectF(0, -2e6, 50, 1e6)})
        drawImageSmoothly(painter, target, pattern(10, 10));
    EXPECT_EQ(out.pixel(25, 25), qRgba(0, 0, 0, 0)) << "nothing lands on the device";
    drawImageSmoothly(painter, QRectF(0, -5e12, 50, 1e13), pattern(10, 10));  // across it: no rows counted
}

TEST(UnpooledImage, DrawLeavesThePaintersStateAsItWas)
{
    testing::ensureWidgetsApplication();
    QImage out(100, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setClipRect(QRect(0, 0, 50, 250));
    painter.setOpacity(0.25);
    drawImageSmoothly(painter, QRectF(0, 0, 100, 300), pattern(40, 120));
    EXPECT_EQ(painter.clipBoundingRect(), QRectF(0, 0, 50, 250));
    EXPECT_EQ(painter.opacity(), 0.25);
    EXPECT_FALSE(painter.testRenderHint(QPainter::SmoothPixmapTransform));
}

TEST(UnpooledImage, LargeWorkNeverWaitsForQtsThreadPool)
{
    testing::ensureWidgetsApplication();
    // The pool's one thread is held by a task that lets go when told to or after a while.
    // A draw that handed rows to the pool could finish only after that task gave up.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore holding;
    QSemaphore letGo;
    bool gaveUp = false;
    pool->start([&] {
        holding.release();
        gaveUp = !letGo.tryAcquire(1, 10'000);
    });
    holding.acquire();
    const QImage picture = pattern(97, 211);
    for (const Scene& scene : scenes())
        drawn(scene, picture, true);
    for (const QImage& input : conversionInputs())
        convertedUnpooled(input, QImage::Format_RGBA8888_Premultiplied);
    letGo.release();
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    EXPECT_FALSE(gaveUp) << "a draw or a conversion waited for the pool";
}

}  // namespace
}  // namespace pellwick

#include "art/shower_water.h"

#include "art_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

const QSizeF canvas(256, 512);

void expectRect(const QRectF& r, double x, double y, double w, double h)
{
    EXPECT_NEAR(r.x(), x, 1e-9);
    EXPECT_NEAR(r.y(), y, 1e-9);
    EXPECT_NEAR(r.width(), w, 1e-9);
    EXPECT_NEAR(r.height(), h, 1e-9);
}

std::vector<int> indices(const std::vector<ShowerGeometry::Stream>& streams)
{
    std::vector<int> out;
    for (const auto& s : streams)
        out.push_back(s.index);
    return out;
}

QImage paint(double t, ShowerLayer layer, bool overhead = true)
{
    QImage image(256, 512, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    if (overhead)
        ShowerGeometry::paintOverhead(p, canvas, t, ShowerGeometry::defaultHead(), layer);
    else
        ShowerGeometry::paintHandheld(p, canvas, t, layer);
    return image;
}

}  // namespace

TEST(ShowerGeometry, WorkedNumbersOfTheDefaultHead)
{
    const QPointF h = ShowerGeometry::headPoint(canvas, ShowerGeometry::defaultHead());
    EXPECT_NEAR(h.x(), 120.32, 1e-9);
    EXPECT_NEAR(h.y(), 43.52, 1e-9);
    expectRect(ShowerGeometry::faceRect(canvas, ShowerGeometry::defaultHead()), 97.28, 39.424, 46.08, 8.192);
    expectRect(ShowerGeometry::neckRect(canvas, ShowerGeometry::defaultHead()), 115.968, 11.264, 8.704, 13.824);

    for (double t : {0.0, 1.3, 745000000.25}) {
        const auto inner = ShowerGeometry::overheadStreams(canvas, ShowerGeometry::defaultHead(), t, ShowerLayer::inFront);
        const auto middle = std::find_if(inner.begin(), inner.end(), [](const auto& s) { return s.index == 6; });
        ASSERT_NE(middle, inner.end());
        EXPECT_NEAR(middle->start.x(), 120.32, 1e-9);
        EXPECT_NEAR(middle->start.y(), 49.616, 1e-9);
        EXPECT_NEAR(middle->end.x(), 120.32 + 0.006 * 256 * std::sin(7.02 + 2.1 * t), 1e-6);
        EXPECT_NEAR(middle->end.y(), 117.76, 1e-9);
    }
}

TEST(ShowerGeometry, LayersDrawTheirOwnStreams)
{
    const auto behind = ShowerGeometry::overheadStreams(canvas, ShowerGeometry::defaultHead(), 2, ShowerLayer::behind);
    EXPECT_EQ(indices(behind), (std::vector<int>{0, 1, 2, 3, 9, 10, 11, 12}));
    for (const auto& s : behind) {
        EXPECT_TRUE(s.outer && s.hasDrop);
        EXPECT_DOUBLE_EQ(s.width, 2.0);
        EXPECT_NEAR(s.end.y(), 0.8 * 512, 1e-9);
    }
    const auto front = ShowerGeometry::overheadStreams(canvas, ShowerGeometry::defaultHead(), 2, ShowerLayer::inFront);
    EXPECT_EQ(indices(front), (std::vector<int>{4, 5, 6, 7, 8}));
    for (const auto& s : front) {
        EXPECT_FALSE(s.outer || s.hasDrop);
        EXPECT_DOUBLE_EQ(s.width, 1.6);
    }

    EXPECT_EQ(indices(ShowerGeometry::handheldStreams(canvas, 2, ShowerLayer::behind)),
              (std::vector<int>{0, 1, 2, 8, 9, 10}));
    const auto handFront = ShowerGeometry::handheldStreams(canvas, 2, ShowerLayer::inFront);
    EXPECT_EQ(indices(handFront), (std::vector<int>{3, 4, 5, 6, 7}));
    for (const auto& s : handFront)
        EXPECT_TRUE(s.hasDrop) << "every handheld stream has its drop";
}

TEST(ShowerGeometry, DropGrowsWhenItPassesAThirdOfItsWay)
{
    // Stream 0: c = 0, p = frac(0.46 t); pick times either side of p = 0.35.
    const auto drop = [](double t) {
        return ShowerGeometry::overheadStreams(canvas, ShowerGeometry::defaultHead(), t, ShowerLayer::behind)
            .front()
            .dropRadius;
    };
    EXPECT_DOUBLE_EQ(drop(0.349 / 0.46), 0.8);
    EXPECT_DOUBLE_EQ(drop(0.351 / 0.46), 1.1);
    EXPECT_DOUBLE_EQ(ShowerGeometry::frac(3.25), 0.25);
    EXPECT_DOUBLE_EQ(ShowerGeometry::frac(std::nan("")), 0.0);
}

TEST(ShowerGeometry, SameTimeSamePictureAndLayersDiffer)
{
    ensureWidgetsApplication();
    for (bool overhead : {true, false}) {
        const QImage a = paint(123.4, ShowerLayer::behind, overhead);
        EXPECT_EQ(a, paint(123.4, ShowerLayer::behind, overhead));
        EXPECT_NE(a, paint(123.9, ShowerLayer::behind, overhead));
        EXPECT_NE(a, paint(123.4, ShowerLayer::inFront, overhead));
    }
    // The overhead head is drawn only in front: its face sits at (120, 43).
    EXPECT_GT(qAlpha(paint(5, ShowerLayer::inFront).pixel(120, 43)), 200);
    EXPECT_LT(qAlpha(paint(5, ShowerLayer::behind).pixel(120, 43)), 100);
}

TEST(ShowerWaterView, TakesNoClicks)
{
    ensureWidgetsApplication();
    ShowerWaterView view(ShowerWaterView::Kind::overhead, ShowerLayer::inFront);
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
}

// Tests of the conversions between Qt's and the bottom-up coordinates and of her default
// placement, in worked examples.
#include "companion/design_geometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace pellwick;
namespace Placement = pellwick::FloatingPetPlacement;

namespace {

// A 1440 × 900 primary screen whose top 25 points are taken by a panel: bottom-up its
// visible area is (0, 0, 1440, 875).
const QRectF kScreen{0, 0, 1440, 900};

TEST(DesignSpaceTest, ConvertsPointsAndRectanglesBothWays)
{
    struct Case {
        QRectF primary;
        QRectF bottomUp;
        QRectF qt;
    };
    const Case cases[] = {
        {kScreen, {0, 0, 1440, 875}, {0, 25, 1440, 875}},
        {kScreen, {1000, 86, 180, 236}, {1000, 578, 180, 236}},
        {kScreen, {0, 0, 1, 1}, {0, 899, 1, 1}},
        // A primary screen that does not start at Qt's origin (a second screen on its left).
        {{1920, 180, 1440, 900}, {0, 0, 1440, 900}, {1920, 180, 1440, 900}},
        {{1920, 180, 1440, 900}, {-1920, 100, 200, 50}, {0, 930, 200, 50}},
    };
    for (const Case& c : cases) {
        const DesignSpace space{c.primary};
        EXPECT_EQ(space.toQt(c.bottomUp), c.qt) << c.bottomUp.x() << "," << c.bottomUp.y();
        EXPECT_EQ(space.toDesign(c.qt), c.bottomUp);
        EXPECT_EQ(space.toDesign(space.toQt(c.bottomUp.topLeft())), c.bottomUp.topLeft());
    }
    const DesignSpace space{kScreen};
    EXPECT_EQ(space.toQt(QPointF(10, 0)), QPointF(10, 900));
    EXPECT_EQ(space.toDesign(QPointF(10, 0)), QPointF(10, 900));
}

// The worked placement examples, written bottom-up as the rules state them and checked
// through the conversion against the Qt-side placement.
TEST(FloatingPetPlacementTest, WorkedExamplesInBothConventions)
{
    const DesignSpace space{kScreen};
    const QRectF visible = space.toQt(QRectF(0, 0, 1440, 875));
    const QSizeF scale1{180, 236};

    struct Case {
        const char* name;
        std::optional<QPointF> savedBottomUp;  // the saved corner, bottom-up
        QSizeF size;
        QPointF expectedOriginBottomUp;  // after placement and the immediate fit
    };
    const Case cases[] = {
        {"first launch: the default spot", std::nullopt, scale1, {1000, 86}},
        {"a saved corner on the screen", QPointF(700, 300), scale1, {520, 300}},
        {"15 beyond the right edge: accepted, then fitted 8 inside", QPointF(1455, 300), scale1, {1252, 300}},
        {"25 beyond the right edge: the default spot", QPointF(1465, 300), scale1, {1000, 86}},
        {"on a screen no longer connected", QPointF(3000, 300), scale1, {1000, 86}},
        {"just below the bottom, within the margin", QPointF(700, -19), scale1, {520, 8}},
        {"the grown left edge is included", QPointF(-20, 300), scale1, {8, 300}},
        {"the grown top edge is excluded", QPointF(700, 895), scale1, {1000, 86}},
        {"the grown bottom edge is included", QPointF(700, -20), scale1, {520, 8}},
        {"the grown right edge is excluded", QPointF(1460, 300), scale1, {1000, 86}},
    };
    for (const Case& c : cases) {
        std::optional<QPointF> anchor;
        if (c.savedBottomUp)
            anchor = space.toQt(*c.savedBottomUp);
        const QPointF origin = Placement::initialOrigin({visible}, anchor, c.size);
        const QRectF fitted = Placement::fit(QRectF(origin, c.size), c.size, visible);
        EXPECT_EQ(space.toDesign(fitted).topLeft(), c.expectedOriginBottomUp) << c.name;
    }
}

TEST(FloatingPetPlacementTest, NoScreenFallsBackToAFixedArea)
{
    // Bottom-up (0, 0, 1200, 800): the default origin is (1200 − 180 − 260, 86).
    const QPointF origin = Placement::initialOrigin({}, QPointF(500, 500), {180, 236});
    EXPECT_EQ(origin, QPointF(760, 800 - 86 - 236));
}

TEST(FloatingPetPlacementTest, SecondScreenAnchorIsUsedWhereItLies)
{
    const QRectF primary{0, 0, 1440, 900};
    const QRectF right{1440, 0, 1920, 1080};
    const QPointF origin = Placement::initialOrigin({primary, right}, QPointF(2000, 700), {180, 236});
    EXPECT_EQ(origin, QPointF(1820, 464));
}

// A scale change keeps the bottom-right corner and pushes the frame back inside.
TEST(FloatingPetPlacementTest, FitOnScaleChange)
{
    const DesignSpace space{kScreen};
    const QRectF visible = space.toQt(QRectF(0, 0, 1440, 875));
    struct Case {
        const char* name;
        QRectF frameBottomUp;
        QSizeF size;
        QRectF expectedBottomUp;
    };
    const Case cases[] = {
        {"grows left and up around the corner", {1000, 86, 180, 236}, {268, 384}, {912, 86, 268, 384}},
        {"shrinks towards the corner", {1000, 86, 268, 384}, {180, 192}, {1088, 86, 180, 192}},
        {"pushed down below the top", {1000, 500, 180, 236}, {268, 384}, {912, 483, 268, 384}},
        {"pushed right past the left", {-50, 86, 180, 236}, {268, 384}, {8, 86, 268, 384}},
        {"pushed left from the right", {1300, 86, 180, 236}, {180, 236}, {1252, 86, 180, 236}},
        {"pushed up from the bottom", {500, 2, 180, 236}, {180, 236}, {500, 8, 180, 236}},
    };
    for (const Case& c : cases) {
        const QRectF fitted = Placement::fit(space.toQt(c.frameBottomUp), c.size, visible);
        EXPECT_EQ(space.toDesign(fitted), c.expectedBottomUp) << c.name;
    }

    // A screen too short for the window: the bottom bound wins, the top goes past the area.
    const QRectF shortVisible = space.toQt(QRectF(0, 0, 1440, 300));
    const QRectF fitted = Placement::fit(space.toQt(QRectF(500, 100, 268, 384)), {268, 384}, shortVisible);
    EXPECT_EQ(space.toDesign(fitted).topLeft(), QPointF(500, 8));
    // Too narrow: the left bound wins.
    const QRectF narrow = space.toQt(QRectF(0, 0, 200, 875));
    EXPECT_EQ(space.toDesign(Placement::fit(space.toQt(QRectF(50, 86, 268, 384)), {268, 384}, narrow)).left(), 8);
}

TEST(FloatingPetPlacementTest, AnchorIsTheRightAndBottomEdge)
{
    EXPECT_EQ(Placement::anchor(QRectF(1000, 578, 180, 236)), QPointF(1180, 814));
    // Saving the corner and placing from it gives the same frame back.
    const QPointF origin = Placement::initialOrigin({QRectF(0, 25, 1440, 875)}, QPointF(1180, 814), {180, 236});
    EXPECT_EQ(origin, QPointF(1000, 578));
}

}  // namespace

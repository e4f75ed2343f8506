#include "art/character_animation.h"

#include "art_test_support.h"

#include <gtest/gtest.h>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

// Four 512 × 1024 columns; column 0 holds an opaque figure with colour that varies in every
// direction (so any warp shows), a half-transparent rim and transparency around it.
QImage texturedSheet()
{
    QImage sheet(2048, 1024, QImage::Format_RGBA8888_Premultiplied);
    sheet.fill(Qt::transparent);
    for (int y = 60; y < 1000; ++y) {
        uchar* line = sheet.scanLine(y);
        for (int x = 60; x < 460; ++x) {
            const bool rim = x < 70 || x >= 450 || y < 70;
            const int a = rim ? 120 : 255;
            const int r = (x * 7 + y * 3) % 256, g = (x * 3 + y * 5) % 256, b = (x * y) % 256;
            line[x * 4 + 0] = static_cast<uchar>(r * a / 255);
            line[x * 4 + 1] = static_cast<uchar>(g * a / 255);
            line[x * 4 + 2] = static_cast<uchar>(b * a / 255);
            line[x * 4 + 3] = static_cast<uchar>(a);
        }
    }
    return sheet;
}

QImage alphaOf(const QImage& image)
{
    QImage out(image.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.scanLine(y)[x] = image.constScanLine(y)[x * 4 + 3];
    return out;
}

}  // namespace

TEST(CharacterAnimation, FrameTiming)
{
    struct Case {
        double time;
        bool enabled, dark;
        int frame;
    };
    const Case cases[] = {
        {1.5, false, false, 0}, {1.5, true, false, 2},  {1.42, true, false, 1}, {1.6, true, false, 1},
        {1.68, true, false, 0}, {4.0, true, false, 3},  {5.79, true, false, 14}, {5.8, true, false, 0},
        {8.0, true, false, 0},  {9.5, true, false, 2},  {0.9, true, true, 2},    {-3, true, false, 0},
        {std::nan(""), true, false, 0}, {4.9, true, false, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharacterAnimation::frame(c.time, c.enabled, c.dark), c.frame) << c.time << (c.dark ? " dark" : "");
}

TEST(CharacterRig, TablesAndPremiumRig)
{
    const CharacterRig first = CharacterRig::make(false, 0);
    ASSERT_EQ(first.eyes.size(), 2u);
    EXPECT_EQ(first.eyes[1].x, 309);
    EXPECT_EQ(first.gestureShift, QPointF(4, 1));
    EXPECT_TRUE(CharacterRig::make(false, 2).eyes.empty());
    EXPECT_EQ(CharacterRig::make(false, 9).gesture, QPointF(393, 219)) << "any other pose uses the last row";
    EXPECT_EQ(CharacterRig::make(true, -1).eyes.size(), 2u);
    EXPECT_EQ(CharacterRig::make(true, 3).hair, QPointF(310, 366));
    EXPECT_EQ(CharacterRig::premium(MuseCharacter::midnight, 1).gestureRadius, QSizeF(90, 105));

    for (MuseCharacter c : {MuseCharacter::lavender, MuseCharacter::chestnut, MuseCharacter::rose})
        for (int pose = 0; pose < 4; ++pose) {
            const CharacterRig rig = CharacterRig::premium(c, pose);
            EXPECT_GE(rig.motionLimit, 600);
            EXPECT_LE(rig.motionLimit, 950);
            ASSERT_TRUE(rig.protectedFace.has_value());
            EXPECT_EQ(*rig.protectedFace, MuseCharacters::headCenter(c, pose));
            EXPECT_EQ(rig.fanMotion.has_value(), pose == 3);
            ASSERT_EQ(rig.eyes.size(), 2u);
            EXPECT_DOUBLE_EQ(rig.eyes[0].slope, rig.eyes[1].slope);
        }
    const CharacterRig fan = CharacterRig::premium(MuseCharacter::chestnut, 3);
    EXPECT_EQ(fan.gestureShift, QPointF(-25, 8));
    EXPECT_NEAR(fan.fanMotion->feather, 12 * 480.0 / 555, 1e-9);
    EXPECT_EQ(fan.fanMotion->polygon.size(), 13u);
}

TEST(FanMotion, Geometry)
{
    FanMotion square;
    square.polygon = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    square.pivot = QPointF(50, 100);
    square.feather = 10;
    square.radians = 0.5;
    EXPECT_TRUE(square.contains(QPointF(50, 50)));
    EXPECT_FALSE(square.contains(QPointF(150, 50)));
    EXPECT_NEAR(square.edgeDistance(QPointF(50, 40)), 40, 1e-9);
    EXPECT_NEAR(square.edgeDistance(QPointF(130, 50)), 30, 1e-9);

    EXPECT_EQ(square.sourcePoint(QPointF(50, 50), 0.0000005, 1), QPointF(50, 50)) << "no phase";
    EXPECT_EQ(square.sourcePoint(QPointF(150, 50), 1, 1), QPointF(150, 50)) << "outside";
    // A point near a corner whose rotation leaves the outline stays where it is.
    const QPointF corner(99, 1);
    EXPECT_EQ(square.sourcePoint(corner, -1, 1.3), corner);
    // Deep inside it turns about the pivot, by the full angle (m = 1).
    const QPointF moved = square.sourcePoint(QPointF(50, 50), 1, 1.3);
    EXPECT_NEAR(std::hypot(moved.x() - 50, moved.y() - 100), 50, 1e-9);
    EXPECT_NE(moved, QPointF(50, 50));
}

TEST(CharacterAnimation, FrameInvariants)
{
    const QImage sheet = texturedSheet();
    const std::vector<QImage> frames = CharacterAnimation::frames(sheet, false, 0);
    ASSERT_EQ(frames.size(), 15u);
    for (const QImage& f : frames) {
        EXPECT_EQ(f.size(), QSize(256, 512));
        EXPECT_EQ(f.bytesPerLine(), 1024);
    }
    EXPECT_EQ(frames[3], frames[0]) << "the gesture starts at rest";
    EXPECT_EQ(frames[14], frames[0]) << "and ends at rest";
    EXPECT_NE(frames[1], frames[0]) << "a blink";
    EXPECT_NE(frames[8], frames[0]) << "the gesture";

    const QImage alpha = alphaOf(frames[0]);
    const QPointF face = MuseCharacters::headCenter(MuseCharacter::blonde, 0);
    for (size_t n = 1; n < frames.size(); ++n) {
        EXPECT_EQ(alphaOf(frames[n]), alpha) << "alpha never changes, frame " << n;
        // The face box: 43 × 48 layout units around the face centre never moves with the
        // gesture (frames 3 to 14); only the blink frames close the eyes inside it.
        if (n >= 3) {
            for (int y = static_cast<int>((face.y() - 47) / 2); y <= static_cast<int>((face.y() + 47) / 2); ++y) {
                for (int x = static_cast<int>((face.x() - 42) / 2); x <= static_cast<int>((face.x() + 42) / 2); ++x) {
                    ASSERT_EQ(pixel(frames[n], x, y), pixel(frames[0], x, y))
                        << "protected face, frame " << n << " at " << x << "," << y;
                }
            }
        }
        // Rows below the motion limit never move.
        for (int x = 0; x < 256; x += 5)
            ASSERT_EQ(pixel(frames[n], x, 400), pixel(frames[0], x, 400));
    }

    // A rig without eyes does not blink.
    CharacterRig noEyes = CharacterRig::make(false, 0);
    noEyes.eyes.clear();
    const auto still = CharacterAnimation::frames(sheet, false, 0, noEyes);
    ASSERT_EQ(still.size(), 15u);
    EXPECT_EQ(still[1], still[0]);
    EXPECT_EQ(still[2], still[0]);

    // A protected face given by the rig holds in every frame, even under the gesture.
    CharacterRig guarded = CharacterRig::make(false, 0);
    guarded.protectedFace = guarded.gesture;
    const auto guardedFrames = CharacterAnimation::frames(sheet, false, 0, guarded, 1.8);
    for (size_t n = 3; n < guardedFrames.size(); ++n)
        for (int y = static_cast<int>((guarded.gesture.y() - 47) / 2); y <= static_cast<int>((guarded.gesture.y() + 47) / 2); ++y)
            for (int x = static_cast<int>((guarded.gesture.x() - 42) / 2); x <= static_cast<int>((guarded.gesture.x() + 42) / 2); ++x)
                ASSERT_EQ(pixel(guardedFrames[n], x, y), pixel(guardedFrames[0], x, y));

    // A rig whose gesture area has no size moves nothing it cannot place, and never fails.
    CharacterRig flat = CharacterRig::make(false, 0);
    flat.gestureRadius = QSizeF(0, 0);
    const auto flatFrames = CharacterAnimation::frames(sheet, false, 0, flat);
    ASSERT_EQ(flatFrames.size(), 15u);
    for (const QImage& f : flatFrames)
        EXPECT_EQ(alphaOf(f), alpha);

    EXPECT_TRUE(CharacterAnimation::frames(sheet, false, 0, std::nullopt, 1, SpritePoseLayout(QRectF(3000, 0, 10, 10))).empty());
    EXPECT_TRUE(CharacterAnimation::frames(QImage(), false, 0).empty());
}

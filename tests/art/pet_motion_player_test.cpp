/*
 * Runs the motion player on a fake clock and compares the published frames with the times at which
 * they are due. The fixture writes picture sheets into a temporary bundle, gives the player
 * callbacks that read the fixture's own fields, and records its signals with the scheduler's time.
 * For a motion to start, the sheet must be written and the conditions installed before play; after
 * that, time moves through advance or runAll. The plain tests cover tables, sheet cutting and
 * drawing geometry without a player.
 */
#include "art/pet_motion_player.h"

#include "art_test_support.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

// Eight cells; the red channel of cell i is 10 + 20 i.
QImage motionSheet(int width = 2816, int height = 560)
{
    QImage sheet(width, height, QImage::Format_RGBA8888_Premultiplied);
    QPainter p(&sheet);
    // Eight cells of 352 pixels fill the default width of 2816, and each fill takes the full
    // height, so no pixel of the sheet is left uninitialised, even at 561 rows.
    for (int i = 0; i < 8; ++i)
        p.fillRect(QRect(i * 352, 0, 352, height), QColor(10 + 20 * i, 0, 0));
    return sheet;
}

// Reverses the sheet's colour rule from the top-left pixel: red 110 gives (110 - 10) / 20 = 5. A
// null image gives -1, which the tests read as "frame cleared".
int frameIndex(const QImage& frame) { return frame.isNull() ? -1 : (pixel(frame, 0, 0)[0] - 10) / 20; }

class MotionPlayerTest : public ::testing::Test {
protected:
    // The callbacks read the fixture when they are called, so a test can change a field after the
    // player has been built.
    MotionPlayerTest()
        : player(scheduler, files.bundle(), [this](MuseCharacter) { return outfit; }, [] { return DressupLook(); },
                 [this] { ++poseClears; })
    {
        ensureWidgetsApplication();
        QObject::connect(&player, &PetMotionPlayer::frameChanged, [this](const QImage& f) {
            frames.push_back({scheduler.now(), frameIndex(f)});
        });
        // Records endings only; the signal that a motion has started carries a value and is
        // skipped.
        QObject::connect(&player, &PetMotionPlayer::currentChanged, [this](std::optional<PetMotion> m) {
            if (!m)
                currentCleared.push_back(scheduler.now());
        });
    }

    // Hands over the current value of the field at each query, so a test can change a condition in
    // the middle of a motion.
    void installOwner() { player.setConditions([this](PetMotion) { return conditions; }); }

    TempBundle files;
    FakeScheduler scheduler;
    PetOutfit outfit = PetOutfit::classic;
    int poseClears = 0;
    PetMotionConditions conditions;
    // Must stay below files, scheduler and outfit: members are built in declaration order, and the
    // player's constructor is given the first two.
    PetMotionPlayer player;
    std::vector<std::pair<double, int>> frames;  // time, frame index (−1: none)
    std::vector<double> currentCleared;
};

}  // namespace

TEST(PetMotion, TablesAndNames)
{
    EXPECT_DOUBLE_EQ(PetMotions::duration(PetMotion::wave), 1.4);
    EXPECT_DOUBLE_EQ(PetMotions::duration(PetMotion::stretch), 2.0);
    EXPECT_EQ(PetMotions::resource(PetMotion::wave, MuseCharacter::blonde), QStringLiteral("thermal-muse-motion-wave-v1"));
    // An outfit adds its own part to the name before the version; the default outfit adds nothing,
    // as the wave name shows.
    EXPECT_EQ(PetMotions::resource(PetMotion::stretch, MuseCharacter::blonde, PetOutfit::lace),
              QStringLiteral("thermal-muse-motion-stretch-lace-v1"));
    EXPECT_EQ(PetMotions::resource(PetMotion::wave, MuseCharacter::midnight), std::nullopt);
    EXPECT_EQ(PetMotions::fromRawValue(QStringLiteral("Wave")), std::nullopt);

    PetMotionConditions c;
    EXPECT_TRUE(c.canPlay());
    // Each pass starts from fresh conditions, which allow playing, and flips a single flag, so
    // every one of the six is shown to block alone.
    for (bool PetMotionConditions::*flag : {&PetMotionConditions::hasArtwork, &PetMotionConditions::isCool,
                                            &PetMotionConditions::petVisible}) {
        PetMotionConditions off;
        off.*flag = false;
        EXPECT_FALSE(off.canPlay());
    }
    for (bool PetMotionConditions::*flag : {&PetMotionConditions::reduceMotion, &PetMotionConditions::lowPower,
                                            &PetMotionConditions::walking}) {
        PetMotionConditions on;
        on.*flag = true;
        EXPECT_FALSE(on.canPlay());
    }
}

TEST(PetMotion, LoadFramesAllOrNone)
{
    TempBundle files;
    ASSERT_TRUE(files.write(QStringLiteral("ok"), motionSheet()));
    // One row too many: the sheet must be refused whole, not cropped to 560 rows.
    ASSERT_TRUE(files.write(QStringLiteral("tall"), motionSheet(2816, 561)));
    const auto frames = PetMotionLayout::loadFrames(QStringLiteral("ok"), files.bundle());
    ASSERT_EQ(frames.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(frames[static_cast<size_t>(i)].size(), QSize(352, 560));
        EXPECT_EQ(frameIndex(frames[static_cast<size_t>(i)]), i);
    }
    EXPECT_TRUE(PetMotionLayout::loadFrames(QStringLiteral("tall"), files.bundle()).empty());
    EXPECT_TRUE(PetMotionLayout::loadFrames(QStringLiteral("missing"), files.bundle()).empty());
}

TEST_F(MotionPlayerTest, WaveTiming)
{
    ASSERT_TRUE(files.write(QStringLiteral("thermal-muse-motion-wave-v1"), motionSheet()));
    installOwner();
    ASSERT_TRUE(player.play(PetMotion::wave));
    EXPECT_EQ(player.current(), PetMotion::wave);
    EXPECT_EQ(poseClears, 1);
    EXPECT_FALSE(player.play(PetMotion::stretch)) << "one motion at a time";
    scheduler.runAll();

    // Ten steps over eight cells: cells 4 and 5 are shown twice, and the final -1 is the null
    // frame that clears the view.
    const std::vector<int> expected{0, 1, 2, 3, 4, 5, 4, 5, 6, 7, -1};
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(frames[i].second, expected[i]) << i;
        // Steps are 1.4 / 10 = 0.14 s apart, so the tenth is due at 1.26. The motion ends at 1.4
        // and the clear follows 0.25 s later, at 1.65.
        const double due = i < 10 ? 0.14 * static_cast<double>(i) : 1.4 + 0.25;
        EXPECT_NEAR(frames[i].first, due, 1e-9) << i;
    }
    // The motion stops being current at 1.4, before its last picture leaves the view.
    ASSERT_EQ(currentCleared.size(), 1u);
    EXPECT_NEAR(currentCleared[0], 1.4, 1e-9);
    EXPECT_EQ(player.current(), std::nullopt);
    EXPECT_TRUE(player.frame().isNull());
}

TEST_F(MotionPlayerTest, RefusalsLeaveTheHeldPoseAlone)
{
    // Without an owner the companion counts as not visible.
    ASSERT_TRUE(files.write(QStringLiteral("thermal-muse-motion-wave-v1"), motionSheet()));
    EXPECT_FALSE(player.play(PetMotion::wave));
    installOwner();

    player.setCharacter([] { return MuseCharacter::midnight; });
    EXPECT_FALSE(player.play(PetMotion::wave)) << "no sheet name for her";
    player.setCharacter([] { return MuseCharacter::blonde; });

    EXPECT_FALSE(player.play(PetMotion::stretch)) << "missing sheet";
    ASSERT_TRUE(files.write(QStringLiteral("thermal-muse-motion-stretch-v1"), motionSheet(2816, 561)));
    EXPECT_FALSE(player.play(PetMotion::stretch)) << "wrong size";

    // Each blocking condition is put back before the next is tried, so every refusal has one
    // cause.
    conditions.walking = true;
    EXPECT_FALSE(player.play(PetMotion::wave));
    conditions.walking = false;
    // Low power and reduced motion also arrive through setters of their own; the matching fields
    // in the fixture's conditions stay false here.
    player.setLowPower([] { return true; });
    EXPECT_FALSE(player.play(PetMotion::wave)) << "low power blocks";
    player.setLowPower([] { return false; });
    player.setReduceMotion([] { return true; });
    EXPECT_FALSE(player.play(PetMotion::wave)) << "reduce motion blocks";

    // Checked once at the end for all the refusals above: none may clear the pose, publish a frame
    // or make a motion current.
    EXPECT_EQ(poseClears, 0);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(player.current(), std::nullopt);
}

TEST_F(MotionPlayerTest, ConditionsTurningFalseEndAtTheNextBoundary)
{
    ASSERT_TRUE(files.write(QStringLiteral("thermal-muse-motion-stretch-v1"), motionSheet()));
    installOwner();
    ASSERT_TRUE(player.play(PetMotion::stretch));
    // Stops between two steps, so the condition changes while the frame from 0.4 is in view and
    // nothing reacts before 0.6.
    scheduler.advance(0.5);  // frames at 0, 0.2, 0.4
    conditions.isCool = false;
    // The extra 1e-9 carries the clock past the boundary despite rounding in the summed times.
    scheduler.advance(0.1 + 1e-9);  // 0.6: the boundary
    ASSERT_EQ(currentCleared.size(), 1u);
    EXPECT_NEAR(currentCleared[0], 0.6, 1e-9);
    EXPECT_EQ(frameIndex(player.frame()), 2) << "the frame in view stays";
    // The clear is due at 0.6 + 0.25 = 0.85. This reaches about 0.8499, and the next advance about
    // 0.8501.
    scheduler.advance(0.2499);
    EXPECT_EQ(frameIndex(player.frame()), 2);
    scheduler.advance(0.0002);  // 0.25 s after the end
    EXPECT_TRUE(player.frame().isNull());
}

TEST_F(MotionPlayerTest, FadeOutClearsOnlyTheVeryFrameItRemembered)
{
    ASSERT_TRUE(files.write(QStringLiteral("thermal-muse-motion-wave-v1"), motionSheet()));
    installOwner();
    ASSERT_TRUE(player.play(PetMotion::wave));
    scheduler.advance(1.4 + 1e-9);  // ended; frame 7 shown, clear pending
    EXPECT_EQ(player.current(), std::nullopt);
    EXPECT_EQ(frameIndex(player.frame()), 7);
    scheduler.advance(0.1);
    ASSERT_TRUE(player.play(PetMotion::wave)) << "a new motion may start while the last frame fades";
    EXPECT_EQ(poseClears, 2);
    // The second wave began at 1.5, so at 1.7 it is showing a frame of its own when the first
    // wave's clear has already run.
    scheduler.advance(0.2);  // the old clear runs at 1.65 and leaves the new frame alone
    EXPECT_FALSE(player.frame().isNull());
    EXPECT_EQ(player.current(), PetMotion::wave);
    // Lets the second wave end and its own clear run, which does empty the view.
    scheduler.runAll();
    EXPECT_TRUE(player.frame().isNull());
}

TEST_F(MotionPlayerTest, StopClearsAtOnce)
{
    ASSERT_TRUE(files.write(QStringLiteral("thermal-muse-motion-wave-v1"), motionSheet()));
    installOwner();
    ASSERT_TRUE(player.play(PetMotion::wave));
    scheduler.advance(0.3);
    player.stop();
    EXPECT_EQ(player.current(), std::nullopt);
    EXPECT_TRUE(player.frame().isNull());
    // Counted after stop, so the clearing frame is included; anything still scheduled must then
    // publish nothing.
    const size_t published = frames.size();
    scheduler.runAll();
    EXPECT_EQ(frames.size(), published) << "no later frame";
}

TEST(PetMotionFrameView, CellCoversTheCanvasOffsetByTheOrigin)
{
    // The canvas keeps its 256 by 512 shape and is centred: (300 - 256) / 2 = 22 on the left.
    const QRectF box = PetMotionFrameView::canvasBox(QSizeF(300, 512));
    EXPECT_EQ(box, QRectF(22, 0, 256, 512));
    // The cell is larger than the canvas, which lies 48 pixels in from its left and top edges. At
    // half size the offset shrinks too, to 24.
    EXPECT_EQ(PetMotionFrameView::cellRect(box), QRectF(22 - 48, -48, 352, 560));
    const QRectF half = PetMotionFrameView::cellRect(QRectF(0, 0, 128, 256));
    EXPECT_EQ(half, QRectF(-24, -24, 176, 280));
}

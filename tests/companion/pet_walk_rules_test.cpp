// Tests of the pure rules of her walks: the reasons in order and both languages, targets,
// facing and frames.
#include "companion/pet_walk_rules.h"

#include "core/localization.h"
#include "growth/pet_outfit.h"
#include "platform/resource_bundle.h"
#include "support/test_application.h"

#include <QColor>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pellwick {
namespace {

using Heading = PetWalkRules::Heading;

// Each case sets several reasons at once where it can, so the result shows which one wins and not
// merely that she is blocked.
TEST(PetWalkConditions, ReasonsComeInTheirOrder)
{
    struct Case {
        PetWalkConditions conditions;
        std::optional<PetWalkBlock> block;
    };
    // The values are given by position and are plain bools, so reordering the members of
    // PetWalkConditions would change these cases without a compile error.
    PetWalkConditions allFalse{true, false, false, false, false, false, false, false, false};
    PetWalkConditions pointerAndFull;
    pointerAndFull.pointerOnPet = true;
    pointerAndFull.fullScreen = true;
    PetWalkConditions onlyFull;
    onlyFull.fullScreen = true;
    // From here each copy clears the reason its predecessor reports and keeps the later ones, so
    // the next in order must surface. In the last copy the seventh value, still false, is what
    // gives hidden.
    PetWalkConditions allBad{false, false, false, true, true, true, false, true, true};
    PetWalkConditions fromReduce = allBad;
    fromReduce.enabled = fromReduce.isVessa = fromReduce.isCool = true;
    PetWalkConditions fromLowPower = fromReduce;
    fromLowPower.reduceMotion = false;
    PetWalkConditions fromDashboard = fromLowPower;
    fromDashboard.lowPower = false;
    PetWalkConditions fromHidden = fromDashboard;
    fromHidden.dashboardOpen = false;
    const Case cases[] = {
        {PetWalkConditions{}, std::nullopt},
        {allFalse, PetWalkBlock::character},  // not notCool: the companion is checked first
        {allBad, PetWalkBlock::disabled},
        {fromReduce, PetWalkBlock::reduceMotion},
        {fromLowPower, PetWalkBlock::lowPower},
        {fromDashboard, PetWalkBlock::dashboard},
        {fromHidden, PetWalkBlock::hidden},
        {pointerAndFull, PetWalkBlock::pointer},
        {onlyFull, PetWalkBlock::fullScreen},
        {PetWalkConditions{true, true, false}, PetWalkBlock::notCool},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.conditions.block(), c.block);
}

TEST(PetWalkConditions, EveryReasonHasItsTextInBothLanguages)
{
    L10n::setLanguage(AppLanguage::korean);
    EXPECT_EQ(PetWalkBlocks::message(PetWalkBlock::pointer), QString("마우스를 캐릭터에서 치워 주세요."));
    L10n::setLanguage(AppLanguage::english);
    // Written out by hand: a new reason has to be added here, or its text goes untested.
    const PetWalkBlock all[] = {PetWalkBlock::disabled,  PetWalkBlock::character, PetWalkBlock::notCool,
                                PetWalkBlock::reduceMotion, PetWalkBlock::lowPower, PetWalkBlock::dashboard,
                                PetWalkBlock::hidden,   PetWalkBlock::pointer,   PetWalkBlock::fullScreen,
                                PetWalkBlock::artwork};
    QStringList seen;
    for (PetWalkBlock b : all) {
        const QString english = PetWalkBlocks::message(b);
        // A reason without an English row would come back as its template text, so equality gives
        // the gap away. The check on seen then catches two reasons sharing one text.
        EXPECT_NE(english, PetWalkBlocks::copy(b).templateText) << "no English row for " << int(b);
        EXPECT_FALSE(seen.contains(english));
        for (const char* word : {"Mac", "Low Power Mode", "Reduce Motion"})
            EXPECT_FALSE(english.contains(QLatin1String(word))) << english.toStdString();
        seen << english;
    }
    // The language is shared state that outlasts the test, so it is set back to Korean for those
    // that follow.
    L10n::setLanguage(AppLanguage::korean);
}

TEST(PetWalkRules, Target)
{
    struct Case {
        const char* name;
        double x, home, minX, maxX, scale, unit;
        bool preferLeft, roam;
        std::optional<double> expected;
    };
    // A walk is (70 + 170 x unit) x scale points long, so unit 0.5 gives 155 at scale 1. Without
    // roaming it is cut to 180 either side of home and to minX and maxX. Roaming ignores home and
    // goes up to 720 x scale. A side with less than the shortest walk is passed over for the
    // other: from 100 with minX 50, left has 50 points, so she goes right, 240 cut to 180, and
    // ends at 280.
    const Case cases[] = {
        {"longest walk cut to the home band, left", 500, 500, 0, 2000, 1, 1, true, false, 320},
        {"longest walk cut to the home band, right", 500, 500, 0, 2000, 1, 1, false, false, 680},
        {"shortest walk", 500, 500, 0, 2000, 1, 0, true, false, 430},
        {"halfway length", 500, 500, 0, 2000, 1, 0.5, false, false, 500 + 155},
        {"no room on the left goes right", 330, 500, 0, 2000, 1, 0, true, false, 400},
        {"band narrower than two short walks", 500, 500, 440, 560, 1, 0.5, true, false, std::nullopt},
        {"rooms 10 and 60 at the band ends", 330, 500, 320, 390, 1, 0.5, true, false, std::nullopt},
        {"empty range", 500, 500, 600, 600, 1, 0.5, true, false, std::nullopt},
        {"screen cuts the band", 100, 100, 50, 2000, 1, 1, true, false, 280},
        {"roaming at scale 2: longest 1440", 2000, 0, 0, 4000, 2, 1, false, true, 3440},
        {"roaming at scale 2: shortest 140", 2000, 0, 0, 4000, 2, 0, true, true, 1860},
        {"roaming is limited by the screen", 2000, 0, 0, 2500, 2, 1, false, true, 2500},
        {"unit beyond 1 counts as 1", 500, 500, 0, 2000, 1, 7, true, false, 320},
        {"NaN unit counts as 0", 500, 500, 0, 2000, 1, std::nan(""), true, false, 430},
        {"NaN position plans nothing", std::nan(""), 500, 0, 2000, 1, 0.5, true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = PetWalkRules::target(c.x, c.home, c.minX, c.maxX, c.scale, c.unit, c.preferLeft, c.roam);
        // Stops here on a mismatch, so that reading c.expected below is valid whenever got has a
        // value.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected);
        }
    }
}

TEST(PetWalkRules, TargetY)
{
    // Without roaming the height is kept. With it, the unit picks a place in the whole range, not
    // a distance from y: 8 + 0.5 x 600 = 308. An empty range keeps y, even when y lies outside it,
    // and a unit of 2 counts as 1.
    EXPECT_DOUBLE_EQ(PetWalkRules::targetY(300, 8, 600, 0.5, false), 300);
    EXPECT_DOUBLE_EQ(PetWalkRules::targetY(300, 8, 608, 0.5, true), 308);
    EXPECT_DOUBLE_EQ(PetWalkRules::targetY(300, 600, 600, 0.5, true), 300);
    EXPECT_DOUBLE_EQ(PetWalkRules::targetY(300, 8, 608, 2, true), 608);
}

TEST(PetWalkRules, HeadingInScreenCoordinates)
{
    // Qt's y grows downward: going up the screen is a negative dy.
    struct Case {
        double dx, dy;
        Heading heading;
    };
    // The cases pin both limits. For 100 points across, 80 up is still a sideways walk and 81 is
    // not; with nothing across, 1 point is too little to turn her and 2 are enough.
    const Case cases[] = {
        {100, -81, Heading::back},  {100, -80, Heading::side}, {0, 1, Heading::side},
        {0, 2, Heading::front},     {0, -2, Heading::back},    {-100, 90, Heading::front},
        {-300, 0, Heading::side},   {0, 0, Heading::side},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PetWalkRules::heading(c.dx, c.dy), c.heading) << c.dx << ", " << c.dy;
}

TEST(PetWalkRules, FrameIndex)
{
    // Eight frames a second, starting over after the eighth: 12.5 s is frame 100, and 100 mod 8 =
    // 4. The case near 1e12 gives a frame count far beyond a 32-bit int, so it must be wrapped
    // before it is narrowed. Negative, NaN and infinite times give frame 0.
    const std::pair<double, int> cases[] = {{0, 0},  {0.124, 0}, {0.125, 1}, {0.99, 7},   {1.0, 0},
                                            {-3, 0}, {12.5, 4},  {1e12 + 0.5, 4},
                                            {std::numeric_limits<double>::quiet_NaN(), 0},
                                            {std::numeric_limits<double>::infinity(), 0}};
    for (const auto& [elapsed, index] : cases)
        EXPECT_EQ(PetWalkRules::frameIndex(elapsed), index) << elapsed;
}

TEST(PetWalkRules, CoversScreen)
{
    const QSize screen(1440, 900);
    const qint64 own = 100;
    struct Case {
        const char* name;
        ScreenWindow window;
        bool covers;
    };
    // The two unknowns are treated in opposite ways: a window without a known owner counts, one
    // without a known layer does not. Of the layers, normal counts while dock and above do not,
    // however large the window is.
    const Case cases[] = {
        {"another program's full-screen window", {1, QRect(0, 0, 1440, 900), 200, WindowLayer::normal}, true},
        {"larger than the screen", {1, QRect(-10, -10, 1500, 1000), 200, WindowLayer::normal}, true},
        {"owner unknown still counts", {1, QRect(0, 0, 1440, 900), std::nullopt, WindowLayer::normal}, true},
        {"our own window", {1, QRect(0, 0, 1440, 900), own, WindowLayer::normal}, false},
        {"a dock", {1, QRect(0, 0, 1440, 900), 200, WindowLayer::dock}, false},
        {"kept above", {1, QRect(0, 0, 1440, 900), 200, WindowLayer::above}, false},
        {"layer unknown", {1, QRect(0, 0, 1440, 900), 200, std::nullopt}, false},
        {"one point narrower", {1, QRect(0, 0, 1439, 900), 200, WindowLayer::normal}, false},
        {"one point lower", {1, QRect(0, 0, 1440, 899), 200, WindowLayer::normal}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PetWalkRules::coversScreen({c.window}, screen, own), c.covers) << c.name;
    EXPECT_FALSE(PetWalkRules::coversScreen({}, screen, own));
    // Any window in the list counts, not only the top one.
    EXPECT_TRUE(PetWalkRules::coversScreen(
        {{1, QRect(0, 0, 1440, 900), 200, WindowLayer::normal}, {2, QRect(0, 0, 10, 10), 300, WindowLayer::normal}},
        screen, own));
}

// The hue depends on the column alone and moves by 37 degrees from one to the next, so a slice
// that is off by one column shows in the pixel comparison.
QImage sheet(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            image.setPixelColor(x, y, QColor::fromHsv((x * 37) % 360, 200, 200));
    return image;
}

TEST(PetWalkRules, SlicesEightFramesOrNone)
{
    // 799 / 8 gives frames 99 wide; the 7 columns left over at the right are dropped.
    const QImage wide = sheet(799, 20);
    const auto frames = PetWalkRules::sliceFrames(wide);
    ASSERT_EQ(frames.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(frames[i].size(), QSize(99, 20));
        // The first and last columns are both compared, which pins the start and the width of each
        // frame.
        EXPECT_EQ(frames[i].pixelColor(0, 5), wide.pixelColor(i * 99, 5));
        EXPECT_EQ(frames[i].pixelColor(98, 19), wide.pixelColor(i * 99 + 98, 19));
    }
    // Seven columns would make frames of width 0, so the result is empty. Callers get eight frames
    // or none, and 8 x 1 is the smallest sheet that works.
    EXPECT_TRUE(PetWalkRules::sliceFrames(sheet(7, 20)).empty());
    EXPECT_TRUE(PetWalkRules::sliceFrames(QImage()).empty());
    EXPECT_EQ(PetWalkRules::sliceFrames(sheet(8, 1)).size(), 8u);
}

// A palette sheet as the art ships: frames read the sheet's own pixels, outlive it, and a
// frame painted on is copied first, leaving the others alone.
TEST(PetWalkRules, FramesShareTheSheetAndOutliveIt)
{
    std::vector<QImage> frames;
    // Kept for comparing addresses; it is not read through, since the sheet it came from is gone
    // by then.
    const uchar* pixels = nullptr;
    {
        // One byte a pixel and 64 wide, so each frame is 8 bytes wide and starts on a multiple of
        // 8. Columns are filled with index 1 or 2 in turn by frame, so neighbouring frames differ
        // in colour.
        QImage palette(64, 4, QImage::Format_Indexed8);
        palette.setColorTable({qRgba(0, 0, 0, 0), qRgba(200, 10, 10, 255), qRgba(10, 10, 200, 255)});
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 4; ++y)
                palette.setPixel(x, y, (x / 8) % 2 + 1);
        // constBits gives the address without detaching; bits could make a copy of shared pixels
        // and spoil the comparison.
        pixels = palette.constBits();
        frames = PetWalkRules::sliceFrames(palette);
    }
    ASSERT_EQ(frames.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(frames[i].size(), QSize(8, 4));
        EXPECT_EQ(frames[i].format(), QImage::Format_Indexed8);
        // Equal addresses prove that nothing was copied, and the pixels stay valid though the
        // sheet's own QImage went out of scope above.
        EXPECT_EQ(frames[i].constBits(), pixels + i * 8);
        // The pixel in the last row is right only if the frame steps by the sheet's line length of
        // 64 bytes, not by its own 8. Its colour also shows that the colour table came along.
        EXPECT_EQ(frames[i].pixel(7, 3), i % 2 == 0 ? qRgba(200, 10, 10, 255) : qRgba(10, 10, 200, 255));
    }
    // Painting must detach this frame first. Without the copy the write would go into pixels that
    // all eight share.
    frames[0].fill(0);
    EXPECT_NE(frames[0].constBits(), pixels);
    EXPECT_EQ(frames[0].pixel(0, 0), qRgba(0, 0, 0, 0));
    EXPECT_EQ(frames[1].pixel(0, 0), qRgba(10, 10, 200, 255));
    EXPECT_EQ(frames[2].pixel(0, 0), qRgba(200, 10, 10, 255));

    // A frame width that would start a frame inside a word is copied instead.
    const auto odd = PetWalkRules::sliceFrames(QImage(8 * 5, 2, QImage::Format_Indexed8));
    ASSERT_EQ(odd.size(), 8u);
    EXPECT_EQ(odd[1].size(), QSize(5, 2));
}

TEST(PetWalkRules, LoadsTheRecolouredSheetFromTheBundle)
{
    testing::ensureApplication(testing::ApplicationKind::widgets);
    QTemporaryDir dir;
    FolderResourceBundle bundle(dir.path());
    // The folder is still empty: a sheet that is not there gives no frames rather than an error.
    EXPECT_TRUE(PetWalkRules::loadFrames(PetWalkRules::resource(), bundle, DressupLook()).empty());
    // Saved under the resource name with .png added, where the same bundle finds it on the next
    // call, so the earlier miss was not remembered. 160 / 8 makes the frames 20 wide.
    ASSERT_TRUE(sheet(160, 30).save(dir.filePath(PetWalkRules::resource() + ".png")));
    const auto frames = PetWalkRules::loadFrames(PetWalkRules::resource(), bundle, DressupLook());
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames[0].size(), QSize(20, 30));
    // The two names have to agree, or the controller, which asks by outfit, would look for another
    // sheet than the one tested here.
    EXPECT_EQ(PetWalkRules::resource(), PetOutfits::walkResource(PetOutfit::classic));
}

}  // namespace
}  // namespace pellwick

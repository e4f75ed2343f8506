#include "art/character_views.h"

#include "art/character_artwork_store.h"
#include "art/pet_motion_player.h"
#include "art/pet_pose_art.h"
#include "art/picture_scaling.h"
#include "art/static_character_artwork.h"
#include "art_test_support.h"
#include "core/app_settings.h"
#include "core/localization.h"
#include "platform/key_value_store.h"
#include "support/fakes.h"
#include "support/grid_pixel_art.h"
#include "support/quiet_login_items.h"

#include <gtest/gtest.h>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

QImage moodSheet()
{
    QImage sheet(4 * 64, 128, QImage::Format_RGBA8888_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRect(i * 64 + 16, 8, 32, 112), QColor(40 + 50 * i, 90, 160));
    return sheet;
}

class ViewTest : public ::testing::Test {
protected:
    ViewTest()
        : artwork(files.bundle(), [](MuseCharacter) { return PetOutfit::classic; }, [] { return DressupLook(); })
    {
        ensureWidgetsApplication();
        L10n::setLanguage(AppLanguage::korean);
        files.write(QStringLiteral("thermal-muse-sprites-v2"), moodSheet());
    }
    ~ViewTest() override { L10n::resetForTesting(); }

    TempBundle files;
    CharacterArtworkStore artwork;
    MemoryKeyValueStore settings;
};

QImage grab(QWidget& view)
{
    QImage shot(view.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    return shot;
}

}  // namespace

TEST(StaticCharacterView, PortraitSquares)
{
    EXPECT_EQ(StaticCharacterView::portraitSquare(QPointF(285, 132)), QRect(100, 25, 85, 85));
    EXPECT_EQ(StaticCharacterView::portraitSquare(QPointF(0, 0)), QRect(0, 0, 43, 44)) << "clipped to the picture";
    EXPECT_TRUE(StaticCharacterView::portraitSquare(QPointF(-200, 40)).isEmpty());
    EXPECT_TRUE(StaticCharacterView::portraitSquare(QPointF(700, 2100)).isEmpty());
}

TEST_F(ViewTest, StaticViewBranches)
{
    StaticCharacterView view(artwork, MuseCharacter::blonde, ThermalMood::cool);
    view.resize(100, 200);
    StaticCharacterView::Content whole = view.content(QSizeF(100, 200));
    ASSERT_FALSE(whole.picture.isNull());
    EXPECT_EQ(whole.picture.size(), QSize(256, 512));
    EXPECT_EQ(whole.target, QRectF(0, 0, 100, 200));

    view.setPortrait(true);
    const StaticCharacterView::Content head = view.content(QSizeF(100, 200));
    EXPECT_EQ(head.picture.size(), QSize(85, 85));
    EXPECT_EQ(head.picture, artwork.image(MuseCharacter::blonde, ThermalMood::cool).copy(100, 25, 85, 85));

    // Silhouette: the same shape, gray; transparent pixels stay transparent.
    view.setPortrait(false);
    view.setSilhouette(true);
    const QImage shot = grab(view);
    EXPECT_EQ(qAlpha(shot.pixel(2, 2)), 0);
    const QRgb inside = shot.pixel(50, 100);
    EXPECT_EQ(qAlpha(inside), 255);
    EXPECT_EQ(qRed(inside), qGreen(inside));
    EXPECT_EQ(qGreen(inside), qBlue(inside));

    // A missing sheet shows the placeholder symbol.
    StaticCharacterView missing(artwork, MuseCharacter::midnight, ThermalMood::cool);
    missing.resize(100, 100);
    EXPECT_TRUE(missing.content(QSizeF(100, 100)).picture.isNull());
    const QImage placeholder = grab(missing);
    EXPECT_GT(opaqueBounds(placeholder).width(), 0);
}

TEST_F(ViewTest, PremiumPresentationCropAndPortrait)
{
    QImage sheet(1536, 1024, QImage::Format_RGBA8888_Premultiplied);
    sheet.fill(QColor(200, 100, 50));
    files.write(QStringLiteral("premium-rose-sprites-v3"), sheet);
    StaticCharacterView view(artwork, MuseCharacter::rose, ThermalMood::overload);
    const StaticCharacterView::Content framed = view.content(QSizeF(200, 200));
    EXPECT_EQ(framed.picture.size(), QSize(198, 242));
    EXPECT_NEAR(framed.target.width(), 134.2, 0.05);
    EXPECT_NEAR(framed.target.height(), 164, 1e-9);
    EXPECT_NEAR(framed.target.center().x(), 100, 1e-9);
    EXPECT_NEAR(framed.target.center().y(), 100, 1e-9);
    view.setPortrait(true);
    // The premium head point is fractional: the square's edges are rounded outwards.
    const QSize square = view.content(QSizeF(200, 200)).picture.size();
    EXPECT_TRUE(square == QSize(85, 85) || square == QSize(86, 86)) << square.width();
}

TEST_F(ViewTest, ThermalMuseViewMoodsLabelsAndRatios)
{
    ThermalMuseView view(artwork, settings, 350);
    EXPECT_EQ(view.shownCharacter(), MuseCharacter::blonde);
    EXPECT_EQ(view.shownMood(), ThermalMood::hot);
    EXPECT_EQ(view.aspectRatio(), 0.5);
    const QString label = view.accessibilityLabel();
    EXPECT_EQ(label, QStringLiteral("열관리 캐릭터 ") + MuseCharacters::displayName(MuseCharacter::blonde) +
                         QStringLiteral(". ") + ThermalMoods::message(ThermalMood::hot) + QStringLiteral(" CPU 350 퍼센트"));
    EXPECT_EQ(view.accessibleName(), label);

    view.setCpu(50);
    view.setMoodOverride(ThermalMood::overload);
    EXPECT_EQ(view.shownMood(), ThermalMood::overload);
    EXPECT_TRUE(view.accessibilityLabel().contains(QStringLiteral("CPU 50 ")));
    EXPECT_TRUE(view.accessibilityLabel().contains(ThermalMoods::message(ThermalMood::overload)));
    view.setMoodOverride(std::nullopt);

    view.setCpu(12.9);
    EXPECT_TRUE(view.accessibilityLabel().contains(QStringLiteral("CPU 12 ")));
    EXPECT_EQ(view.accessibleName(), view.accessibilityLabel());
    // The same whole percent keeps the name; another language renames it at the next refresh.
    const QString korean = view.accessibleName();
    view.setCpu(12.2);
    EXPECT_EQ(view.accessibleName(), korean);
    L10n::setLanguage(AppLanguage::english);
    view.setCpu(12.2);
    EXPECT_NE(view.accessibleName(), korean);
    EXPECT_EQ(view.accessibleName(), view.accessibilityLabel());
    L10n::setLanguage(AppLanguage::korean);
    view.setCpu(12.2);
    EXPECT_EQ(view.accessibleName(), korean);
    view.setCpu(std::nan(""));
    EXPECT_TRUE(view.accessibilityLabel().contains(QStringLiteral("CPU 0 ")));

    settings.setValue(QStringLiteral("characterStyle"), QStringLiteral("rose"));
    view.refresh();
    EXPECT_NEAR(view.aspectRatio(), 31.0 / 37.0, 1e-12);
    EXPECT_TRUE(view.accessibilityLabel().contains(ThermalMoods::compactMessage(view.shownMood(), MuseCharacter::rose)));
    settings.setValue(QStringLiteral("characterStyle"), QStringLiteral("Rose"));
    view.refresh();
    EXPECT_EQ(view.shownCharacter(), MuseCharacter::blonde);
    EXPECT_EQ(view.aspectRatio(), 0.5);

    view.setCpu(250);
    EXPECT_EQ(view.shownMood(), ThermalMood::warm);
    settings.setValue(QStringLiteral("hotMoodThreshold"), 200.0);
    view.refresh();
    EXPECT_EQ(view.shownMood(), ThermalMood::hot);

    L10n::setLanguage(AppLanguage::english);
    EXPECT_TRUE(view.accessibilityLabel().startsWith(QStringLiteral("Desktop companion ")));
}

class PoseViewTest : public ViewTest {
protected:
    PoseViewTest()
        : poses(files.bundle())
        , player(scheduler, files.bundle(), [](MuseCharacter) { return PetOutfit::classic; },
                 [] { return DressupLook(); }, [] {})
    {
        sources.walkFrame = [this] { return walk; };
        sources.facingLeft = [this] { return facingLeft; };
        sources.pose = [this] { return pose; };
        sources.mood = [this] { return mood; };
        sources.outfit = [this] { return outfit; };
        sources.look = [this] { return look; };
        for (PetPose p : PetPoses::allCases())
            files.write(PetPoses::resource(p, PetOutfit::classic), filled(128, 256, QColor(220, 120, 60)));
        files.write(PetPoses::resource(PetPose::crouch, PetOutfit::satin), filled(128, 256, QColor(220, 120, 60)));
        QImage motion(2816, 560, QImage::Format_RGBA8888_Premultiplied);
        motion.fill(QColor(60, 200, 90));
        files.write(QStringLiteral("thermal-muse-motion-wave-v1"), motion);
        player.setConditions([](PetMotion) { return PetMotionConditions{}; });
    }

    FakeScheduler scheduler;
    PetPoseArt poses;
    PetMotionPlayer player;
    PetPoseSources sources;
    QImage walk;
    bool facingLeft = false;
    std::optional<PetPose> pose;
    ThermalMood mood = ThermalMood::cool;
    PetOutfit outfit = PetOutfit::classic;
    DressupLook look;
};

TEST_F(PoseViewTest, BranchOrder)
{
    PetPoseView view(sources, player, poses, artwork, settings, 20);
    view.resize(128, 256);
    EXPECT_EQ(view.branch(), PetPoseView::Branch::mood);

    pose = PetPose::crouch;
    view.refresh();
    EXPECT_EQ(view.branch(), PetPoseView::Branch::pose);

    walk = filled(64, 128, Qt::blue);
    view.refresh();
    EXPECT_EQ(view.branch(), PetPoseView::Branch::walk) << "the walk is tested first";
    walk = QImage();

    ASSERT_TRUE(player.play(PetMotion::wave));
    EXPECT_EQ(view.branch(), PetPoseView::Branch::mood) << "a playing motion suppresses the pose";
    EXPECT_TRUE(view.playing());
    player.stop();
    EXPECT_EQ(view.branch(), PetPoseView::Branch::pose);

    outfit = PetOutfit::satin;
    look = DressupLook(HairColor::ash);
    view.refresh();
    EXPECT_EQ(view.branch(), PetPoseView::Branch::mood) << "no satin picture with ash hair";

    // A fixed character ignores walks, poses and motions.
    outfit = PetOutfit::classic;
    look = DressupLook();
    walk = filled(64, 128, Qt::blue);
    ASSERT_TRUE(player.play(PetMotion::wave));
    view.setCharacterOverride(MuseCharacter::midnight);
    EXPECT_EQ(view.branch(), PetPoseView::Branch::mood);
    EXPECT_FALSE(view.playing());

    // Without a mood override the behaviour's mood is shown, never the one of the CPU value.
    view.setCharacterOverride(std::nullopt);
    walk = QImage();
    player.stop();
    pose.reset();
    mood = ThermalMood::overload;
    view.setCpu(20);
    view.refresh();
    EXPECT_EQ(view.moodView()->shownMood(), ThermalMood::overload);
}

TEST_F(PoseViewTest, ShowerLayersAndNarrowedPoses)
{
    PetPoseView view(sources, player, poses, artwork, settings, 20);
    view.resize(128, 256);
    view.show();
    pose = PetPose::shower;
    view.refresh();
    EXPECT_TRUE(view.showerView(ShowerLayer::behind)->isVisible());
    EXPECT_TRUE(view.showerView(ShowerLayer::inFront)->isVisible());
    pose = PetPose::lie;
    view.refresh();
    EXPECT_FALSE(view.showerView(ShowerLayer::behind)->isVisible());
    EXPECT_FALSE(view.showerView(ShowerLayer::inFront)->isVisible());

    const QRectF narrowed = PetPoseView::posePictureRect(QSizeF(200, 400), QSizeF(256, 512), false);
    EXPECT_NEAR(narrowed.width(), 194, 1e-9);
    EXPECT_NEAR(narrowed.height(), 400, 1e-9) << "horizontal only";
    EXPECT_NEAR(narrowed.center().x(), 100, 1e-9);
    EXPECT_EQ(PetPoseView::posePictureRect(QSizeF(200, 400), QSizeF(256, 512), true), QRectF(0, 0, 200, 400));
}

TEST_F(PoseViewTest, WalkCellIsMirroredWhenFacingLeft)
{
    QImage cell(64, 128, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    QPainter(&cell).fillRect(QRect(0, 0, 16, 128), Qt::red);  // a stripe on the left
    walk = cell;
    PetPoseView view(sources, player, poses, artwork, settings, 20);
    view.resize(64, 128);
    EXPECT_EQ(qAlpha(grab(view).pixel(4, 64)), 255);
    facingLeft = true;
    view.refresh();
    const QImage mirrored = grab(view);
    EXPECT_EQ(qAlpha(mirrored.pixel(4, 64)), 0);
    EXPECT_EQ(qAlpha(mirrored.pixel(60, 64)), 255);
}

TEST_F(PoseViewTest, NextWalkFrameIsDrawnAndTheEndOfTheWalkShowsHerAgain)
{
    PetPoseView view(sources, player, poses, artwork, settings, 20);
    view.resize(64, 128);
    view.refreshWalkFrame();
    EXPECT_EQ(view.branch(), PetPoseView::Branch::mood) << "no walk: nothing changes";

    walk = filled(64, 128, Qt::red);
    view.refreshWalkFrame();
    EXPECT_EQ(view.branch(), PetPoseView::Branch::walk) << "the first frame starts the walk branch";
    EXPECT_EQ(grab(view).pixelColor(32, 64), QColor(Qt::red));

    walk = filled(64, 128, Qt::blue);
    view.refreshWalkFrame();
    EXPECT_EQ(grab(view).pixelColor(32, 64), QColor(Qt::blue)) << "the next frame is drawn";

    walk = QImage();
    view.refreshWalkFrame();
    EXPECT_EQ(view.branch(), PetPoseView::Branch::mood) << "the walk's end shows her mood picture again";
    EXPECT_TRUE(view.moodView()->isVisibleTo(&view));

    walk = filled(64, 128, Qt::blue);
    view.setMoodOverride(ThermalMood::hot);
    view.refreshWalkFrame();
    EXPECT_EQ(view.branch(), PetPoseView::Branch::mood) << "a fixed mood ignores walks";
}

TEST_F(PoseViewTest, WalkFramesAreScaledOnceAndLetGoAfterARest)
{
    // Two large frames, each with a stripe down its left quarter, drawn into a box a quarter
    // of their size.
    auto frame = [](QColor colour) {
        QImage cell(256, 512, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        QPainter(&cell).fillRect(QRect(0, 0, 64, 512), colour);
        return cell;
    };
    const QImage red = frame(Qt::red);
    const QImage blue = frame(Qt::blue);
    PetPoseView view(sources, player, poses, artwork, settings, 20);
    view.resize(64, 128);
    walk = red;
    view.refreshWalkFrame();
    QImage drawn = grab(view);
    for (const int y : {1, 63, 64, 126})  // top to bottom, across the bands it is drawn in
        EXPECT_EQ(drawn.pixelColor(8, y), QColor(Qt::red)) << y;
    EXPECT_EQ(drawn.pixelColor(8, 64), QColor(Qt::red));
    EXPECT_EQ(qAlpha(drawn.pixel(24, 64)), 0) << "the stripe is scaled with the frame";
    EXPECT_EQ(view.scaledWalkFrameCount(), 1u);

    for (int cycle = 0; cycle < 3; ++cycle) {  // frames come round again and again
        for (const QImage& next : {blue, red}) {
            walk = next;
            view.refreshWalkFrame();
            grab(view);
        }
    }
    EXPECT_EQ(view.scaledWalkFrameCount(), 2u) << "each frame scaled once";
    EXPECT_EQ(grab(view).pixelColor(8, 64), QColor(Qt::red));

    facingLeft = true;  // a leftward walk draws them mirrored
    walk = blue;
    view.refreshWalkFrame();
    drawn = grab(view);
    for (const int y : {1, 63, 64, 126})
        EXPECT_EQ(drawn.pixelColor(56, y), QColor(Qt::blue)) << y;
    EXPECT_EQ(drawn.pixelColor(56, 64), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(drawn.pixel(8, 64)), 0);
    EXPECT_EQ(view.scaledWalkFrameCount(), 3u);

    view.resize(32, 64);  // another size: scaled anew
    drawn = grab(view);
    EXPECT_EQ(drawn.pixelColor(28, 32), QColor(Qt::blue));
    EXPECT_EQ(view.scaledWalkFrameCount(), 1u);

    // The walk ends: the scaled frames wait for a next walk for a while, then go.
    walk = QImage();
    view.refreshWalkFrame();
    EXPECT_EQ(view.scaledWalkFrameCount(), 1u);
    walk = blue;
    view.refreshWalkFrame();
    grab(view);
    EXPECT_EQ(view.scaledWalkFrameCount(), 1u) << "the next walk finds its frame scaled";
    view.setKeepScaledFramesMs(0);
    walk = QImage();
    view.refreshWalkFrame();
    EXPECT_TRUE(waitFor([&] { return view.scaledWalkFrameCount() == 0; }));
}

TEST_F(ViewTest, ThermalMuseViewFollowsTheSettingsStore)
{
    AppSettings app(settings, pellwick::testing::quietLoginItems());
    ThermalMuseView view(artwork, settings, 250);
    view.watch(app);
    EXPECT_EQ(view.shownMood(), ThermalMood::warm);
    app.setCharacterStages(*CharacterStages::make(100, 200, 600), {3});
    EXPECT_EQ(view.shownMood(), ThermalMood::hot) << "redrawn at once";
    app.setCharacterStyle(MuseCharacter::chestnut);
    EXPECT_EQ(view.shownCharacter(), MuseCharacter::chestnut);
}

namespace {

// Four cells of the same pixel-art picture: a free companion's mood sheet.
QImage freeSheetOf(const QImage& cell)
{
    QImage sheet(4 * cell.width(), cell.height(), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    for (int i = 0; i < 4; ++i)
        p.drawImage(i * cell.width(), 0, cell);
    return sheet;
}

// What a picture of pixel art on the 4 × 4 grid looks like at exactly `scale`, its corner at
// `box`'s: each screen pixel the colour of the picture pixel it stands on, clear elsewhere.
int wrongPixels(const QImage& shot, const QImage& art, QPointF corner, double scale)
{
    int wrong = 0;
    const QImage argb = art.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const int ax = static_cast<int>(std::floor((x - corner.x()) / scale));
            const int ay = static_cast<int>(std::floor((y - corner.y()) / scale));
            const QRgb expected = argb.rect().contains(ax, ay) ? argb.pixel(ax, ay) : 0;
            wrong += shot.pixel(x, y) != expected;
        }
    return wrong;
}

}  // namespace

// At the floating companion's exact scales every picture she shows (mood, held pose, walking
// frame, motion frame) lands each art pixel on whole screen pixels at the same place: a screen
// pixel is always a pixel of the art, never a blend. The pose is not narrowed there.
TEST_F(PoseViewTest, AtAnExactScaleEveryPictureKeepsWholeArtPixels)
{
    const QImage art = gridPicture(QRect(32, 40, 192, 464));
    files.write(QStringLiteral("thermal-muse-sprites-v2"), freeSheetOf(art));
    files.write(PetPoses::resource(PetPose::crouch, PetOutfit::classic), art);
    QImage motion(2816, 560, QImage::Format_ARGB32_Premultiplied);
    motion.fill(Qt::transparent);
    {
        QPainter p(&motion);
        for (int frame = 0; frame < 8; ++frame)
            p.drawImage(frame * 352 + 48, 48, art);
    }
    files.write(QStringLiteral("thermal-muse-motion-wave-v1"), motion);

    struct Case {
        const char* branch;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"mood", [] {}},
        {"pose", [this] { pose = PetPose::crouch; }},
        {"walk", [this, &art] { walk = art; }},
        {"motion", [this] { ASSERT_TRUE(player.play(PetMotion::wave)); }},
    };
    for (const double scale : {0.25, 0.5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.branch << " at " << scale);
            pose.reset();
            walk = QImage();
            player.stop();
            PetPoseView view(sources, player, poses, artwork, settings, 20);
            view.resize(QSize(124, 148) * (scale * 4));  // her box at 100 % and 200 %
            view.setPictureScale(scale);
            c.set();
            view.refresh();
            const QRectF box = view.pictureBox();
            EXPECT_EQ(box.size(), QSizeF(256, 512) * scale);
            EXPECT_EQ(box.topLeft(), QPointF(box.topLeft().toPoint()));
            EXPECT_EQ(wrongPixels(grab(view), art, box.topLeft(), scale), 0);
        }
    }
}

// A size that is almost, but not quite, a whole number of screen pixels per art pixel is
// averaged: nearest sampling there would drop or double whole rows of the art.
TEST_F(ViewTest, AlmostWholeScalesAreAveraged)
{
    const QImage art = gridPicture(QRect(32, 40, 192, 464));
    files.write(QStringLiteral("thermal-muse-sprites-v2"), freeSheetOf(art));
    StaticCharacterView view(artwork, MuseCharacter::blonde, ThermalMood::cool);
    view.resize(200, 256);  // exactly half: two screen pixels per art pixel
    EXPECT_TRUE(onlySpriteColours(grab(view), art));
    view.resize(200, 257);  // 257/512 of the picture: 2.008 screen pixels per art pixel
    EXPECT_FALSE(onlySpriteColours(grab(view), art)) << "sampled by nearest pixel";
    for (const double almost : {297.0 / 592, 257.0 / 512, 129.0 / 512, 0.2501})
        EXPECT_EQ(PictureScaling::samplingFor(almost, StaticCharacterArtwork::artGrid), PictureScaling::Sampling::area)
            << almost;
}

// At an exact scale a premium companion's presentation crop is grown out to the art's grid and
// shown at that scale, centred, its grid on the screen's; fitted otherwise.
TEST_F(ViewTest, PremiumCropAtAnExactScale)
{
    const SpritePoseLayout preview(QRectF(0, 0, 344, 1000), {}, PremiumCharacterArt::info(MuseCharacter::lavender, 0).layout.scale());
    const QImage art = gridPicture(gridFigure(preview));
    files.write(QStringLiteral("premium-lavender-preview"), sheetSampledOnto(art, preview, QSize(344, 1000)));
    StaticCharacterView view(artwork, MuseCharacter::lavender, ThermalMood::cool);
    view.resize(124, 148);
    view.setPictureScale(0.25);
    const StaticCharacterView::Content shown = view.content(QSizeF(view.size()));
    // (40, 12, 176, 496) grown to the grid: (40, 12, 176, 496) already lies on it.
    EXPECT_EQ(shown.cut, QRect(40, 12, 176, 496));
    EXPECT_EQ(shown.target, QRectF(40, 12, 44, 124));
    EXPECT_EQ(wrongPixels(grab(view), art.copy(shown.cut), shown.target.topLeft(), 0.25), 0);

    view.setPictureScale(std::nullopt);
    EXPECT_EQ(view.content(QSizeF(view.size())).target.size(),
              PremiumCharacterArt::presentationSize(MuseCharacter::lavender, 0, QSizeF(124, 148)));
    EXPECT_EQ(PictureScaling::alignedToGrid(QRect(3, 236, 250, 272), 4), QRect(0, 236, 256, 272));
    EXPECT_EQ(PictureScaling::alignedToGrid(QRect(41, 13, 6, 6), 4), QRect(40, 12, 8, 8));
}

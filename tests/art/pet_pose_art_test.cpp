/*
 * Checks when poses become available, how their pictures are recoloured and cached, and where the
 * shower head is found in a picture. Small generated images go into a temporary bundle under the
 * names that PetPoses::resource gives. Removing or adding files between calls then shows whether
 * an answer comes from the bundle or from memory.
 */
#include "art/pet_pose_art.h"

#include "art_test_support.h"

#include <gtest/gtest.h>

using namespace pellwick;
using namespace pellwick::testing;

TEST(PetPose, LevelsResourcesAndIdleChoices)
{
    EXPECT_EQ(PetPoses::level(PetPose::crouch), 5);
    EXPECT_EQ(PetPoses::level(PetPose::lie), 10);
    EXPECT_EQ(PetPoses::level(PetPose::shower), 15);
    EXPECT_EQ(PetPoses::level(PetPose::cat), 20);
    EXPECT_EQ(PetPoses::resource(PetPose::crouch, PetOutfit::classic),
              QStringLiteral("thermal-muse-pose-crouch-classic-v1"));
    EXPECT_EQ(PetPoses::overheadShowerOutfits().size(), PetOutfits::allCases().size());

    TempBundle files;
    for (PetPose pose : PetPoses::allCases())
        ASSERT_TRUE(files.write(PetPoses::resource(pose, PetOutfit::classic), filled(8, 8, Qt::red)));
    // Level 9 has reached crouch at 5 but not lie at 10.
    EXPECT_EQ(PetPoses::idleChoices(9, PetOutfit::classic, &files.bundle()), std::vector<PetPose>{PetPose::crouch});
    // Level 20 has reached the shower at 15 and its picture exists, yet it is not an idle choice.
    EXPECT_EQ(PetPoses::idleChoices(20, PetOutfit::classic, &files.bundle()),
              (std::vector<PetPose>{PetPose::crouch, PetPose::lie, PetPose::cat}));
    EXPECT_TRUE(PetPoses::idleChoices(4, PetOutfit::classic, &files.bundle()).empty());
    // Taking the file away drops lie from the next answer, so a pose needs its picture as well as
    // its level.
    ASSERT_TRUE(files.remove(PetPoses::resource(PetPose::lie, PetOutfit::classic)));
    EXPECT_EQ(PetPoses::idleChoices(50, PetOutfit::classic, &files.bundle()),
              (std::vector<PetPose>{PetPose::crouch, PetPose::cat}));
    EXPECT_TRUE(PetPoses::idleChoices(50, PetOutfit::lace, &files.bundle()).empty());
}

TEST(PetPoseArt, BlondeOnlyOutfitsAndCaching)
{
    TempBundle files;
    const QString lie = PetPoses::resource(PetPose::lie, PetOutfit::satin);
    ASSERT_TRUE(files.write(lie, filled(16, 32, QColor(128, 128, 128))));
    QImage mask(16, 32, QImage::Format_RGBA8888_Premultiplied);
    // Pure green across the whole mask marks every pixel for the shoe colour, so any pixel can be
    // tested.
    mask.fill(QColor(0, 255, 0));  // all shoe
    ASSERT_TRUE(files.write(lie + QStringLiteral("-mask"), mask));
    PetPoseArt art(files.bundle());

    EXPECT_TRUE(art.image(PetPose::lie, PetOutfit::satin, DressupLook(HairColor::ash)).isNull());
    // A look that the outfit does not allow must leave no entry behind.
    EXPECT_EQ(art.cachedCount(), 0);

    const QImage red = art.image(PetPose::lie, PetOutfit::satin, DressupLook(HairColor::blonde, ShoeColor::red));
    ASSERT_FALSE(red.isNull());
    EXPECT_NE(pixel(red, 0, 0), (Rgba{128, 128, 128, 255})) << "recoloured through the mask";
    EXPECT_EQ(art.cachedCount(), 1);

    // Asked again it comes from the cache, even once the file is gone.
    ASSERT_TRUE(files.remove(lie));
    // Copies of a QImage that share their data have the same cacheKey, so this proves the stored
    // image came back, not an equal one made again.
    EXPECT_EQ(art.image(PetPose::lie, PetOutfit::satin, DressupLook(HairColor::blonde, ShoeColor::red)).cacheKey(),
              red.cacheKey());
    // The new colour has to be built from the picture, which has been removed, so the result is
    // null.
    EXPECT_TRUE(art.image(PetPose::lie, PetOutfit::satin, DressupLook(HairColor::blonde, ShoeColor::white)).isNull())
        << "another shoe colour is another entry";
    art.purge();
    EXPECT_EQ(art.cachedCount(), 0);
}

TEST(PetPoseArt, ShowerHeadScan)
{
    const auto pictureWithTopRow = [](int height, int top, int left, int right, int alpha = 255) {
        QImage image(100, height, QImage::Format_RGBA8888_Premultiplied);
        image.fill(Qt::transparent);
        // The temporary painter ends with this statement, before the image is returned. The shape
        // fills columns left to right - 1, from top down to the last row.
        QPainter(&image).fillRect(QRect(left, top, right - left, height - top), QColor(255, 255, 255, alpha));
        return image;
    };
    struct Case {
        int height, top, left, right;
        double x, y;
    };
    // x is the mean column over the width: columns 40 to 59 average 49.5, giving 0.495. y is the
    // top row over the height less 0.035, but at least 0.03, so a shape at row 0 gives 0.03.
    const Case cases[] = {
        {1000, 0, 40, 60, 0.495, 0.03},     // floor of y
        {1000, 100, 40, 60, 0.495, 0.065},  // 0.1 − 0.035
        {512, 200, 10, 21, 0.15, 200.0 / 512 - 0.035},
    };
    for (const Case& c : cases) {
        const QPointF p = PetPoseArt::findShowerHead(pictureWithTopRow(c.height, c.top, c.left, c.right));
        EXPECT_NEAR(p.x(), c.x, 1e-9) << c.height << " " << c.top;
        EXPECT_NEAR(p.y(), c.y, 1e-9) << c.height << " " << c.top;
    }

    // The band is 4 rows for 240 rows and 6 for 300: a wider shape below the band is not read.
    for (int height : {240, 300}) {
        QImage image(100, height, QImage::Format_RGBA8888_Premultiplied);
        image.fill(Qt::transparent);
        // Reading one row too many would mix in columns 90 to 99 and pull the mean away from 4.5,
        // so x shows exactly where the band stops.
        const int band = height == 240 ? 4 : 6;
        QPainter p(&image);
        p.fillRect(QRect(0, 10, 10, band), Qt::white);        // mean column 4.5
        p.fillRect(QRect(90, 10 + band, 10, 20), Qt::white);  // just below the band
        // The painter must finish before the image is scanned.
        p.end();
        EXPECT_NEAR(PetPoseArt::findShowerHead(image).x(), 0.045, 1e-9) << height;
    }

    // Alpha exactly 128 is transparent.
    EXPECT_EQ(PetPoseArt::findShowerHead(pictureWithTopRow(100, 0, 0, 100, 128)), PetPoseArt::fallbackShowerHead());
    EXPECT_EQ(PetPoseArt::findShowerHead(QImage()), PetPoseArt::fallbackShowerHead());
}

TEST(PetPoseArt, ShowerHeadIsFoundOncePerOutfit)
{
    TempBundle files;
    PetPoseArt art(files.bundle());
    // No picture exists yet, so the fallback is returned and remembered for lace.
    EXPECT_EQ(art.showerHead(PetOutfit::lace), PetPoseArt::fallbackShowerHead());
    QImage shower(100, 1000, QImage::Format_RGBA8888_Premultiplied);
    shower.fill(Qt::white);
    ASSERT_TRUE(files.write(PetPoses::resource(PetPose::shower, PetOutfit::lace), shower));
    EXPECT_EQ(art.showerHead(PetOutfit::lace), PetPoseArt::fallbackShowerHead()) << "the fallback is kept";
    // Knit has not been asked for before, so its picture is read. It is opaque from row 0, which
    // puts y at the 0.03 floor.
    ASSERT_TRUE(files.write(PetPoses::resource(PetPose::shower, PetOutfit::knit), shower));
    EXPECT_NEAR(art.showerHead(PetOutfit::knit).y(), 0.03, 1e-12);
}

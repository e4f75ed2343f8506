#include "art/premium_character_art.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <cmath>

using namespace pellwick;

namespace {

constexpr double eps = 0.001;

void expectRect(const QRectF& r, double x, double y, double w, double h, double tolerance = eps)
{
    EXPECT_NEAR(r.x(), x, tolerance);
    EXPECT_NEAR(r.y(), y, tolerance);
    EXPECT_NEAR(r.width(), w, tolerance);
    EXPECT_NEAR(r.height(), h, tolerance);
}

}  // namespace

TEST(SpritePoseLayout, AutomaticScaleDestinationAndPoint)
{
    const SpritePoseLayout layout(QRectF(0, 0, 400, 1000));
    EXPECT_NEAR(layout.scale(), 0.992, 1e-12);
    expectRect(layout.destination(), 57.6, 16, 396.8, 992);
    const QPointF p = layout.point(QPointF(200, 0));
    EXPECT_NEAR(p.x(), 256, eps);
    EXPECT_NEAR(p.y(), 16, eps);

    // A wide figure is bound by the width and still stands on the line y = 1008.
    const SpritePoseLayout wide(QRectF(10, 20, 960, 200));
    EXPECT_NEAR(wide.scale(), 0.5, 1e-12);
    expectRect(wide.destination(), 16, 908, 480, 100);
}

TEST(SpritePoseLayout, ExclusionsAreHalfOpen)
{
    const SpritePoseLayout layout(QRectF(0, 0, 100, 100), {QRectF(10, 10, 5, 5)});
    EXPECT_TRUE(layout.excludes(10, 10));
    EXPECT_TRUE(layout.excludes(14.99, 14.99));
    EXPECT_FALSE(layout.excludes(15, 12));
    EXPECT_FALSE(layout.excludes(12, 15));
    EXPECT_FALSE(layout.excludes(9.99, 12));
}

// Every scale of the twelve premium poses, with the destination and crop the picture uses.
TEST(PremiumCharacterArt, ScalesOfEveryPose)
{
    struct Row {
        MuseCharacter character;
        int pose;
        double scale;
    };
    const Row rows[] = {
        {MuseCharacter::lavender, 0, 0.974}, {MuseCharacter::lavender, 1, 0.890}, {MuseCharacter::lavender, 2, 0.996},
        {MuseCharacter::lavender, 3, 0.883}, {MuseCharacter::chestnut, 0, 1.020}, {MuseCharacter::chestnut, 1, 0.931},
        {MuseCharacter::chestnut, 2, 1.108}, {MuseCharacter::chestnut, 3, 0.865}, {MuseCharacter::rose, 0, 0.984},
        {MuseCharacter::rose, 1, 0.781},     {MuseCharacter::rose, 2, 0.835},     {MuseCharacter::rose, 3, 0.709},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(MuseCharacters::rawValue(row.character).toStdString() + " " + std::to_string(row.pose));
        const PremiumCharacterArt art = PremiumCharacterArt::info(row.character, row.pose);
        ASSERT_TRUE(art.layout.fixedScale.has_value());
        EXPECT_NEAR(*art.layout.fixedScale, row.scale, 0.0006);  // three decimals
        // No pose is drawn larger than it would be fitted automatically.
        const PremiumCharacterArt raw = PremiumCharacterArt::rawInfo(row.character, row.pose);
        EXPECT_LE(*art.layout.fixedScale, raw.layout.scale() + 1e-12);
        EXPECT_FALSE(raw.layout.fixedScale.has_value());
        const QRectF d = art.layout.destination();
        EXPECT_NEAR(d.top() + d.height(), 1008, 1e-9);
        EXPECT_LE(d.width(), 480 + 1e-9);
        EXPECT_LE(d.height(), 992 + 1e-9);
    }
}

TEST(PremiumCharacterArt, WorkedDestinationsEyesAndPoseClamping)
{
    const PremiumCharacterArt chestnut3 = PremiumCharacterArt::info(MuseCharacter::chestnut, 3);
    EXPECT_NEAR(*chestnut3.layout.fixedScale, 480.0 / 555.0, 1e-12) << "the smallest fitted face keeps its scale";
    expectRect(chestnut3.layout.destination(), 16, 480.4, 480, 527.6, 0.05);

    EXPECT_NEAR(*PremiumCharacterArt::info(MuseCharacter::rose, 1).layout.fixedScale, 0.7813, 0.0001);
    for (int pose = 0; pose < 4; ++pose) {
        const PremiumCharacterArt art = PremiumCharacterArt::info(MuseCharacter::rose, pose);
        const QPointF a = art.layout.point(art.eyes[0]);
        const QPointF b = art.layout.point(art.eyes[1]);
        EXPECT_NEAR(std::hypot(b.x() - a.x(), b.y() - a.y()), 41.53, 0.01) << pose;
    }

    // Poses outside 0…3 are clamped; free companions get the rose rows.
    EXPECT_EQ(PremiumCharacterArt::rawInfo(MuseCharacter::lavender, -5).layout.sourceRect, QRectF(24, 8, 344, 1000));
    EXPECT_EQ(PremiumCharacterArt::rawInfo(MuseCharacter::lavender, 9).layout.sourceRect, QRectF(1056, 340, 476, 650));
    EXPECT_EQ(PremiumCharacterArt::rawInfo(MuseCharacter::midnight, 3).layout.exclusions.size(), 2u);

    const PremiumCharacterArt lavender0 = PremiumCharacterArt::rawInfo(MuseCharacter::lavender, 0);
    EXPECT_EQ(lavender0.head(), QPointF(198.5, 94));
    EXPECT_EQ(lavender0.faceRect(), QRectF(128.5, 19, 140, 150));
}

TEST(PremiumCharacterArt, PresentationCropsAndSizes)
{
    struct Crop {
        MuseCharacter character;
        int pose;
        QRectF crop;
    };
    const Crop crops[] = {
        {MuseCharacter::lavender, 0, QRectF(40, 12, 176, 496)},
        {MuseCharacter::chestnut, 3, QRectF(3, 236, 250, 272)},
    };
    for (const Crop& c : crops)
        EXPECT_EQ(PremiumCharacterArt::info(c.character, c.pose).presentationCrop(), c.crop)
            << MuseCharacters::rawValue(c.character).toStdString() << c.pose;

    // Every crop lies inside the picture with whole-pixel edges.
    for (MuseCharacter character : {MuseCharacter::lavender, MuseCharacter::chestnut, MuseCharacter::rose})
        for (int pose = 0; pose < 4; ++pose) {
            const QRectF crop = PremiumCharacterArt::info(character, pose).presentationCrop();
            EXPECT_TRUE(QRectF(0, 0, 256, 512).contains(crop));
            EXPECT_EQ(crop, QRectF(crop.toRect()));
        }

    const QRectF rose3 = PremiumCharacterArt::info(MuseCharacter::rose, 3).presentationCrop();
    EXPECT_EQ(rose3.width(), 198);
    EXPECT_EQ(rose3.height(), 242);
    struct Size {
        MuseCharacter character;
        int pose;
        QSizeF available;
        double width, height;
    };
    const Size sizes[] = {
        {MuseCharacter::rose, 3, QSizeF(200, 200), 134.2, 164},           // held to 82 % of the height
        {MuseCharacter::lavender, 0, QSizeF(200, 1000), 200, 200 * 496.0 / 176},  // width-bound
        {MuseCharacter::lavender, 1, QSizeF(1000, 100), -1, 90},          // held to 90 %
        {MuseCharacter::lavender, 2, QSizeF(1000, 100), -1, 100},
    };
    for (const Size& s : sizes) {
        const QSizeF got = PremiumCharacterArt::presentationSize(s.character, s.pose, s.available);
        EXPECT_NEAR(got.height(), s.height, 0.05);
        if (s.width >= 0) {
            EXPECT_NEAR(got.width(), s.width, 0.05);
        }
        const QRectF crop = PremiumCharacterArt::info(s.character, s.pose).presentationCrop();
        EXPECT_NEAR(got.width() / got.height(), crop.width() / crop.height(), 1e-9) << "keeps the crop's proportions";
    }
}

TEST(PremiumCharacterArt, HeadCentres)
{
    struct Row {
        MuseCharacter character;
        int pose;
        QPointF head;
    };
    const Row rows[] = {
        {MuseCharacter::midnight, 7, {198, 188}}, {MuseCharacter::midnight, 0, {350, 187}},
        {MuseCharacter::blonde, -2, {285, 132}},  {MuseCharacter::blonde, 1, {230, 135}},
        {MuseCharacter::blonde, 3, {290, 147}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MuseCharacters::headCenter(row.character, row.pose), row.head)
            << MuseCharacters::rawValue(row.character).toStdString() << row.pose;

    // A premium head is the eyes' midpoint mapped through the equal-face layout.
    const PremiumCharacterArt art = PremiumCharacterArt::info(MuseCharacter::chestnut, 3);
    const QPointF expected = art.layout.point(QPointF(1483, 362));
    EXPECT_EQ(MuseCharacters::headCenter(MuseCharacter::chestnut, 3), expected);
    EXPECT_NEAR(expected.x(), 16 + (1483 - 1216) * 480.0 / 555, 1e-9);
}

TEST(PremiumArtworkVerifier, ByteWindowAndDigest)
{
    const auto digestOf = [](const QByteArray& data) {
        return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    };
    struct Case {
        qsizetype size;
        bool accepted;
    };
    const Case cases[] = {{100000, false}, {100001, true}, {4000000, true}, {4000001, false}};
    for (const Case& c : cases) {
        const QByteArray data(c.size, 'x');
        const PremiumArtworkVerifier::DigestTable table{{QStringLiteral("rose"), digestOf(data)}};
        EXPECT_EQ(PremiumArtworkVerifier::accepts(data, MuseCharacter::rose, table), c.accepted) << c.size;
        EXPECT_FALSE(PremiumArtworkVerifier::accepts(data, MuseCharacter::lavender, table)) << "no entry";
    }
    QByteArray data(200000, 'x');
    const PremiumArtworkVerifier::DigestTable table{{QStringLiteral("rose"), digestOf(data)}};
    data[1234] = 'y';
    EXPECT_FALSE(PremiumArtworkVerifier::accepts(data, MuseCharacter::rose, table)) << "one byte changed";
    // Upper-case digests do not match: the comparison is on lowercase text.
    const QByteArray same(200000, 'x');
    EXPECT_FALSE(PremiumArtworkVerifier::accepts(same, MuseCharacter::rose, {{QStringLiteral("rose"), digestOf(same).toUpper()}}));
    // The free companions are never accepted.
    EXPECT_FALSE(PremiumArtworkVerifier::accepts(same, MuseCharacter::blonde, {{QStringLiteral("blonde"), digestOf(same)}}));
}

TEST(PremiumArtworkVerifier, Dimensions)
{
    EXPECT_FALSE(PremiumArtworkVerifier::acceptsDimensions(1536, 1024, MuseCharacter::chestnut));
    EXPECT_TRUE(PremiumArtworkVerifier::acceptsDimensions(1536, 1024, MuseCharacter::rose));
    EXPECT_TRUE(PremiumArtworkVerifier::acceptsDimensions(1536, 1024, MuseCharacter::lavender));
    EXPECT_TRUE(PremiumArtworkVerifier::acceptsDimensions(1774, 887, MuseCharacter::chestnut));
    EXPECT_FALSE(PremiumArtworkVerifier::acceptsDimensions(1774, 888, MuseCharacter::chestnut));
    EXPECT_FALSE(PremiumArtworkVerifier::acceptsDimensions(1536, 1024, MuseCharacter::blonde));
    EXPECT_FALSE(PremiumArtworkVerifier::acceptsDimensions(1536, 1024, MuseCharacter::midnight));
}

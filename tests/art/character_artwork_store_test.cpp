#include "art/character_artwork_store.h"

#include "art/static_character_artwork.h"
#include "art_test_support.h"
#include "growth/event_hub.h"
#include "support/grid_pixel_art.h"

#include <gtest/gtest.h>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

const QColor red(200, 0, 0);
const QColor colours[4] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200), QColor(200, 200, 0)};

// Four mood columns, each in its own colour.
QImage moodSheet(int cellWidth = 64, int cellHeight = 128)
{
    QImage sheet(cellWidth * 4, cellHeight, QImage::Format_RGBA8888_Premultiplied);
    QPainter p(&sheet);
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRect(i * cellWidth, 0, cellWidth, cellHeight), colours[i]);
    return sheet;
}

Rgba rgba(QColor c) { return {c.red(), c.green(), c.blue(), c.alpha()}; }

}  // namespace

TEST(StaticCharacterArtwork, FreeColumnIsStretchedOverThePicture)
{
    // A 512 × 1024 cell is halved exactly and copied byte for byte, half transparency included.
    QImage sheet(2048, 1024, QImage::Format_RGBA8888_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter(&sheet).fillRect(QRect(1024, 0, 512, 1024), QColor(100, 50, 0, 128));
    const QImage out = StaticCharacterArtwork::render(sheet, 2, std::nullopt);
    ASSERT_EQ(out.size(), QSize(256, 512));
    EXPECT_EQ(out.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(out.bytesPerLine(), 1024);
    const Rgba drawn = pixel(sheet, 1100, 10);
    for (QPoint p : {QPoint(0, 0), QPoint(255, 511), QPoint(128, 256)})
        EXPECT_EQ(pixel(out, p.x(), p.y()), drawn) << "copied, not blended over the transparent picture";
    EXPECT_TRUE(StaticCharacterArtwork::render(QImage(), 0, std::nullopt).isNull());
}

TEST(StaticCharacterArtwork, LayoutGeometry)
{
    // A figure 300 units wide (scale 1) starts at column 53 and stands on row 504.
    const QImage sheet = filled(300, 992, red);
    const QImage out = StaticCharacterArtwork::render(sheet, 0, SpritePoseLayout(QRectF(0, 0, 300, 992)));
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(opaqueBounds(out), QRect(53, 8, 150, 496));
    for (int row = 504; row < 512; ++row)
        EXPECT_EQ(pixel(out, 128, row)[3], 0) << row;
    EXPECT_EQ(pixel(out, 128, 503), rgba(red));
}

// A premium sheet painted for the render's sampling gives back, pixel for pixel, the picture it
// was painted from: every art pixel on the 4 × 4 grid of the picture, no colour blended. Each
// real layout of the three premium companions, at its own fractional scale.
TEST(StaticCharacterArtwork, PremiumFiguresAreSampledByNearestPixelOntoThePictureGrid)
{
    for (MuseCharacter character : {MuseCharacter::lavender, MuseCharacter::chestnut, MuseCharacter::rose}) {
        const QSize sheetSize = character == MuseCharacter::chestnut ? QSize(1774, 887) : QSize(1536, 1024);
        for (int pose = 0; pose < 4; ++pose) {
            SCOPED_TRACE(::testing::Message() << MuseCharacters::rawValue(character).toStdString() << " pose " << pose);
            // (the exclusions are left out here: they are tested on their own below)
            const SpritePoseLayout info = PremiumCharacterArt::info(character, pose).layout;
            const SpritePoseLayout layout(info.sourceRect, {}, info.fixedScale);
            const QImage expected = gridPicture(gridFigure(layout));
            const QImage out = StaticCharacterArtwork::render(sheetSampledOnto(expected, layout, sheetSize), pose, layout);
            ASSERT_FALSE(out.isNull());
            const QImage drawn = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            int wrong = 0;
            const QRect figure = gridFigure(layout);
            for (int y = figure.top(); y <= figure.bottom(); ++y)
                for (int x = figure.left(); x <= figure.right(); ++x)
                    wrong += drawn.pixel(x, y) != expected.pixel(x, y);
            EXPECT_EQ(wrong, 0) << "of " << figure.width() * figure.height() << " pixels";
        }
    }
    // Pixel (c, r) takes the sheet pixel under the centre of its footprint: at a scale of one
    // half (fixed scale 1) that is sheet pixel 2c + 1, never a blend of 2c and 2c + 1.
    QImage stripes(200, 400, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 400; ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(200, 40, 40) : qRgb(40, 40, 200));
    const QImage out = StaticCharacterArtwork::render(stripes, 0, SpritePoseLayout(QRectF(0, 0, 200, 400), {}, 1.0));
    EXPECT_EQ(opaqueColours(out), (std::set<QRgb>{qRgb(200, 40, 40)}));
}

// The pixel sampled is the pixel tested against the exclusions: where a footprint begins just
// before an excluded strip but its centre lies in it, the strip's colour is not copied.
TEST(StaticCharacterArtwork, NoPixelOfAnExcludedStripIsCopied)
{
    QImage sheet(200, 400, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(qRgb(200, 0, 0));
    const QRectF strip(11, 0, 10, 400);  // odd: footprints of two sheet pixels straddle its edges
    for (int x = 11; x < 21; ++x)
        for (int y = 0; y < 400; ++y)
            sheet.setPixel(x, y, qRgb(0, 200, 0));  // a neighbour's arm
    const QImage out = StaticCharacterArtwork::render(sheet, 0, SpritePoseLayout(QRectF(0, 0, 200, 400), {strip}, 1.0));
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(opaqueColours(out), (std::set<QRgb>{qRgb(200, 0, 0)}));
}

TEST(StaticCharacterArtwork, EveryCompanionIsDrawnInArtPixelsOfFour)
{
    for (MuseCharacter character : MuseCharacters::allCases())
        for (int pose = 0; pose < 4; ++pose)
            EXPECT_EQ(StaticCharacterArtwork::artPixel(character, pose), 4) << MuseCharacters::rawValue(character).toStdString();
}

TEST(StaticCharacterArtwork, ExclusionsAreHalfOpenOnTheSheet)
{
    // Fixed scale 1: every picture pixel c maps back to sheet column 2c.
    const QImage sheet = filled(200, 400, red);
    const SpritePoseLayout layout(QRectF(0, 0, 200, 400), {QRectF(10, 0, 10, 400)}, 1.0);
    const QImage out = StaticCharacterArtwork::render(sheet, 0, layout);
    ASSERT_FALSE(out.isNull());
    const int ox = static_cast<int>((512 - 200) / 2 * 0.5);  // 78
    const int y = 400;
    EXPECT_EQ(pixel(out, ox + 4, y)[3], 255);   // sheet x 8
    EXPECT_EQ(pixel(out, ox + 5, y)[3], 0);     // sheet x 10, left edge inside
    EXPECT_EQ(pixel(out, ox + 9, y)[3], 0);     // sheet x 18
    EXPECT_EQ(pixel(out, ox + 10, y)[3], 255);  // sheet x 20, right edge outside
}

TEST(StaticCharacterArtwork, CutsAreClippedNotPadded)
{
    // Half the source rectangle lies beyond the sheet: the part inside is stretched over the
    // whole destination, with no transparent padding.
    const QImage sheet = filled(100, 200, red);
    const SpritePoseLayout layout(QRectF(50, 0, 100, 200));
    const QImage out = StaticCharacterArtwork::render(sheet, 0, layout);
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(opaqueBounds(out), QRect(8, 24, 240, 480));

    EXPECT_TRUE(StaticCharacterArtwork::render(sheet, 0, SpritePoseLayout(QRectF(300, 0, 50, 50))).isNull());
    EXPECT_TRUE(StaticCharacterArtwork::render(sheet, 7, std::nullopt).isNull()) << "column beyond the sheet";
}

TEST(StaticCharacterArtwork, TruncationGuards)
{
    EXPECT_EQ(StaticCharacterArtwork::truncated(-2.7), -2);
    EXPECT_EQ(StaticCharacterArtwork::truncated(2.7), 2);
    EXPECT_EQ(StaticCharacterArtwork::truncated(std::nan(""), 5), 5);
    EXPECT_EQ(StaticCharacterArtwork::truncated(1e300, 5), 5);
    EXPECT_EQ(StaticCharacterArtwork::truncated(-INFINITY, 1), 1);
    // A layout with a NaN scale draws nothing rather than something undefined.
    const QImage sheet = filled(100, 200, red);
    const QImage out = StaticCharacterArtwork::render(sheet, 0, SpritePoseLayout(QRectF(0, 0, 100, 200), {}, std::nan("")));
    EXPECT_TRUE(out.isNull() || opaqueBounds(out).width() <= 1);
}

TEST(StaticCharacterArtwork, PaletteSheetsKeepTheirColoursWhenShrunk)
{
    // A palette picture (as a PNG with few colours decodes) shrunk below one half must keep its
    // colours: skin, hair and dress tones that are not web-safe stay as they are.
    const QList<QRgb> table{qRgba(0, 0, 0, 0), qRgb(252, 218, 194), qRgb(201, 137, 93), qRgb(196, 176, 236)};
    QImage sheet(300, 600, QImage::Format_Indexed8);
    sheet.setColorTable(table);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            sheet.setPixel(x, y, y < 200 ? 1 : y < 400 ? 2 : 3);
    // Fixed scale 0.4 in layout units: the picture is 0.2 of the sheet.
    const SpritePoseLayout layout(QRectF(0, 0, 300, 600), {}, 0.4);
    const QImage out = StaticCharacterArtwork::render(sheet, 0, layout);
    ASSERT_FALSE(out.isNull());
    const QRect box = opaqueBounds(out);
    ASSERT_EQ(box.size(), QSize(60, 120));
    // Well inside each band the colour is exact.
    const int x = box.center().x();
    for (auto [row, colour] : {std::pair{box.top() + 15, table[1]}, {box.top() + 60, table[2]}, {box.top() + 105, table[3]}}) {
        const Rgba got = pixel(out, x, row);
        EXPECT_EQ(got, (Rgba{qRed(colour), qGreen(colour), qBlue(colour), 255})) << "row " << row;
    }
}

class ArtworkStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ensureWidgetsApplication(); }

    CharacterArtworkStore makeStore(EventHub* hub = nullptr)
    {
        return CharacterArtworkStore(files.bundle(), [this](MuseCharacter) { return worn; },
                                     [this] { return look; }, hub);
    }

    TempBundle files;
    PetOutfit worn = PetOutfit::classic;
    DressupLook look;
};

TEST_F(ArtworkStoreTest, KeysSheetsAndColumns)
{
    ASSERT_TRUE(files.write(QStringLiteral("thermal-muse-dark-sprites-v2"), moodSheet()));
    ASSERT_TRUE(files.write(QStringLiteral("thermal-muse-sprites-v2"), moodSheet()));
    CharacterArtworkStore store(files.bundle(), [this](MuseCharacter) { return worn; }, [this] { return look; });

    // An outfit she is not offered and a look she never wears are both ignored.
    const QImage dark = store.image(MuseCharacter::midnight, ThermalMood::hot, PetOutfit::lace,
                                    DressupLook(HairColor::ash));
    ASSERT_FALSE(dark.isNull());
    EXPECT_EQ(store.images().keys(), QStringList{QStringLiteral("midnight-2")});
    EXPECT_EQ(store.sheetKeys(), QStringList{QStringLiteral("thermal-muse-dark-sprites-v2")});
    EXPECT_EQ(pixel(dark, 128, 256), rgba(colours[2]));

    // Without an outfit the worn one is used; classic and the default look give 'blonde-0'.
    EXPECT_FALSE(store.image(MuseCharacter::blonde, ThermalMood::cool).isNull());
    EXPECT_TRUE(store.images().contains(QStringLiteral("blonde-0")));

    struct Key {
        MuseCharacter character;
        PetOutfit outfit;
        ThermalMood mood;
        DressupLook look;
        const char* key;
    };
    const Key keys[] = {
        {MuseCharacter::blonde, PetOutfit::classic, ThermalMood::hot, DressupLook(), "blonde-2"},
        {MuseCharacter::blonde, PetOutfit::lace, ThermalMood::overload, DressupLook(HairColor::ash, ShoeColor::red),
         "blonde-lace-3#ash-red"},
        {MuseCharacter::lavender, PetOutfit::classic, ThermalMood::warm, DressupLook(), "lavender-1"},
    };
    for (const Key& k : keys)
        EXPECT_EQ(CharacterArtworkStore::imageKey(k.character, k.outfit, k.mood, k.look), QLatin1String(k.key));
    EXPECT_EQ(CharacterArtworkStore::sheetKey(QStringLiteral("thermal-muse-outfit-lace-v1"),
                                              DressupLook(HairColor::cherry)),
              QStringLiteral("thermal-muse-outfit-lace-v1#cherry-original"));
}

TEST_F(ArtworkStoreTest, PremiumPreviewAndPoseRectangles)
{
    // The preview is drawn whole at pose 0's scale.
    ASSERT_TRUE(files.write(QStringLiteral("premium-lavender-preview"), filled(200, 400, red)));
    QImage sheet(1536, 1024, QImage::Format_RGBA8888_Premultiplied);
    sheet.fill(colours[3]);
    const QRect pose1 = PremiumCharacterArt::rawInfo(MuseCharacter::lavender, 1).layout.sourceRect.toRect();
    QPainter(&sheet).fillRect(pose1, colours[1]);
    ASSERT_TRUE(files.write(QStringLiteral("premium-lavender-sprites-v3"), sheet));
    CharacterArtworkStore store = makeStore();

    const QImage cool = store.image(MuseCharacter::lavender, ThermalMood::cool);
    ASSERT_FALSE(cool.isNull());
    const double s = PremiumCharacterArt::info(MuseCharacter::lavender, 0).layout.scale();
    const int tw = static_cast<int>(200 * s * 0.5);
    const int th = static_cast<int>(400 * s * 0.5);
    const SpritePoseLayout preview(QRectF(0, 0, 200, 400), {}, s);
    EXPECT_EQ(opaqueBounds(cool), QRect(static_cast<int>(preview.destination().left() * 0.5),
                                        static_cast<int>(preview.destination().top() * 0.5), tw, th));

    // Warm is pose 1's rectangle of the stage 2–4 sheet: none of the neighbouring colour shows.
    const QImage warm = store.image(MuseCharacter::lavender, ThermalMood::warm);
    ASSERT_FALSE(warm.isNull());
    const QRectF d = PremiumCharacterArt::info(MuseCharacter::lavender, 1).layout.destination();
    const QRect bounds = opaqueBounds(warm);
    EXPECT_EQ(bounds.left(), static_cast<int>(d.left() * 0.5));
    EXPECT_EQ(bounds.bottom(), static_cast<int>(d.top() * 0.5) + static_cast<int>(d.height() * 0.5) - 1);
    EXPECT_GE(bounds.bottom(), 502) << "standing on the line y = 1008, within truncation";
    for (int y = bounds.top(); y <= bounds.bottom(); y += 17)
        for (int x = bounds.left(); x <= bounds.right(); x += 13)
            EXPECT_EQ(pixel(warm, x, y), rgba(colours[1]));
    EXPECT_TRUE(store.sheetKeys().contains(QStringLiteral("premium-lavender-preview")));
    EXPECT_TRUE(store.sheetKeys().contains(QStringLiteral("premium-lavender-sprites-v3")));
}

TEST_F(ArtworkStoreTest, MissingSheetCachesNothingUntilItExists)
{
    CharacterArtworkStore store = makeStore();
    EXPECT_TRUE(store.image(MuseCharacter::blonde, ThermalMood::warm, PetOutfit::lace).isNull());
    EXPECT_TRUE(store.images().isEmpty());
    EXPECT_TRUE(store.sheetKeys().isEmpty());
    ASSERT_TRUE(files.write(QStringLiteral("thermal-muse-outfit-lace-v1"), moodSheet()));
    const QImage warm = store.image(MuseCharacter::blonde, ThermalMood::warm, PetOutfit::lace);
    ASSERT_FALSE(warm.isNull());
    EXPECT_EQ(pixel(warm, 10, 10), rgba(colours[1]));
    EXPECT_EQ(store.images().keys(), QStringList{QStringLiteral("blonde-lace-1")});
}

TEST_F(ArtworkStoreTest, LookChangePurgesAfterTheEventLoopRuns)
{
    for (const char* name : {"thermal-muse-sprites-v2", "thermal-muse-outfit-lace-v1", "thermal-muse-dark-sprites-v2",
                             "premium-rose-sprites-v3"}) {
        const QImage sheet = QLatin1String(name).startsWith(QLatin1String("premium"))
                                 ? filled(1536, 1024, red)
                                 : moodSheet();
        ASSERT_TRUE(files.write(QLatin1String(name), sheet));
    }
    EventHub hub;
    CharacterArtworkStore store = makeStore(&hub);
    int published = 0;
    QObject::connect(&store, &CharacterArtworkStore::revisionChanged, [&](int) { ++published; });

    ASSERT_FALSE(store.image(MuseCharacter::blonde, ThermalMood::cool).isNull());
    ASSERT_FALSE(store.image(MuseCharacter::blonde, ThermalMood::overload, PetOutfit::lace,
                             DressupLook(HairColor::ash, ShoeColor::red)).isNull());
    ASSERT_FALSE(store.image(MuseCharacter::midnight, ThermalMood::cool).isNull());
    ASSERT_FALSE(store.image(MuseCharacter::rose, ThermalMood::hot).isNull());
    const QStringList sheetsBefore = store.sheetKeys();
    ASSERT_TRUE(sheetsBefore.contains(QStringLiteral("thermal-muse-outfit-lace-v1#ash-red")));

    hub.postDressupLookChanged();
    hub.postDressupLookChanged();
    EXPECT_EQ(store.revision(), 0) << "nothing happens before the event loop runs";
    EXPECT_EQ(store.images().size(), 4);
    deliverQueued();
    deliverQueued();

    EXPECT_EQ(store.revision(), 2);
    EXPECT_EQ(published, 2);
    QStringList images = store.images().keys();
    images.sort();
    EXPECT_EQ(images, (QStringList{QStringLiteral("midnight-0"), QStringLiteral("rose-2")}));
    QStringList sheets = store.sheetKeys();
    sheets.sort();
    EXPECT_EQ(sheets, (QStringList{QStringLiteral("premium-rose-sprites-v3"), QStringLiteral("thermal-muse-dark-sprites-v2"),
                                   QStringLiteral("thermal-muse-sprites-v2")}));
}

TEST_F(ArtworkStoreTest, PurgeOfADeletedStoreIsDroppedAndTheLivingOneIsPurgedOnce)
{
    ASSERT_TRUE(files.write(QStringLiteral("thermal-muse-sprites-v2"), moodSheet()));
    EventHub hub;
    CharacterArtworkStore living = makeStore(&hub);
    ASSERT_FALSE(living.image(MuseCharacter::blonde, ThermalMood::cool).isNull());
    int livingPublished = 0;
    QObject::connect(&living, &CharacterArtworkStore::revisionChanged, [&](int) { ++livingPublished; });
    {
        CharacterArtworkStore gone = makeStore(&hub);
        ASSERT_FALSE(gone.image(MuseCharacter::blonde, ThermalMood::hot).isNull());
        hub.postDressupLookChanged();
        deliverQueued();  // the hub's own delivery; both stores' purges are now queued
        EXPECT_EQ(gone.revision(), 0);
    }
    deliverQueued();  // the destroyed store's purge is dropped (the sanitizers see any touch of it)
    EXPECT_EQ(living.revision(), 1);
    EXPECT_EQ(livingPublished, 1);
    EXPECT_TRUE(living.images().isEmpty()) << "the first companion's pictures are drawn afresh";
    deliverQueued();
    EXPECT_EQ(living.revision(), 1) << "one change, one purge";
}

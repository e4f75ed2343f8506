/*
 * Checks the theme from its constants up to painted pixels: palette values, pressure thresholds,
 * the notched outline, button states and heading fonts. Shape and style rules are first tested as
 * plain values, then panels and buttons are painted into small transparent images and single
 * pixels are sampled. Font tests need a GUI application, and the bundled pixel font may be absent,
 * so they either skip or accept the system font. The last test changes the process-wide defaults
 * and language and must restore them.
 */
#include "core/velm_theme.h"

#include "platform/key_value_store.h"
#include "platform/resource_bundle.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "support/test_application.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pellwick;

namespace {

// Qt writes the digits in lower case, while the tables here use upper case. This form leaves out
// alpha, which is why the palette test checks it separately.
QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb).toUpper();
}

// Fonts need an application object that outlives every test.
void ensureGuiApplication()
{
    pellwick::testing::ensureApplication(pellwick::testing::ApplicationKind::gui);
}

// Empty when the font file is not among the resources; the registration test skips its last part
// in that case.
QString builtFontFile()
{
    return FolderResourceBundle::shared().path(VelmTheme::pixelFontResourceName(), QStringLiteral("ttf"));
}

// Rendered pixels compared within a rounding step.
void expectNear(QRgb actual, const QColor& expected, int alpha, const char* where)
{
    // Alpha may be off by 2 and a colour channel by 3, because blending at partial opacity rounds
    // more than once.
    EXPECT_NEAR(qAlpha(actual), alpha, 2) << where;
    // A fully transparent pixel has no meaningful colour, so callers may pass an empty QColor
    // together with alpha 0.
    if (alpha == 0)
        return;
    const QColor got = QColor::fromRgba(actual);
    EXPECT_NEAR(got.red(), expected.red(), 3) << where;
    EXPECT_NEAR(got.green(), expected.green(), 3) << where;
    EXPECT_NEAR(got.blue(), expected.blue(), 3) << where;
}

}  // namespace

TEST(VelmTheme, PaletteTokens)
{
    struct Token {
        const QColor& colour;
        const char* rgb;
    };
    const Token exact[] = {
        {VelmTheme::ink(), "#373754"},      {VelmTheme::muted(), "#756C86"}, {VelmTheme::accent(), "#6B4CAC"},
        {VelmTheme::sky(), "#E3EDFA"},      {VelmTheme::paper(), "#F8F5FF"}, {VelmTheme::lavender(), "#DDD1EF"},
        {VelmTheme::mint(), "#E4F0E9"},     {VelmTheme::edge(), "#8A7E9E"},  {VelmTheme::line(), "#D0C8DF"},
        {VelmTheme::speech(), "#FFF8E7"},   {VelmTheme::cool(), "#677CA9"},  {VelmTheme::calm(), "#47745F"},
        {VelmTheme::warm(), "#946127"},     {VelmTheme::hot(), "#B54D63"},
    };
    for (const auto& t : exact) {
        EXPECT_EQ(hex(t.colour), t.rgb);
        EXPECT_EQ(t.colour.alpha(), 255) << t.rgb;
        // QColor equality also compares the colour model, so a token kept in another model would
        // not equal the same colour built as RGB.
        EXPECT_EQ(t.colour.spec(), QColor::Rgb) << t.rgb;
    }

    struct Fraction {
        const QColor& colour;
        float r, g, b;
    };
    const Fraction fractions[] = {
        {VelmTheme::ember(), 1.0f, 0.82f, 0.35f},
        {VelmTheme::flame(), 1.0f, 0.39f, 0.18f},
        {VelmTheme::soot(), 0.18f, 0.13f, 0.11f},
    };
    for (const auto& f : fractions) {
        // QColor stores channels as 16-bit integers, so a fraction such as 0.82 comes back with a
        // tiny rounding error.
        EXPECT_NEAR(f.colour.redF(), f.r, 1e-4);
        EXPECT_NEAR(f.colour.greenF(), f.g, 1e-4);
        EXPECT_NEAR(f.colour.blueF(), f.b, 1e-4);
        EXPECT_EQ(f.colour.alphaF(), 1.0f);
    }

    // Channels come from their own bits; anything above bit 23 is ignored.
    const QColor c = VelmTheme::color(0xFF123456u);
    EXPECT_EQ(c.red(), 0x12);
    EXPECT_EQ(c.green(), 0x34);
    EXPECT_EQ(c.blue(), 0x56);
    EXPECT_EQ(c.alpha(), 255);
}

TEST(VelmTheme, CompanionTints)
{
    const struct {
        MuseCharacter character;
        const char* rgb;
    } cases[] = {
        {MuseCharacter::blonde, "#FAEED4"},   {MuseCharacter::midnight, "#E0E8F5"}, {MuseCharacter::lavender, "#E5DCEE"},
        {MuseCharacter::chestnut, "#EEE2D6"}, {MuseCharacter::rose, "#F2E1E9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(VelmTheme::characterTint(c.character)), c.rgb) << MuseCharacters::rawValue(c.character).toStdString();
}

TEST(VelmTheme, PressureColourBounds)
{
    // Each threshold belongs to the band above it: 99.9 is calm and 100 is cool, 299.9 is cool and
    // 300 is warm, 600 is already hot. NaN must come out as hot, and since every ordered
    // comparison with NaN is false, the order of the tests in pressureColor matters.
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double percent;
        const QColor& expected;
    } cases[] = {
        {-5, VelmTheme::calm()},     {0, VelmTheme::calm()},     {99.9, VelmTheme::calm()},
        {100, VelmTheme::cool()},    {299.9, VelmTheme::cool()}, {300, VelmTheme::warm()},
        {599.99, VelmTheme::warm()}, {600, VelmTheme::hot()},    {5000, VelmTheme::hot()},
        {inf, VelmTheme::hot()},     {-inf, VelmTheme::calm()},
        {std::numeric_limits<double>::quiet_NaN(), VelmTheme::hot()},
    };
    // Addresses are compared, not values: the function must return a reference to the palette's
    // own colour object, not to an equal copy.
    for (const auto& c : cases)
        EXPECT_EQ(&VelmTheme::pressureColor(c.percent), &c.expected) << c.percent;
}

TEST(VelmPixelShape, CutIsLimitedByTheShorterSide)
{
    // The cut is held between zero and half the shorter side. For a 6 by 20 rectangle half of 6 is
    // 3, so a cut of 4 shrinks to 3; an infinite cut on 50 by 30 gives 15. Negative and NaN cuts
    // give 0.
    const struct {
        double cut;
        QRectF rect;
        double expected;
    } cases[] = {
        {4, QRectF(0, 0, 6, 20), 3},
        {4, QRectF(0, 0, 100, 100), 4},
        {4, QRectF(0, 0, 20, 6), 3},
        {0, QRectF(0, 0, 50, 50), 0},
        {-2, QRectF(0, 0, 50, 50), 0},
        {std::numeric_limits<double>::quiet_NaN(), QRectF(0, 0, 50, 50), 0},
        {std::numeric_limits<double>::infinity(), QRectF(0, 0, 50, 30), 15},
        {4, QRectF(0, 0, 0, 40), 0},
        {4, QRectF(10, 10, -8, -8), 4},  // a rectangle given backwards is normalized
    };
    for (const auto& c : cases)
        EXPECT_EQ(VelmPixelShape(c.cut).effectiveCut(c.rect), c.expected) << c.cut << " " << c.rect.width();
    EXPECT_EQ(VelmPixelShape().cut, 4);
}

TEST(VelmPixelShape, OutlineLosesASquareAtEachCorner)
{
    const auto p = VelmPixelShape(4).points(QRectF(10, 20, 6, 20));  // x 10..16, y 20..40, c = 3
    // Three points for each corner, clockwise from the top left. The width of 6 is used up by two
    // cuts of 3, so the top edge starts and ends at x = 13 and its two end points coincide; the
    // same happens at the bottom.
    const QPointF expected[] = {{13, 20}, {13, 20}, {13, 23}, {16, 23}, {16, 37}, {13, 37},
                                {13, 40}, {13, 40}, {13, 37}, {10, 37}, {10, 23}, {13, 23}};
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(p[i], expected[i]) << i;

    // With no cut the twelve points fall on the four corners: the plain rectangle.
    const QRectF rect(0, 0, 30, 10);
    const QPainterPath plain = VelmPixelShape(0).path(rect);
    EXPECT_EQ(plain.boundingRect(), rect);
    // This point lies close to a corner, so it is inside only if nothing has been cut away.
    EXPECT_TRUE(plain.contains(QPointF(0.5, 0.5)));

    const QPainterPath notched = VelmPixelShape(4).path(QRectF(0, 0, 100, 100));
    EXPECT_EQ(notched.boundingRect(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(notched.elementCount(), 13);  // 12 corners and the closing line
    // With a cut of 4 these points lie within the removed squares, while (5, 1) and (1, 5) in the
    // next loop are just past the same notch.
    for (const QPointF corner : {QPointF(1, 1), QPointF(99, 1), QPointF(99, 99), QPointF(1, 99)})
        EXPECT_FALSE(notched.contains(corner)) << corner.x() << "," << corner.y();
    for (const QPointF inside : {QPointF(5, 1), QPointF(1, 5), QPointF(50, 50), QPointF(95, 99)})
        EXPECT_TRUE(notched.contains(inside)) << inside.x() << "," << inside.y();
}

TEST(VelmButtonStyle, AppearancePerState)
{
    // Opacity is the only thing that state changes: 0.45 when disabled, 0.78 when pressed,
    // otherwise 1. Fill and text depend on prominent alone.
    const struct {
        bool prominent, enabled, pressed;
        QColor fill, text;
        double opacity;
    } cases[] = {
        {false, true, false, VelmTheme::paper(), VelmTheme::ink(), 1.0},
        {false, true, true, VelmTheme::paper(), VelmTheme::ink(), 0.78},
        {false, false, false, VelmTheme::paper(), VelmTheme::ink(), 0.45},
        {true, true, false, VelmTheme::accent(), QColor(Qt::white), 1.0},
        {true, true, true, VelmTheme::accent(), QColor(Qt::white), 0.78},
        {true, false, false, VelmTheme::accent(), QColor(Qt::white), 0.45},
        {true, false, true, VelmTheme::accent(), QColor(Qt::white), 0.45},  // disabled wins over pressed
    };
    for (const auto& c : cases) {
        const VelmButtonAppearance a = VelmButtonStyle(c.prominent).appearance(c.enabled, c.pressed);
        // Joins the three flags into a label for failures, such as 101 for prominent, disabled and
        // pressed.
        const std::string what = std::to_string(c.prominent) + std::to_string(c.enabled) + std::to_string(c.pressed);
        EXPECT_EQ(a.fill, c.fill) << what;
        EXPECT_EQ(a.textColor, c.text) << what;
        EXPECT_DOUBLE_EQ(a.opacity, c.opacity) << what;
        EXPECT_EQ(a.outline, VelmTheme::edge()) << what;
        EXPECT_EQ(a.outlineWidth, 1) << what;
        EXPECT_EQ(a.cut, 3) << what;
        EXPECT_EQ(a.padding, QMarginsF(13, 9, 13, 9)) << what;
    }
    const QFont label = VelmButtonStyle().labelFont();
    EXPECT_EQ(label.pixelSize(), 12);
    EXPECT_EQ(label.weight(), QFont::Medium);
    EXPECT_FALSE(VelmButtonStyle().prominent);
}

TEST(VelmPainting, PanelFillsInsideTheNotchesAndOutlinesTheEdge)
{
    QImage image(40, 20, QImage::Format_ARGB32);
    // Starting from full transparency lets an unpainted notch show up as alpha 0.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        paintVelmPanel(painter, QRectF(image.rect()), VelmPanelStyle(VelmTheme::sky()));
    }
    expectNear(image.pixel(0, 0), {}, 0, "top-left notch");
    // Pixel (2, 2) stays empty only if the notch is at least three pixels deep, so this checks
    // more than the outermost corner.
    expectNear(image.pixel(2, 2), {}, 0, "inside the notch");
    expectNear(image.pixel(39, 19), {}, 0, "bottom-right notch");
    expectNear(image.pixel(20, 10), VelmTheme::sky(), 255, "middle");
    // The edge at opacity 0.6 over the fill.
    const auto blend = [](int over, int under) { return static_cast<int>(std::lround(0.6 * over + 0.4 * under)); };
    // For red, the edge has 138 and the sky 227: 0.6 * 138 + 0.4 * 227 = 173.6, which rounds to
    // 174.
    const QColor edgeOnSky(blend(VelmTheme::edge().red(), VelmTheme::sky().red()),
                           blend(VelmTheme::edge().green(), VelmTheme::sky().green()),
                           blend(VelmTheme::edge().blue(), VelmTheme::sky().blue()));
    expectNear(image.pixel(20, 0), edgeOnSky, 255, "top edge");
    expectNear(image.pixel(0, 10), edgeOnSky, 255, "left edge");
    // One pixel further in the plain fill is back, so the outline is one pixel wide and does not
    // bleed inwards.
    expectNear(image.pixel(20, 1), VelmTheme::sky(), 255, "just inside the edge");
}

TEST(VelmPainting, DisabledProminentButtonShowsAccentAtReducedOpacityAlsoWhenPressed)
{
    for (const bool pressed : {false, true}) {
        QImage image(60, 30, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            // The empty label keeps text out of the sampled centre, so that pixel shows the fill
            // alone.
            paintVelmButton(painter, QRectF(image.rect()), VelmButtonStyle(true), false, pressed, QString());
        }
        // 0.45 * 255 is 114.75, hence 115. ARGB32 pixels are not premultiplied, so the colour
        // still reads as the accent while only alpha drops.
        expectNear(image.pixel(30, 15), VelmTheme::accent(), 115, pressed ? "pressed" : "released");
        expectNear(image.pixel(0, 0), {}, 0, "corner notch");
    }
}

TEST(VelmTheme, HeadingRule)
{
    const HeadingFontSpec english = VelmTheme::headingSpec(16, AppLanguage::english, QStringLiteral("Silkscreen"));
    EXPECT_EQ(english, (HeadingFontSpec{QStringLiteral("Silkscreen"), 16, QFont::Normal, true}));

    // Korean always takes the system font; so does English when the pixel font is missing.
    const HeadingFontSpec korean = VelmTheme::headingSpec(16, AppLanguage::korean, QStringLiteral("Silkscreen"));
    EXPECT_EQ(korean, (HeadingFontSpec{QString(), 16, QFont::DemiBold, false}));
    // An empty family name stands for a missing pixel font, and the result must match the Korean
    // one in every field.
    EXPECT_EQ(VelmTheme::headingSpec(16, AppLanguage::english, QString()), korean);

    // QFont accepts only pixel sizes above zero, so a size of 0 is raised to 1.
    EXPECT_EQ(VelmTheme::headingSpec(0, AppLanguage::korean, {}).pixelSize, 1);
    const QFont f = VelmTheme::font(english);
    EXPECT_EQ(f.family(), "Silkscreen");
    EXPECT_EQ(f.pixelSize(), 16);
}

TEST(VelmTheme, PixelFontRegistrationFromResources)
{
    ensureGuiApplication();
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // The folder has no font file yet, so this covers the failed lookup; the junk file below
    // covers a file that is found but cannot be loaded.
    EXPECT_TRUE(VelmTheme::registerPixelFont(FolderResourceBundle(empty.path())).isEmpty());

    // A file by the right name that is not a font registers nothing.
    QFile junk(QDir(empty.path()).filePath(QStringLiteral("Silkscreen-Regular.ttf")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a font");
    junk.close();
    EXPECT_TRUE(VelmTheme::registerPixelFont(FolderResourceBundle(empty.path())).isEmpty());

    const QString fontFile = builtFontFile();
    // Skipping comes after both failure cases, so those are checked even in a build without the
    // font.
    if (fontFile.isEmpty())
        GTEST_SKIP() << "the pixel font was not fetched for this build";
    // A second folder is needed because QFile::copy does not overwrite, and the first one already
    // holds the junk file under this name.
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(fontFile, QDir(folder.path()).filePath(QStringLiteral("Silkscreen-Regular.ttf"))));
    EXPECT_EQ(VelmTheme::registerPixelFont(FolderResourceBundle(folder.path())), "Silkscreen");
}

TEST(VelmTheme, HeadingFollowsTheInterfaceLanguage)
{
    ensureGuiApplication();
    MemoryKeyValueStore store;
    installStandardDefaults(&store);
    L10n::resetForTesting();

    L10n::setLanguage(AppLanguage::korean);
    const QFont korean = VelmTheme::heading(18);
    EXPECT_EQ(korean.pixelSize(), 18);
    EXPECT_EQ(korean.weight(), QFont::DemiBold);
    EXPECT_EQ(korean.family(), QFont().family());

    L10n::setLanguage(AppLanguage::english);
    const QFont english = VelmTheme::heading(18);
    EXPECT_EQ(english.pixelSize(), 18);
    // Either outcome is valid, depending on whether the pixel font could be registered, so the
    // test follows the family the theme reports.
    if (VelmTheme::pixelFontFamily().isEmpty()) {
        EXPECT_EQ(english.family(), QFont().family());  // falls back to the system font
        EXPECT_EQ(english.weight(), QFont::DemiBold);
    } else {
        EXPECT_EQ(english.family(), VelmTheme::pixelFontFamily());
        EXPECT_NE(english.family(), korean.family());
    }

    L10n::setLanguage(AppLanguage::korean);
    // Switching back must give the same font as before, so nothing of the English choice may
    // linger.
    EXPECT_EQ(VelmTheme::heading(18), korean);

    // The store is local to this test, so the pointer to it must be withdrawn before returning.
    // The checks above are EXPECTs, which carry on after a failure; an ASSERT would return early
    // and leave the pointer dangling.
    installStandardDefaults(nullptr);
    L10n::resetForTesting();
}

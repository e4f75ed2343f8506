#include "art/dressup_tint.h"

#include "platform/resource_bundle.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

using namespace pellwick;

namespace {

using Pixel = std::array<int, 4>;

// A premultiplied RGBA picture filled with one pixel value, one pixel per entry.
QImage picture(const std::vector<Pixel>& row, int height = 1)
{
    QImage image(static_cast<int>(row.size()), height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (size_t x = 0; x < row.size(); ++x)
            for (size_t k = 0; k < 4; ++k)
                line[x * 4 + k] = static_cast<uchar>(row[x][k]);
    }
    return image;
}

Pixel pixelAt(const QImage& image, int x, int y = 0)
{
    const QImage c = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const uchar* line = c.constScanLine(y);
    return {line[x * 4], line[x * 4 + 1], line[x * 4 + 2], line[x * 4 + 3]};
}

constexpr Pixel fullHair{255, 0, 0, 255};
constexpr Pixel fullShoe{0, 255, 0, 255};
constexpr Pixel fullBoth{255, 255, 0, 255};
constexpr Pixel grey{128, 128, 128, 255};

}  // namespace

TEST(DressupTint, WorkedPixelUnderFullHairWeight)
{
    const QImage sheet = picture({grey});
    const QImage out = DressupTint::apply(sheet, picture({fullHair}), DressupLook(HairColor::ash));
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(pixelAt(out, 0), (Pixel{101, 77, 60, 255}));
    EXPECT_EQ(pixelAt(sheet, 0), grey) << "the caller's sheet is left as it was";

    // A sheet in another format (straight alpha) is read premultiplied.
    QImage straight(1, 1, QImage::Format_ARGB32);
    straight.setPixel(0, 0, qRgba(128, 128, 128, 255));
    EXPECT_EQ(pixelAt(DressupTint::apply(straight, picture({fullHair}), DressupLook(HairColor::ash)), 0),
              (Pixel{101, 77, 60, 255}));
}

TEST(DressupTint, TransparentAndHalfTransparentPixels)
{
    const QImage sheet = picture({{0, 0, 0, 0}, {64, 64, 64, 128}, {10, 20, 30, 255}});
    const QImage mask = picture({fullBoth, fullHair, {0, 0, 0, 0}});
    const QImage out = DressupTint::apply(sheet, mask, DressupLook(HairColor::ash, ShoeColor::red));
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(pixelAt(out, 0), (Pixel{0, 0, 0, 0}));  // transparent stays whatever the mask says
    // Colour 0.5 grey at half alpha: recoloured, alpha kept and premultiplied again.
    EXPECT_EQ(pixelAt(out, 1), (Pixel{50, 38, 30, 128}));
    EXPECT_EQ(pixelAt(out, 2), (Pixel{10, 20, 30, 255}));  // a transparent mask pixel weighs nothing
}

TEST(DressupTint, OnlyChannelsWithARampApply)
{
    // Hair blonde has no ramp: the mask's red is ignored, the green drives the shoes.
    const QImage sheet = picture({grey, grey, grey});
    const QImage mask = picture({fullHair, fullShoe, {0, 128, 0, 255}});
    const QImage out = DressupTint::apply(sheet, mask, DressupLook(ShoeColor::red));
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(pixelAt(out, 0), grey);
    // L = 0.502 reads the shoe ramp at 0.676: mid to light by u = 0.148.
    EXPECT_EQ(pixelAt(out, 1), (Pixel{208, 50, 60, 255}));
    const Pixel half = pixelAt(out, 2);
    EXPECT_GT(half[0], 128);
    EXPECT_LT(half[0], 208);
    EXPECT_EQ(half[3], 255);

    // Shoes read their ramp at 0.65 L + 0.35: black never reaches the ramp's dark end.
    const QImage black = DressupTint::apply(picture({{0, 0, 0, 255}}), picture({fullShoe}), DressupLook(ShoeColor::white));
    const Pixel p = pixelAt(black, 0);
    EXPECT_GT(p[0], 118);
    EXPECT_LT(p[0], 226);
}

TEST(DressupTint, SizeMismatchGivesNothing)
{
    EXPECT_TRUE(DressupTint::apply(picture({grey, grey}), picture({fullHair}), DressupLook(HairColor::ash)).isNull());
    EXPECT_TRUE(DressupTint::apply(picture({grey}), picture({fullHair}, 2), DressupLook(HairColor::ash)).isNull());
    EXPECT_TRUE(DressupTint::apply(QImage(), QImage(), DressupLook(HairColor::ash)).isNull());
}

class DressupTintBundle : public ::testing::Test {
protected:
    void save(const QString& name, const QImage& image)
    {
        ASSERT_TRUE(image.save(dir.filePath(name + ".png"), "PNG"));
    }
    QTemporaryDir dir;
    FolderResourceBundle bundle{dir.path()};
};

TEST_F(DressupTintBundle, MaskFallbacks)
{
    const QImage sheet = picture({grey, grey});
    save("sheet", sheet);
    save("sheet-mask", picture({fullHair, {0, 0, 0, 255}}));
    save("plain", sheet);  // no mask at all
    save("narrow", sheet);
    save("narrow-mask", picture({fullHair}));  // one pixel narrower than its sheet
    save("tall", sheet);
    save("tall-mask", picture({fullHair, fullHair}, 2));

    const DressupLook ash(HairColor::ash);
    const QImage tinted = DressupTint::loadSheet("sheet", bundle, ash);
    ASSERT_FALSE(tinted.isNull());
    EXPECT_EQ(pixelAt(tinted, 0), (Pixel{101, 77, 60, 255}));
    EXPECT_EQ(pixelAt(tinted, 1), grey);

    // The default look never loads the mask.
    EXPECT_EQ(pixelAt(DressupTint::loadSheet("sheet", bundle, DressupLook()), 0), grey);
    // Missing or misfit masks give the plain sheet.
    for (const char* name : {"plain", "narrow", "tall"}) {
        const QImage out = DressupTint::loadSheet(name, bundle, ash);
        ASSERT_FALSE(out.isNull()) << name;
        EXPECT_EQ(out.size(), sheet.size()) << name;
        EXPECT_EQ(pixelAt(out, 0), grey) << name;
    }
    // A missing sheet gives nothing, with or without a look.
    EXPECT_TRUE(DressupTint::loadSheet("absent", bundle, ash).isNull());
    EXPECT_TRUE(DressupTint::loadSheet("absent", bundle, DressupLook()).isNull());
}

TEST_F(DressupTintBundle, UnreadableMaskGivesThePlainSheet)
{
    save("sheet", picture({grey}));
    QFile broken(dir.filePath("sheet-mask.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    EXPECT_EQ(pixelAt(DressupTint::loadSheet("sheet", bundle, DressupLook(HairColor::ash)), 0), grey);
}

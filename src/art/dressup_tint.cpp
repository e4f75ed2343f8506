// Sprite sheets loaded and recoloured through their masks for the worn hair and shoes, for the
// artwork, pose and walk pictures.
#include "art/dressup_tint.h"

#include "art/unpooled_image.h"
#include "platform/resource_bundle.h"

#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace pellwick::DressupTint {

namespace {

QImage load(const QString& name, const ResourceBundle& bundle)
{
    const QString path = bundle.path(name, QStringLiteral("png"));
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path, "png");
    return reader.read();  // null when it cannot be decoded
}

// Channel of a premultiplied colour, rounded half away from zero; NaN counts as 0.
unsigned char toByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return static_cast<unsigned char>(std::round(value));
}

float clamp01(float v)
{
    if (!(v > 0.0f))  // NaN too
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

}  // namespace

QImage apply(const QImage& sheet, const QImage& mask, const DressupLook& look)
{
    if (sheet.isNull() || mask.isNull() || sheet.size() != mask.size())
        return QImage();
    // The result is the sheet's premultiplied copy, recoloured in place row by row.
    QImage out = convertedUnpooled(sheet, QImage::Format_RGBA8888_Premultiplied);
    const QImage weights = convertedUnpooled(mask, QImage::Format_RGBA8888_Premultiplied);
    if (out.isNull() || weights.isNull())
        return QImage();

    const auto hairRamp = HairColors::ramp(look.hair);
    const auto shoeRamp = ShoeColors::ramp(look.shoe);
    const size_t rowBytes = static_cast<size_t>(out.width()) * 4;

    for (int y = 0; y < out.height(); ++y) {
        uchar* row = out.scanLine(y);  // detaches once, on the first row
        const uchar* weightRow = weights.constScanLine(y);
        for (size_t i = 0; i < rowBytes; i += 4) {
            const uchar alpha = row[i + 3];
            if (alpha == 0)
                continue;
            const float wh = hairRamp ? static_cast<float>(weightRow[i]) / 255.0f : 0.0f;
            const float ws = shoeRamp ? static_cast<float>(weightRow[i + 1]) / 255.0f : 0.0f;
            if (wh <= 0.0f && ws <= 0.0f)
                continue;

            const float a = static_cast<float>(alpha) / 255.0f;
            float c[3];
            for (size_t k = 0; k < 3; ++k)
                c[k] = static_cast<float>(row[i + k]) / (a * 255.0f);
            const float luminance = 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];

            if (hairRamp && wh > 0.0f) {
                const auto target = hairRamp->color(luminance);
                for (size_t k = 0; k < 3; ++k)
                    c[k] = c[k] + (target[k] - c[k]) * wh;
            }
            if (shoeRamp && ws > 0.0f) {
                // Read above the ramp's dark end: shoes keep their shape in shadow.
                const auto target = shoeRamp->color(0.65f * luminance + 0.35f);
                for (size_t k = 0; k < 3; ++k)
                    c[k] = c[k] + (target[k] - c[k]) * ws;
            }
            for (size_t k = 0; k < 3; ++k)
                row[i + k] = toByte(a * clamp01(c[k]) * 255.0f);
        }
    }
    return out;
}

QImage loadSheet(const QString& resource, const ResourceBundle& bundle, const DressupLook& look)
{
    const QImage sheet = load(resource, bundle);
    if (sheet.isNull())
        return QImage();
    if (look.isDefault())
        return sheet;
    const QImage mask = load(resource + QStringLiteral("-mask"), bundle);
    if (mask.isNull())
        return sheet;
    const QImage tinted = apply(sheet, mask, look);
    return tinted.isNull() ? sheet : tinted;
}

QImage loadSheet(const QString& resource, const DressupLook& look)
{
    return loadSheet(resource, FolderResourceBundle::shared(), look);
}

}  // namespace pellwick::DressupTint

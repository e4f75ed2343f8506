// The wardrobe's colours: the hair colours and shoe colours the first companion can wear
// instead of the ones drawn on her sheets, each with its unlock level, rarity and the
// three-point ramp that recolours the sheets, and the worn combination of the two.
#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace pellwick {

enum class DressupRarity { common, rare };

namespace DressupRarities {
QString rawValue(DressupRarity rarity);  // "common", "rare"
std::optional<DressupRarity> fromRawValue(const QString& raw);
QString title(DressupRarity rarity);  // rendered through L(...)
}  // namespace DressupRarities

// Three colours (red, green, blue on 0-1, 32-bit floats) from shadow to highlight.
struct DressupRamp {
    using Rgb = std::array<float, 3>;

    Rgb dark{};
    Rgb mid{};
    Rgb light{};

    DressupRamp() = default;
    // Built from 0-255 triples, dark first.
    DressupRamp(std::array<float, 3> dark255, std::array<float, 3> mid255, std::array<float, 3> light255);

    // Pure dark up to 0.15, dark to mid until 0.62, mid to light until 1, light above.
    Rgb color(float t) const;
    QColor swatch() const;  // mid, opaque

    bool operator==(const DressupRamp&) const = default;
};

enum class HairColor { blonde, ash, rose, platinum, black, cherry, lavender };
enum class ShoeColor { original, white, black, blush, red, sky };

namespace HairColors {
const std::vector<HairColor>& allCases();  // declaration order
QString rawValue(HairColor color);         // also the id
inline QString id(HairColor color) { return rawValue(color); }
std::optional<HairColor> fromRawValue(const QString& raw);  // exact match only
QString displayName(HairColor color);
DressupRarity rarity(HairColor color);
int level(HairColor color);
std::optional<DressupRamp> ramp(HairColor color);  // none for blonde, the drawn colour
QColor swatch(HairColor color);
}  // namespace HairColors

namespace ShoeColors {
const std::vector<ShoeColor>& allCases();
QString rawValue(ShoeColor color);
inline QString id(ShoeColor color) { return rawValue(color); }
std::optional<ShoeColor> fromRawValue(const QString& raw);
QString displayName(ShoeColor color);
DressupRarity rarity(ShoeColor color);
int level(ShoeColor color);
std::optional<DressupRamp> ramp(ShoeColor color);  // none for original, the drawn colour
QColor swatch(ShoeColor color);
}  // namespace ShoeColors

// The worn hair and shoes.
struct DressupLook {
    HairColor hair = HairColor::blonde;
    ShoeColor shoe = ShoeColor::original;

    DressupLook() = default;
    explicit DressupLook(HairColor hair, ShoeColor shoe = ShoeColor::original) : hair(hair), shoe(shoe) {}
    explicit DressupLook(ShoeColor shoe) : shoe(shoe) {}

    bool isDefault() const { return hair == HairColor::blonde && shoe == ShoeColor::original; }
    // "<hair>-<shoe>", e.g. "ash-original"; keys caches of recoloured pictures.
    QString key() const;

    bool operator==(const DressupLook&) const = default;
};

}  // namespace pellwick

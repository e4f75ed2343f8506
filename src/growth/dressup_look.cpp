// The wardrobe's hair and shoe colours with their unlock levels and colour ramps, for the
// dress-up store, the recolouring of the sheets and the walk rules.
#include "growth/dressup_look.h"

#include "core/enum_names.h"
#include "core/localization.h"

#include <algorithm>

namespace pellwick {

namespace DressupRarities {
namespace {
constexpr auto names = enumNames<DressupRarity>({"common", "rare"});
}  // namespace

QString rawValue(DressupRarity rarity) { return names.name(rarity); }
std::optional<DressupRarity> fromRawValue(const QString& raw) { return names.value(raw); }

QString title(DressupRarity rarity)
{
    return rarity == DressupRarity::rare ? L("희귀") : L("보통");
}
}  // namespace DressupRarities

DressupRamp::DressupRamp(std::array<float, 3> dark255, std::array<float, 3> mid255, std::array<float, 3> light255)
{
    for (size_t i = 0; i < 3; ++i) {
        dark[i] = dark255[i] / 255.0f;
        mid[i] = mid255[i] / 255.0f;
        light[i] = light255[i] / 255.0f;
    }
}

DressupRamp::Rgb DressupRamp::color(float t) const
{
    if (t <= 0.0f)
        return dark;
    if (t > 1.0f)
        return light;
    Rgb out{};
    if (t < 0.62f) {
        const float u = std::max(t - 0.15f, 0.0f) / 0.47f;
        for (size_t i = 0; i < 3; ++i)
            out[i] = dark[i] + (mid[i] - dark[i]) * u;
    } else if (t >= 0.62f) {
        const float u = (t - 0.62f) / 0.38f;
        for (size_t i = 0; i < 3; ++i)
            out[i] = mid[i] + (light[i] - mid[i]) * u;
    } else {
        return dark;  // NaN: no position on the ramp, take the shadow
    }
    return out;
}

QColor DressupRamp::swatch() const
{
    return QColor::fromRgbF(mid[0], mid[1], mid[2], 1.0f);
}

namespace HairColors {
namespace {
constexpr auto names = enumNames<HairColor>({"blonde", "ash", "rose", "platinum", "black", "cherry", "lavender"});
}  // namespace

const std::vector<HairColor>& allCases() { return names.caseList(); }
QString rawValue(HairColor color) { return names.name(color); }
std::optional<HairColor> fromRawValue(const QString& raw) { return names.value(raw); }

QString displayName(HairColor color)
{
    switch (color) {
    case HairColor::blonde: return L("기본 금발");
    case HairColor::ash: return L("애쉬 브라운");
    case HairColor::rose: return L("로즈 핑크");
    case HairColor::platinum: return L("플래티넘");
    case HairColor::black: return L("블랙");
    case HairColor::cherry: return L("체리 레드");
    case HairColor::lavender: return L("라벤더");
    }
    return QString();
}

DressupRarity rarity(HairColor color)
{
    return (color == HairColor::black || color == HairColor::lavender) ? DressupRarity::rare : DressupRarity::common;
}

int level(HairColor color)
{
    switch (color) {
    case HairColor::blonde: return 1;
    case HairColor::ash: return 2;
    case HairColor::rose: return 4;
    case HairColor::platinum: return 7;
    case HairColor::black: return 14;
    case HairColor::cherry: return 10;
    case HairColor::lavender: return 17;
    }
    return 1;
}

std::optional<DressupRamp> ramp(HairColor color)
{
    switch (color) {
    case HairColor::blonde: return std::nullopt;
    case HairColor::ash: return DressupRamp({38, 26, 20}, {122, 94, 74}, {205, 182, 158});
    case HairColor::rose: return DressupRamp({112, 40, 72}, {232, 128, 166}, {255, 218, 230});
    case HairColor::platinum: return DressupRamp({112, 106, 100}, {214, 209, 198}, {253, 251, 245});
    case HairColor::black: return DressupRamp({10, 9, 13}, {48, 44, 54}, {146, 140, 158});
    case HairColor::cherry: return DressupRamp({78, 8, 20}, {192, 38, 56}, {255, 156, 156});
    case HairColor::lavender: return DressupRamp({70, 48, 112}, {170, 144, 222}, {238, 228, 255});
    }
    return std::nullopt;
}

QColor swatch(HairColor color)
{
    if (const auto r = ramp(color))
        return r->swatch();
    return QColor::fromRgbF(0.93f, 0.78f, 0.47f, 1.0f);
}
}  // namespace HairColors

namespace ShoeColors {
namespace {
constexpr auto names = enumNames<ShoeColor>({"original", "white", "black", "blush", "red", "sky"});
}  // namespace

const std::vector<ShoeColor>& allCases() { return names.caseList(); }
QString rawValue(ShoeColor color) { return names.name(color); }
std::optional<ShoeColor> fromRawValue(const QString& raw) { return names.value(raw); }

QString displayName(ShoeColor color)
{
    switch (color) {
    case ShoeColor::original: return L("의상 기본");
    case ShoeColor::white: return L("화이트");
    case ShoeColor::black: return L("블랙");
    case ShoeColor::blush: return L("블러시 핑크");
    case ShoeColor::red: return L("레드");
    case ShoeColor::sky: return L("스카이 블루");
    }
    return QString();
}

DressupRarity rarity(ShoeColor color)
{
    return color == ShoeColor::sky ? DressupRarity::rare : DressupRarity::common;
}

int level(ShoeColor color)
{
    switch (color) {
    case ShoeColor::original: return 1;
    case ShoeColor::white: return 3;
    case ShoeColor::black: return 6;
    case ShoeColor::blush: return 9;
    case ShoeColor::red: return 12;
    case ShoeColor::sky: return 15;
    }
    return 1;
}

std::optional<DressupRamp> ramp(ShoeColor color)
{
    switch (color) {
    case ShoeColor::original: return std::nullopt;
    case ShoeColor::white: return DressupRamp({118, 118, 124}, {226, 226, 230}, {255, 255, 255});
    case ShoeColor::black: return DressupRamp({8, 8, 10}, {42, 40, 46}, {122, 120, 130});
    case ShoeColor::blush: return DressupRamp({122, 58, 70}, {236, 160, 172}, {255, 226, 232});
    case ShoeColor::red: return DressupRamp({86, 8, 14}, {200, 34, 46}, {255, 140, 140});
    case ShoeColor::sky: return DressupRamp({38, 88, 140}, {120, 186, 236}, {222, 242, 255});
    }
    return std::nullopt;
}

QColor swatch(ShoeColor color)
{
    if (const auto r = ramp(color))
        return r->swatch();
    return QColor::fromRgbF(0.85f, 0.85f, 0.85f, 1.0f);
}
}  // namespace ShoeColors

QString DressupLook::key() const
{
    return HairColors::rawValue(hair) + QLatin1Char('-') + ShoeColors::rawValue(shoe);
}

}  // namespace pellwick

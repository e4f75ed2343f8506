// Where the premium companions' figures stand on their sheets and how they are laid out, for
// the artwork store, the tray icon and the settings pages.
#include "art/premium_character_art.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#if defined(PELLWICK_HAVE_PREMIUM_DIGESTS)
#include <pellwick/premium_sheet_digests.h>
#endif

namespace pellwick {

namespace {

constexpr double layoutWidth = 512.0;
constexpr double layoutHeight = 1024.0;
constexpr double baseline = 1008.0;

struct RawRow {
    QRectF source;
    QPointF eye1, eye2, hand, hair;
    std::vector<QRectF> exclusions;
};

const std::array<RawRow, 4>& rows(MuseCharacter character)
{
    static const std::array<RawRow, 4> lavender{{
        {{24, 8, 344, 1000}, {179, 102}, {218, 86}, {137, 164}, {302, 247}, {}},
        {{380, 132, 340, 870}, {540, 247}, {580, 224}, {674, 647}, {462, 397}, {}},
        {{738, 4, 316, 996}, {870, 87}, {908, 103}, {913, 38}, {989, 260}, {}},
        {{1056, 340, 476, 650}, {1242, 452}, {1284, 432}, {1410, 560}, {1174, 628}, {}},
    }};
    static const std::array<RawRow, 4> chestnut{{
        {{75, 0, 280, 885}, {176, 101}, {213, 87}, {263, 183}, {132, 97}, {}},
        {{492, 85, 342, 796}, {651, 172}, {692, 186}, {588, 192}, {750, 204}, {}},
        {{881, 0, 330, 885}, {999, 87}, {1034, 97}, {1090, 174}, {1083, 75}, {}},
        {{1216, 255, 555, 610}, {1463, 374}, {1503, 350}, {1380, 435}, {1550, 456}, {}},
    }};
    static const std::array<RawRow, 4> rose{{
        {{40, 8, 332, 1008}, {188, 94}, {229, 104}, {273, 157}, {302, 250}, {}},
        {{412, 126, 330, 878}, {569, 226}, {620, 241}, {630, 290}, {463, 428}, {}},
        {{764, 4, 282, 1000}, {891, 103}, {937, 84}, {974, 214}, {822, 263}, {{1000, 812, 50, 130}}},
        {{1002, 291, 533, 660}, {1237, 419}, {1289, 392}, {1184, 498}, {1400, 534},
         {{1002, 291, 47, 519}, {1002, 920, 30, 31}}},
    }};
    switch (character) {
    case MuseCharacter::lavender: return lavender;
    case MuseCharacter::chestnut: return chestnut;
    default: return rose;  // the free companions are never asked
    }
}

int clampPose(int pose) { return std::clamp(pose, 0, 3); }

double autoScale(const QRectF& source)
{
    return std::min(992.0 / source.height(), 480.0 / source.width());
}

double eyeDistance(const RawRow& row)
{
    return std::hypot(row.eye2.x() - row.eye1.x(), row.eye2.y() - row.eye1.y());
}

}  // namespace

bool containsHalfOpen(const QRectF& rect, double x, double y)
{
    return x >= rect.left() && x < rect.left() + rect.width() && y >= rect.top() && y < rect.top() + rect.height();
}

double SpritePoseLayout::scale() const
{
    if (fixedScale)
        return *fixedScale;
    return autoScale(sourceRect);
}

QRectF SpritePoseLayout::destination() const
{
    const double s = scale();
    const double w = sourceRect.width() * s;
    const double h = sourceRect.height() * s;
    return QRectF((layoutWidth - w) / 2.0, baseline - h, w, h);
}

QPointF SpritePoseLayout::point(QPointF p) const
{
    const double s = scale();
    const QRectF d = destination();
    return QPointF(d.left() + (p.x() - sourceRect.left()) * s, d.top() + (p.y() - sourceRect.top()) * s);
}

bool SpritePoseLayout::excludes(double x, double y) const
{
    for (const QRectF& r : exclusions)
        if (containsHalfOpen(r, x, y))
            return true;
    return false;
}

QPointF PremiumCharacterArt::head() const
{
    if (eyes.size() < 2)
        return eyes.empty() ? QPointF() : eyes.front();
    return (eyes[0] + eyes[1]) / 2.0;
}

QRectF PremiumCharacterArt::faceRect() const
{
    const QPointF h = head();
    return QRectF(h.x() - 70, h.y() - 75, 140, 150);
}

QRectF PremiumCharacterArt::presentationCrop() const
{
    QRectF r = layout.destination().adjusted(-8, -8, 8, 8);
    r = r.intersected(QRectF(0, 0, layoutWidth, layoutHeight));
    const double left = std::floor(r.left() / 2.0);
    const double top = std::floor(r.top() / 2.0);
    const double right = std::ceil((r.left() + r.width()) / 2.0);
    const double bottom = std::ceil((r.top() + r.height()) / 2.0);
    return QRectF(left, top, right - left, bottom - top);
}

PremiumCharacterArt PremiumCharacterArt::rawInfo(MuseCharacter character, int pose)
{
    const RawRow& row = rows(character)[static_cast<size_t>(clampPose(pose))];
    PremiumCharacterArt art;
    art.layout = SpritePoseLayout(row.source, row.exclusions);
    art.eyes = {row.eye1, row.eye2};
    art.hand = row.hand;
    art.hair = row.hair;
    return art;
}

PremiumCharacterArt PremiumCharacterArt::info(MuseCharacter character, int pose)
{
    PremiumCharacterArt art = rawInfo(character, pose);
    const auto& table = rows(character);
    double m = std::numeric_limits<double>::infinity();
    for (const RawRow& row : table)
        m = std::min(m, eyeDistance(row) * autoScale(row.source));
    const double d = eyeDistance(table[static_cast<size_t>(clampPose(pose))]);
    art.layout.fixedScale = m / d;
    return art;
}

QSizeF PremiumCharacterArt::presentationSize(MuseCharacter character, int pose, QSizeF available)
{
    const QRectF crop = info(character, pose).presentationCrop();
    const double f = pose == 1 ? 0.9 : pose == 3 ? 0.82 : 1.0;
    const double h = std::min(available.width() * crop.height() / crop.width(), f * available.height());
    return QSizeF(crop.width() * h / crop.height(), h);
}

namespace MuseCharacters {

QPointF headCenter(MuseCharacter character, int pose)
{
    if (isPremium(character)) {
        const PremiumCharacterArt art = PremiumCharacterArt::info(character, pose);
        return art.layout.point(art.head());
    }
    static const std::array<QPointF, 4> midnight{{{350, 187}, {308, 188}, {255, 184}, {198, 188}}};
    static const std::array<QPointF, 4> blonde{{{285, 132}, {230, 135}, {250, 133}, {290, 147}}};
    const auto& table = character == MuseCharacter::midnight ? midnight : blonde;
    return table[static_cast<size_t>(clampPose(pose))];
}

}  // namespace MuseCharacters

namespace PremiumArtworkVerifier {

const DigestTable& shippedDigests()
{
    static const DigestTable table = [] {
        DigestTable t;
#if defined(PELLWICK_HAVE_PREMIUM_DIGESTS)
        for (const auto& entry : kPremiumSheetDigests)
            t[QString::fromLatin1(entry.character)] = QString::fromLatin1(entry.sha256);
#endif
        return t;
    }();
    return table;
}

bool accepts(const QByteArray& data, MuseCharacter character, const DigestTable& digests)
{
    if (data.size() <= 100000 || data.size() > 4000000)
        return false;
    if (!MuseCharacters::isPremium(character))
        return false;
    const auto it = digests.find(MuseCharacters::rawValue(character));
    if (it == digests.end())
        return false;
    const QByteArray hex = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(hex) == it->second;
}

bool accepts(const QByteArray& data, MuseCharacter character)
{
    return accepts(data, character, shippedDigests());
}

bool acceptsDimensions(int width, int height, MuseCharacter character)
{
    switch (character) {
    case MuseCharacter::chestnut: return width == 1774 && height == 887;
    case MuseCharacter::lavender:
    case MuseCharacter::rose: return width == 1536 && height == 1024;
    default: return false;
    }
}

}  // namespace PremiumArtworkVerifier

}  // namespace pellwick

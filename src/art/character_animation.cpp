// The rig and pixel warp that animate a still companion picture into its frames, for the art
// generator's animated sheets and their tests.
#include "art/character_animation.h"

#include "art/static_character_artwork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace pellwick {

namespace {

constexpr double pi = 3.14159265358979323846;

struct FreeRow {
    std::vector<CharacterRig::Eye> eyes;
    QPointF hair, gesture;
    QSizeF radius;
    QPointF shift;
};

const FreeRow& freeRow(bool dark, int pose)
{
    static const std::array<FreeRow, 4> first{{
        {{{268, 125, 0.23}, {309, 137, 0.23}}, {177, 176}, {198, 92}, {66, 72}, {4, 1}},
        {{{207, 138, -0.26}, {249, 126, -0.26}}, {333, 198}, {289, 65}, {78, 61}, {3, 2}},
        {{}, {133, 198}, {335, 194}, {64, 70}, {-12, 5}},
        {{}, {196, 226}, {393, 219}, {47, 72}, {-6, -3}},
    }};
    static const std::array<FreeRow, 4> second{{
        {{{322, 177, 0.14}, {376, 186, 0.12}}, {190, 340}, {255, 125}, {55, 100}, {3, 0}},
        {{{282, 176, 0.25}, {332, 192, 0.25}}, {158, 344}, {375, 264}, {90, 105}, {-13, 3}},
        {{}, {107, 345}, {310, 187}, {62, 87}, {-6, 4}},
        {{{170, 187, -0.1}, {224, 180, -0.1}}, {310, 366}, {271, 265}, {50, 76}, {-5, -3}},
    }};
    const size_t row = pose >= 0 && pose <= 2 ? static_cast<size_t>(pose) : 3;
    return dark ? second[row] : first[row];
}

std::vector<QPointF> fanOutline(MuseCharacter character, QPointF& pivot)
{
    switch (character) {
    case MuseCharacter::chestnut:
        pivot = QPointF(1340, 508);
        return {{1340, 379}, {1380, 380}, {1416, 400}, {1442, 430}, {1454, 467}, {1443, 493}, {1370, 476},
                {1365, 494}, {1340, 509}, {1313, 510}, {1314, 478}, {1320, 452}, {1346, 440}};
    case MuseCharacter::lavender:
        pivot = QPointF(1395, 638);
        return {{1367, 466}, {1415, 472}, {1455, 492}, {1486, 532}, {1500, 576}, {1493, 622}, {1484, 646}, {1419, 610},
                {1416, 639}, {1407, 653}, {1381, 648}, {1361, 619}, {1358, 596}, {1364, 579}, {1375, 570}};
    default:
        pivot = QPointF(1173, 586);
        return {{1091, 490}, {1116, 462}, {1154, 442}, {1196, 437}, {1233, 449}, {1258, 474}, {1272, 509}, {1276, 550},
                {1191, 549}, {1192, 573}, {1184, 589}, {1168, 589}, {1142, 566}, {1139, 546}, {1147, 525}};
    }
}

double smooth(double u) { return u * u * (3 - 2 * u); }

}  // namespace

FanMotion FanMotion::make(MuseCharacter character, const SpritePoseLayout& layout)
{
    QPointF pivot;
    const std::vector<QPointF> outline = fanOutline(character, pivot);
    FanMotion fan;
    for (const QPointF& p : outline)
        fan.polygon.push_back(layout.point(p));
    fan.pivot = layout.point(pivot);
    fan.feather = layout.scale() * 12;
    fan.radians = 0.04363323129985824;
    return fan;
}

bool FanMotion::contains(QPointF p) const
{
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const QPointF& e = polygon[i];
        const QPointF& c = polygon[j];
        if ((e.y() > p.y()) != (c.y() > p.y()) &&
            p.x() < (p.y() - e.y()) * (c.x() - e.x()) / (c.y() - e.y()) + e.x())
            inside = !inside;
    }
    return inside;
}

double FanMotion::edgeDistance(QPointF p) const
{
    double best = std::numeric_limits<double>::infinity();
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const QPointF a = polygon[j];
        const QPointF b = polygon[i];
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double length2 = std::max(dx * dx + dy * dy, 0.0001);
        const double t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / length2, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy)));
    }
    return best;
}

QPointF FanMotion::sourcePoint(QPointF p, double phase, double strength) const
{
    if (!(std::abs(phase) > 0.000001) || !contains(p))
        return p;
    const double m = feather > 0 ? std::min(edgeDistance(p) / feather, 1.0) : 1.0;
    const double s = std::min(std::max(strength, 0.5), 1.8) / 1.3;
    const double angle = smooth(m) * (-radians * phase * s);
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double dx = p.x() - pivot.x(), dy = p.y() - pivot.y();
    const QPointF rotated(pivot.x() + dx * cs - dy * sn, pivot.y() + dx * sn + dy * cs);
    return contains(rotated) ? rotated : p;
}

CharacterRig CharacterRig::make(bool dark, int pose)
{
    const FreeRow& row = freeRow(dark, pose);
    CharacterRig rig;
    rig.eyes = row.eyes;
    rig.hair = row.hair;
    rig.gesture = row.gesture;
    rig.gestureRadius = row.radius;
    rig.gestureShift = row.shift;
    return rig;
}

CharacterRig CharacterRig::premium(MuseCharacter character, int pose)
{
    if (!MuseCharacters::isPremium(character))
        return make(character == MuseCharacter::midnight, pose);
    const PremiumCharacterArt info = PremiumCharacterArt::info(character, pose);
    const SpritePoseLayout& layout = info.layout;
    CharacterRig rig;
    std::vector<QPointF> mapped;
    for (const QPointF& e : info.eyes)
        mapped.push_back(layout.point(e));
    double slope = 0;
    if (mapped.size() >= 2 && mapped[1].x() != mapped[0].x())
        slope = (mapped[1].y() - mapped[0].y()) / (mapped[1].x() - mapped[0].x());
    for (const QPointF& e : mapped)
        rig.eyes.push_back({e.x(), e.y(), slope});
    rig.hair = layout.point(info.hair);
    rig.gesture = layout.point(info.hand);
    const int clamped = std::clamp(pose, 0, 3);
    if (clamped == 3) {
        rig.gestureRadius = QSizeF(82, 115);
        rig.gestureShift = QPointF(-25, 8);
        rig.fanMotion = FanMotion::make(character, layout);
    } else {
        rig.gestureRadius = QSizeF(55, 70);
        rig.gestureShift = clamped == 1 ? QPointF(6, -4) : QPointF(12, -4);
    }
    rig.motionLimit = std::clamp(std::max(rig.gesture.y() + 120, rig.hair.y() + 125), 600.0, 950.0);
    rig.protectedFace = layout.point(info.head());
    return rig;
}

namespace CharacterAnimation {

int frame(double time, bool enabled, bool dark)
{
    if (!enabled)
        return 0;
    const double start = std::isfinite(time) ? std::max(time, 0.0) : 0.0;
    const double t = std::fmod(start + (dark ? 0.6 : 0.0), 8.0);
    if (t >= 1.4 && t < 1.68)
        return t >= 1.46 && t < 1.6 ? 2 : 1;
    if (t >= 4 && t < 5.8)
        return std::min(static_cast<int>((t - 4) / 1.8 * 12) + 3, 14);
    return 0;
}

std::vector<QImage> frames(const QImage& sheet, bool dark, int pose, const std::optional<CharacterRig>& rigOverride,
                           double intensity, const std::optional<SpritePoseLayout>& layout)
{
    const CharacterRig rig = rigOverride ? *rigOverride : CharacterRig::make(dark, pose);
    const QPointF face = rig.protectedFace
                             ? *rig.protectedFace
                             : MuseCharacters::headCenter(dark ? MuseCharacter::midnight : MuseCharacter::blonde, pose);
    if (sheet.isNull())
        return {};

    // The base picture is the still picture itself.
    const QImage base = StaticCharacterArtwork::render(sheet, pose, layout);
    if (base.isNull())
        return {};

    const double strength = std::clamp(std::isfinite(intensity) ? intensity : 1.0, 0.5, 1.8);
    const int rows = std::clamp(StaticCharacterArtwork::truncated(rig.motionLimit / 2, 300), 0, height);
    const auto at = [&base](int x, int y) { return base.constScanLine(y) + x * 4; };

    std::vector<QImage> out;
    for (int n = 0; n < frameCount; ++n) {
        QImage image = base.copy();
        const double blink = n == 1 ? 0.55 : n == 2 ? 0.94 : 0.0;
        const double X = n >= 3 ? (n - 3) / 11.0 * pi : 0.0;
        const double Z = n >= 3 ? std::sin(2 * X) * std::sin(X) * std::sin(X) : 0.0;
        if (n >= 3 || blink > 0) {
            for (int y = 0; y < rows; ++y) {
                uchar* line = image.scanLine(y);
                for (int x = 0; x < width; ++x) {
                    const QPointF P(2.0 * x, 2.0 * y);
                    QPointF S = P;
                    if (n >= 3) {
                        if (rig.fanMotion) {
                            S = rig.fanMotion->sourcePoint(P, Z, strength);
                        } else {
                            const double hx = (P.x() - rig.hair.x()) / 65, hy = (P.y() - rig.hair.y()) / 120;
                            const double wH = std::max(1 - hx * hx - hy * hy, 0.0);
                            const double gx = (P.x() - rig.gesture.x()) / rig.gestureRadius.width();
                            const double gy = (P.y() - rig.gesture.y()) / rig.gestureRadius.height();
                            const double wG = std::max(1 - gx * gx - gy * gy, 0.0);
                            S = QPointF(P.x() - rig.gestureShift.x() * Z * wG * wG * strength - 5 * Z * wH * wH * strength,
                                        P.y() - rig.gestureShift.y() * Z * wG * wG * strength);
                            const QPointF d = S - P;
                            const double length = std::hypot(d.x(), d.y());
                            if (length > 3)
                                S = P + d * (3 / std::max(length, 0.0001));
                        }
                    }
                    const double u = std::clamp(
                        (std::max(std::abs(P.x() - face.x()) - 43, std::abs(P.y() - face.y()) - 48)) / 18, 0.0, 1.0);
                    S = P + smooth(u) * (S - P);
                    if (blink > 0) {
                        for (const CharacterRig::Eye& eye : rig.eyes) {
                            const double dx = S.x() - eye.x;
                            if (std::abs(dx) >= 22)
                                continue;
                            const double L = eye.slope * dx + eye.y;
                            const double d = std::abs(S.y() - L);
                            if (d >= 22)
                                continue;
                            const double w = std::max(1 - (dx / 22) * (dx / 22), 0.0);
                            const double k = (1 - w * w * blink) * 8.5;
                            const double f = d < k ? d * 8.5 / k : (d - k) * 13.5 / (22 - k) + 8.5;
                            S.setY(S.y() >= L ? L + f : L - f);
                        }
                    }
                    if (std::abs(S.x() - P.x()) <= 0.0001 && std::abs(S.y() - P.y()) <= 0.0001)
                        continue;
                    const uchar* own = at(x, y);
                    if (own[3] < 240)
                        continue;
                    // A degenerate rig (a zero gesture radius) can put the source point
                    // nowhere: such a pixel keeps its own colour.
                    if (!std::isfinite(S.x()) || !std::isfinite(S.y()))
                        continue;
                    const double sx = std::clamp(S.x() / 2, 0.0, 255.0);
                    const double sy = std::clamp(S.y() / 2, 0.0, 511.0);
                    const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
                    const int x1 = std::min(x0 + 1, 255), y1 = std::min(y0 + 1, 511);
                    const double fx = sx - x0, fy = sy - y0;
                    const uchar* q[4] = {at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1)};
                    if (q[0][3] < 240 || q[1][3] < 240 || q[2][3] < 240 || q[3][3] < 240)
                        continue;
                    double mixed[4];
                    for (int ch = 0; ch < 4; ++ch)
                        mixed[ch] = (q[0][ch] * (1 - fx) + q[1][ch] * fx) * (1 - fy) + (q[2][ch] * (1 - fx) + q[3][ch] * fx) * fy;
                    const double alpha = own[3];
                    for (int ch = 0; ch < 3; ++ch)
                        line[x * 4 + ch] = static_cast<uchar>(
                            std::clamp(std::round(mixed[ch] * alpha / mixed[3]), 0.0, alpha));
                    line[x * 4 + 3] = own[3];
                }
            }
        }
        if (!image.isNull())
            out.push_back(std::move(image));
    }
    return out;
}

}  // namespace CharacterAnimation

}  // namespace pellwick

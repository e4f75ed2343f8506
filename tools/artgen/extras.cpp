#include "extras.h"

#include "companions.h"

#include <cmath>

namespace artgen {

namespace {

double cvScale(const Canvas& cv) {
    return cv.width() / 192.0;
}

const double kPi = 3.14159265358979323846;

Paint paint(Rgb c, double shade = 2, bool highlight = false) {
    Paint p;
    p.tone = Tone::of(c);
    p.shadeWidth = shade;
    p.highlight = highlight;
    return p;
}

void drawFanProp(Canvas& cv) {
    // A little handheld fan: a round cage with three blades on a handle.
    cv.fill(capsule({32, 40}, {32, 60}, 3.2, 3.6), paint(Rgb{120, 200, 230}));
    cv.fill(ellipse({32, 61}, 7, 2.5), paint(Rgb{90, 170, 210}));
    cv.fill(ellipse({32, 24}, 19, 19), paint(Rgb{200, 236, 250}, 3));
    Paint blade = paint(Rgb{255, 255, 255}, 2, true);
    for (int i = 0; i < 3; ++i) {
        const double a = -kPi / 2 + i * 2 * kPi / 3 + 0.3;
        const QPointF tip(32 + std::cos(a) * 14, 24 + std::sin(a) * 14);
        cv.fill(ellipse((QPointF(32, 24) + tip) / 2, 8, 4.5, a), blade);
    }
    cv.fill(ellipse({32, 24}, 3.5, 3.5), paint(Rgb{90, 170, 210}));
    for (int i = 0; i < 12; i += 2) {
        const double a = i * 2 * kPi / 12;
        cv.setFigure(32 + std::cos(a) * 16.5, 24 + std::sin(a) * 16.5, Rgb{120, 180, 210});
    }
}

void drawIceCream(Canvas& cv) {
    cv.setOffset({64 * cvScale(cv), 0});
    Paint cone = paint(Rgb{226, 170, 96});
    const Shape c = polygon({{19, 30}, {45, 30}, {32, 62}});
    cv.fill(c, cone);
    for (int y = 32; y < 60; ++y) {
        for (int x = 19; x < 46; ++x) {
            if (((x + y) % 8 == 0 || (x - y + 64) % 8 == 0) && c.inside(x + 0.5, y + 0.5) && c.inside(x + 1.5, y + 0.5) &&
                c.inside(x - 0.5, y + 0.5)) {
                cv.setFigure(x, y, Rgb{180, 120, 60});
            }
        }
    }
    cv.fill(ellipse({32, 27}, 13, 8), paint(Rgb{170, 230, 190}, 2, true));
    cv.fill(ellipse({32, 17}, 10, 8), paint(Rgb{250, 170, 196}, 2, true));
    cv.fill(ellipse({34, 8}, 3.5, 3.5), paint(Rgb{220, 40, 60}, 1, true));
    cv.fill(capsule({35, 5}, {38, 1}, 0.6, 0.6), paint(Rgb{90, 140, 60}, 1));
    cv.setOffset({0, 0});
}

void drawMug(Canvas& cv) {
    cv.setOffset({128 * cvScale(cv), 0});
    Paint steam = paint(Rgb{236, 240, 248}, 1);
    steam.shade = false;
    cv.fill(capsule({26, 22}, {29, 12}, 1.3, 1.3), steam);
    cv.fill(capsule({29, 12}, {26, 4}, 1.3, 1.0), steam);
    cv.fill(capsule({36, 22}, {39, 13}, 1.3, 1.3), steam);
    cv.fill(capsule({39, 13}, {36, 6}, 1.3, 1.0), steam);
    cv.fill(subtract(ellipse({46, 42}, 8, 9), ellipse({46, 42}, 4.5, 5.5)), paint(Rgb{240, 140, 150}));
    cv.fill(unite({rect(16, 28, 46, 58), ellipse({31, 58}, 15, 4)}), paint(Rgb{250, 170, 180}, 3, true));
    cv.fill(ellipse({31, 28}, 15, 4), paint(Rgb{250, 190, 196}, 1));
    cv.fill(ellipse({31, 28.5}, 12, 2.6), paint(Rgb{120, 70, 44}, 1));
    Paint heart = paint(Rgb{255, 255, 255}, 1);
    heart.shade = false;
    cv.fill(unite({ellipse({28.5, 40}, 2.6, 2.6), ellipse({33.5, 40}, 2.6, 2.6), polygon({{26, 41}, {36, 41}, {31, 47}})}), heart);
    cv.setOffset({0, 0});
}

}  // namespace

Canvas propsCanvas() {
    // Drawn nearer the companion's pixel size beside her: 32 art pixels per 256-pixel cell.
    Canvas cv(96, 32);
    cv.setScale(0.5);
    drawFanProp(cv);
    drawIceCream(cv);
    drawMug(cv);
    return cv;
}

Canvas appIconCanvas() {
    Canvas cv(64, 64);
    // A lavender tile with cut corners and Vessa's face in front of a little CPU chip.
    Paint tile = paint(Rgb{184, 160, 232}, 3, true);
    cv.fill(polygon({{6, 2}, {58, 2}, {62, 6}, {62, 58}, {58, 62}, {6, 62}, {2, 58}, {2, 6}}), tile);
    Paint chip = paint(Rgb{120, 104, 170}, 2);
    for (int i = 0; i < 4; ++i) {
        cv.fill(rect(12 + i * 11, 38, 15 + i * 11, 58), paint(Rgb{230, 200, 120}, 1));
    }
    cv.fill(rect(9, 42, 55, 55), chip);
    Figure f = menuFigure(vessa(), 0);
    const double k = 2.9;
    const QPointF m = (f.eye1 + f.eye2) / 2;
    auto map = [&](QPointF p) { return QPointF(32, 27) + (p - m) * k; };
    f.d *= k;
    f.eye1 = map(f.eye1);
    f.eye2 = map(f.eye2);
    f.neck = map(f.neck);
    f.waist = map(f.waist);
    f.hip = map(f.hip);
    f.shoulderHalf *= k;
    f.waistHalf *= k;
    f.hipHalf *= k;
    for (int i = 0; i < 2; ++i) {
        f.leg[i].hip = map(f.leg[i].hip);
        f.leg[i].knee = map(f.leg[i].knee);
        f.leg[i].ankle = map(f.leg[i].ankle);
        f.arm[i].shoulder = map(f.arm[i].shoulder);
        f.arm[i].elbow = map(f.arm[i].elbow);
        f.arm[i].hand = map(f.arm[i].hand);
    }
    f.hairAnchors.clear();
    f.tailLength = 4.2;
    Canvas head(64, 64);
    drawFigure(head, f, vessa(), wardrobe().front());
    // Keep the figure inside the tile.
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (head.opaque(x, y) && cv.opaque(x, y) && y < 52) {
                cv.set(x, y, Rgb{static_cast<int>((head.argb(x, y) >> 16) & 0xff), static_cast<int>((head.argb(x, y) >> 8) & 0xff),
                                 static_cast<int>(head.argb(x, y) & 0xff)});
            }
        }
    }
    return cv;
}

}  // namespace artgen

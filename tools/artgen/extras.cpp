#include "extras.h"

#include "companions.h"

#include <cmath>

namespace artgen {

namespace {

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
    for (int i = 0; i < 12; ++i) {
        const double a = i * 2 * kPi / 12;
        cv.set(static_cast<int>(std::floor(32 + std::cos(a) * 16.5)), static_cast<int>(std::floor(24 + std::sin(a) * 16.5)),
               Rgb{120, 180, 210});
    }
}

void drawIceCream(Canvas& cv) {
    cv.setOffset({64, 0});
    Paint cone = paint(Rgb{226, 170, 96});
    const Shape c = polygon({{19, 30}, {45, 30}, {32, 62}});
    cv.fill(c, cone);
    for (int y = 32; y < 60; ++y) {
        for (int x = 19; x < 46; ++x) {
            if (((x + y) % 6 == 0 || (x - y + 60) % 6 == 0) && c.inside(x + 0.5, y + 0.5) && c.inside(x + 1.5, y + 0.5) &&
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
    cv.setOffset({128, 0});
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
    Canvas cv(192, 64);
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
    Figure f = menuFigure(Free::Vessa, 0);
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

std::vector<std::pair<QString, Canvas>> symbolCanvases() {
    std::vector<std::pair<QString, Canvas>> out;
    auto add = [&](const char* name, const std::function<void(Canvas&)>& draw) {
        Canvas cv(16, 16);
        draw(cv);
        out.emplace_back(QString::fromLatin1(name), cv);
    };
    const Rgb grey{170, 176, 196};
    const Rgb green{110, 210, 130};
    const Rgb red{236, 90, 100};
    const Rgb yellow{250, 206, 80};
    const Rgb blue{110, 180, 240};
    add("gear", [&](Canvas& cv) {
        std::vector<QPointF> pts;
        for (int i = 0; i < 16; ++i) {
            const double a = i * kPi / 8;
            const double r = (i % 2 == 0) ? 7.4 : 5.4;
            pts.emplace_back(8 + std::cos(a) * r, 8 + std::sin(a) * r);
        }
        cv.fill(subtract(polygon(pts), ellipse({8, 8}, 2.2, 2.2)), paint(grey, 1.5, true));
    });
    add("gift", [&](Canvas& cv) {
        cv.fill(rect(2, 7, 14, 15), paint(red, 1.5));
        cv.fill(rect(1, 5, 15, 8), paint(red, 1));
        cv.fill(rect(7, 5, 9, 15), paint(yellow, 1));
        cv.fill(unite({ellipse({5.5, 3.5}, 2.5, 1.6, 0.4), ellipse({10.5, 3.5}, 2.5, 1.6, -0.4)}), paint(yellow, 1));
    });
    add("pause", [&](Canvas& cv) {
        cv.fill(rect(3, 2, 7, 14), paint(blue, 1.5));
        cv.fill(rect(9, 2, 13, 14), paint(blue, 1.5));
    });
    add("play", [&](Canvas& cv) { cv.fill(polygon({{3, 1.5}, {14, 8}, {3, 14.5}}), paint(green, 1.5)); });
    add("close", [&](Canvas& cv) {
        cv.fill(unite({capsule({3.5, 3.5}, {12.5, 12.5}, 1.7, 1.7), capsule({12.5, 3.5}, {3.5, 12.5}, 1.7, 1.7)}), paint(red, 1));
    });
    add("shield", [&](Canvas& cv) {
        cv.fill(polygon({{2, 2}, {8, 0.5}, {14, 2}, {14, 8}, {8, 15.5}, {2, 8}}), paint(blue, 2, true));
        cv.fill(rect(7, 3, 9, 12), paint(Rgb{240, 248, 255}, 1));
    });
    add("bolt", [&](Canvas& cv) { cv.fill(polygon({{9, 0.5}, {3, 9}, {7.5, 9}, {6, 15.5}, {13, 6}, {8.5, 6}, {10.5, 0.5}}), paint(yellow, 1.5)); });
    add("trash", [&](Canvas& cv) {
        cv.fill(rect(3, 5, 13, 15), paint(grey, 1.5));
        cv.fill(rect(2, 3, 14, 5.5), paint(grey, 1));
        cv.fill(rect(6, 1, 10, 3.5), paint(grey, 1));
        for (int y = 7; y < 13; ++y) {
            cv.set(6, y, Rgb{110, 116, 136});
            cv.set(9, y, Rgb{110, 116, 136});
        }
    });
    add("check", [&](Canvas& cv) {
        cv.fill(unite({capsule({2.5, 8.5}, {6, 12.5}, 1.7, 1.7), capsule({6, 12.5}, {13.5, 3.5}, 1.7, 1.7)}), paint(green, 1));
    });
    add("lock", [&](Canvas& cv) {
        cv.fill(subtract(ellipse({8, 6}, 4.6, 5), ellipse({8, 6}, 2.4, 2.8)), paint(grey, 1));
        cv.fill(rect(2.5, 7, 13.5, 15), paint(yellow, 1.5, true));
        cv.set(7, 10, Rgb{120, 90, 40});
        cv.set(8, 10, Rgb{120, 90, 40});
        cv.set(7, 11, Rgb{120, 90, 40});
        cv.set(8, 11, Rgb{120, 90, 40});
    });
    add("warning", [&](Canvas& cv) {
        cv.fill(polygon({{8, 0.5}, {15.5, 15}, {0.5, 15}}), paint(yellow, 1.5));
        for (int y = 5; y < 11; ++y) {
            cv.set(7, y, Rgb{60, 40, 20});
            cv.set(8, y, Rgb{60, 40, 20});
        }
        cv.set(7, 12, Rgb{60, 40, 20});
        cv.set(8, 12, Rgb{60, 40, 20});
    });
    const std::pair<const char*, double> arrows[] = {{"arrow-right", 0}, {"arrow-down", kPi / 2}, {"arrow-left", kPi}, {"arrow-up", -kPi / 2}};
    for (const auto& [name, angle] : arrows) {
        add(name, [&, angle = angle](Canvas& cv) {
            auto rot = [&](double x, double y) {
                return QPointF(8 + (x - 8) * std::cos(angle) - (y - 8) * std::sin(angle), 8 + (x - 8) * std::sin(angle) + (y - 8) * std::cos(angle));
            };
            cv.fill(polygon({rot(1.5, 6), rot(8, 6), rot(8, 2), rot(14.5, 8), rot(8, 14), rot(8, 10), rot(1.5, 10)}), paint(blue, 1.5));
        });
    }
    return out;
}

}  // namespace artgen

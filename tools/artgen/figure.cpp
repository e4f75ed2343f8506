#include "figure.h"

#include "face.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace artgen {

namespace {

QPointF unit(QPointF v) {
    const double len = std::hypot(v.x(), v.y());
    return len > 1e-9 ? v / len : QPointF(0, 1);
}

double dist(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QPointF lerp(QPointF a, QPointF b, double t) {
    return a + (b - a) * t;
}

// The viewer's right of a direction running along the body.
QPointF rightOf(QPointF s) {
    return QPointF(-s.y(), s.x()) * -1.0;
}

const Rgb kLine{42, 24, 40};
const Rgb kMouth{150, 52, 62};
const Rgb kWhite{255, 255, 255};
const Rgb kBlush{240, 128, 140};
const Rgb kSweat{120, 200, 248};

Paint paintOf(Rgb c, Material m = Material::Other, double shade = 2) {
    Paint p;
    p.tone = Tone::of(c);
    p.material = m;
    p.shadeWidth = shade;
    return p;
}

Paint paintOf(const Tone& t, Material m = Material::Other, double shade = 2) {
    Paint p;
    p.tone = t;
    p.material = m;
    p.shadeWidth = shade;
    return p;
}

Paint hairPaint(const Character& c, double shade) {
    Paint p = paintOf(c.hairTone, Material::Hair, shade);
    return p;
}

Shape stroke(std::vector<QPointF> pts, double r);
Paint flat(Rgb c, Material m = Material::Other);

// Head-local frame: u across the face (towards the second eye), v down the face, in eye distances.
struct HeadFrame {
    QPointF m;
    QPointF across;
    QPointF down;
    double d;
    QPointF at(double u, double v) const { return m + across * (u * d) + down * (v * d); }
    double angle() const { return std::atan2(across.y(), across.x()); }
    double u(QPointF p) const { return QPointF::dotProduct(p - m, across) / d; }
    double v(QPointF p) const { return QPointF::dotProduct(p - m, down) / d; }
};

HeadFrame headOf(const Figure& f) {
    HeadFrame h;
    h.m = (f.eye1 + f.eye2) / 2;
    h.d = f.d * f.headScale;
    if (f.view == View::Side) {
        h.across = QPointF(f.facing, 0);
        h.m = f.eye1 + QPointF(f.facing * 0.35 * f.d, 0);
    } else if (f.view == View::Back) {
        h.across = QPointF(1, 0);
    } else {
        h.across = unit(f.eye2 - f.eye1);
    }
    h.down = QPointF(-h.across.y(), h.across.x());
    if (f.view == View::Side && f.facing < 0) {
        h.down = QPointF(0, 1);
    }
    return h;
}

// Small pixel patterns scale with the size of the face.
int patternScale(double d) {
    return std::max(1, static_cast<int>(std::lround(d / 5.5)));
}

void block(Canvas& cv, double x, double y, int s, Rgb c, Material m = Material::Other) {
    for (int j = 0; j < s; ++j) {
        for (int i = 0; i < s; ++i) {
            cv.setFigure(x + i, y + j, c, m);
        }
    }
}

double capRadiusY(const Figure& f, const HeadFrame& h) {
    const double centreY = h.at(0, -0.3).y();
    if (f.crownTop) {
        // The tilted cap's highest point must reach the given row.
        const double rx = 1.95 * h.d;
        const double reachUp = centreY - *f.crownTop - 0.05;
        const double sa = h.across.y();
        const double ca = h.across.x();
        const double ry2 = (reachUp * reachUp - rx * rx * sa * sa) / std::max(ca * ca, 1e-6);
        return std::max(1.0 * h.d, std::sqrt(std::max(ry2, 0.0)));
    }
    return kCapRise * h.d;
}

Shape hairCap(const Figure& f, const HeadFrame& h) {
    const double ry = capRadiusY(f, h);
    const double shift = f.view == View::Side ? -0.2 : 0.0;
    return ellipse(h.at(shift, -0.3), 1.95 * h.d, ry, h.angle());
}

// The part of a shape at least `r` inside its edge: a detail drawn there leaves the outline whole.
Shape inset(const Shape& shape, double r) {
    return Shape{[shape, r](double x, double y) {
                     return shape.inside(x, y) && shape.inside(x - r, y) && shape.inside(x + r, y) && shape.inside(x, y - r) && shape.inside(x, y + r);
                 },
                 shape.x0, shape.y0, shape.x1, shape.y1};
}

// A light band along the upper part of a clump, where the light from the upper left catches it.
void clumpShine(Canvas& cv, const Shape& shape, const std::vector<QPointF>& path, double offset, double r, Rgb light) {
    std::vector<QPointF> band;
    for (std::size_t i = 0; i + 1 < path.size() && band.size() < 3; ++i) {
        const QPointF dir = unit(path[i + 1] - path[i]);
        const QPointF n(-dir.y(), dir.x());
        band.push_back(lerp(path[i], path[i + 1], 0.35) + n * offset);
        band.push_back(lerp(path[i], path[i + 1], 0.85) + n * offset);
    }
    if (band.size() >= 2) {
        cv.fill(intersect(stroke(band, r), inset(shape, 1.0)), flat(light, Material::Hair));
    }
}

// A twin tail: tied high at the side of the head, it springs out and away from the head, swells,
// then falls in a soft S to a point, with a shorter curl beside it. The gap between head and
// tail is what makes it read as a tail and not as long hair.
void drawTail(Canvas& cv, const Figure& f, const Character& c, const HeadFrame& h, int side, std::vector<QPointF> via) {
    const double d = h.d;
    const QPointF tie = h.at(side * 1.45, -1.25);
    const QPointF spring = h.at(side * f.tailSpring, -0.75);
    const QPointF last = via.back();
    const QPointF end(last.x() - side * 0.3 * d + (f.tailSway + side * f.tailFlare) * d, std::max(last.y() + 2.2 * d, h.m.y() + f.tailLength * d));
    std::vector<QPointF> path{tie, spring};
    for (const QPointF& v : via) {
        if (v.y() > spring.y() + 0.3 * d) {
            path.push_back(v);
        }
    }
    path.push_back(end);
    // The tip curls in towards her, a ringlet rather than the cut end of a ribbon.
    path.push_back(end + QPointF(-side * 0.55 * d, 0.45 * d));
    path.push_back(end + QPointF(-side * 1.1 * d, -0.2 * d));
    // Along the tail: narrow at the tie, fullest a third of the way down, tapering to the tip.
    std::vector<double> along{0};
    for (std::size_t i = 1; i < path.size(); ++i) {
        along.push_back(along.back() + dist(path[i - 1], path[i]));
    }
    auto pointAt = [&](double at, QPointF* dir) {
        std::size_t seg = 0;
        while (seg + 2 < path.size() && along[seg + 1] < at) {
            ++seg;
        }
        const double t = std::clamp((at - along[seg]) / std::max(along[seg + 1] - along[seg], 1e-6), 0.0, 1.0);
        *dir = unit(path[seg + 1] - path[seg]);
        return lerp(path[seg], path[seg + 1], t);
    };
    auto outline = [&](double width, double from, double to, double wave) {
        std::vector<QPointF> left;
        std::vector<QPointF> right;
        const int steps = 24;
        for (int k = 0; k <= steps; ++k) {
            const double u = static_cast<double>(k) / steps;
            QPointF dir;
            QPointF p = pointAt(along.back() * (from + (to - from) * u), &dir);
            p += QPointF(side * wave * std::sin(u * 3.14159265), 0);
            const QPointF n(-dir.y(), dir.x());
            const double half = width * (u < 0.3 ? 0.36 + 0.64 * std::sin(u / 0.3 * 1.5707963) : std::pow((1 - u) / 0.7, 0.55));
            left.push_back(p + n * half);
            right.push_back(p - n * half);
        }
        std::vector<QPointF> pts = left;
        pts.insert(pts.end(), right.rbegin(), right.rend());
        return pts;
    };
    Paint p = hairPaint(c, std::max(1.0, 0.28 * d));
    p.highlight = true;
    // The curl on the outer side, shorter, drawn first so the main tail lies over it.
    const std::vector<QPointF> curl = outline(0.42 * d, 0.12, 0.78, 0.55 * d);
    cv.fill(polygon(curl), p);
    const std::vector<QPointF> mainTail = outline(0.72 * d, 0.0, 1.0, 0.0);
    const Shape main = polygon(mainTail);
    cv.fill(main, p);
    clumpShine(cv, main, {path[1], path.size() > 2 ? path[2] : path.back()}, -side * 0.15 * d, 0.5, c.hairTone.light);
}

QPointF defaultTailVia(const HeadFrame& h, int side) {
    return QPointF(h.m.x() + side * 2.7 * h.d, h.m.y() + 1.9 * h.d);
}

void drawBackHair(Canvas& cv, const Figure& f, const Character& c, const HeadFrame& h, bool tails = true) {
    const double d = h.d;
    Paint p = hairPaint(c, std::max(1.5, 0.3 * d));
    if (c.hair == HairKind::TwinTails) {
        if (!tails) {
            return;
        }
        for (int side : {-1, 1}) {
            // The tail passes through every hair point on its side, top to bottom.
            std::vector<QPointF> via;
            for (const QPointF& a : f.hairAnchors) {
                if ((a.x() - h.m.x()) * side > 0.8 * d) {
                    via.push_back(a);
                }
            }
            std::sort(via.begin(), via.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
            if (via.empty()) {
                via.push_back(defaultTailVia(h, side));
            }
            if (f.view == View::Side && side == f.facing) {
                continue;
            }
            drawTail(cv, f, c, h, side, via);
        }
        return;
    }
    const double end = c.hair == HairKind::Bob ? 1.9 : std::max(f.hairEnd, 4.0);
    const double spread = (c.hair == HairKind::Bob ? 1.85 : 2.1) * f.hairSpread;
    const double bottom = h.m.y() + end * d;
    std::vector<QPointF> pts;
    pts.push_back(h.at(-1.65, -0.6));
    pts.push_back(h.at(-1.75, 0.4));
    const int steps = 8;
    // Left side down, a fringed or wavy bottom, right side up.
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double wave = c.hair == HairKind::LongWavy ? 0.25 * std::sin(t * 9.0) : 0.0;
        pts.emplace_back(h.m.x() - (spread + 0.25 * t + wave) * d, h.m.y() + (0.4 + (end - 0.4) * t) * d);
    }
    const int teeth = c.hair == HairKind::Bob ? 4 : 6;
    for (int i = 1; i < teeth * 2; ++i) {
        const double t = static_cast<double>(i) / (teeth * 2);
        const double x = h.m.x() + (-(spread + 0.25) + 2 * (spread + 0.25) * t) * d;
        const double y = bottom - ((i % 2) ? 0.45 * d : 0.0);
        pts.emplace_back(x, y);
    }
    for (int i = steps; i >= 1; --i) {
        const double t = static_cast<double>(i) / steps;
        const double wave = c.hair == HairKind::LongWavy ? 0.25 * std::sin(t * 9.0 + 1.0) : 0.0;
        pts.emplace_back(h.m.x() + (spread + 0.25 * t + wave) * d, h.m.y() + (0.4 + (end - 0.4) * t) * d);
    }
    pts.push_back(h.at(1.75, 0.4));
    pts.push_back(h.at(1.65, -0.6));
    const Shape back = polygon(pts);
    cv.fill(back, p);
    {
        // Pixel art parts the hair into a few clumps: a dark line from each notch of the hem up
        // towards the crown, and a light band down the upper part of each clump.
        for (int i = 1; i < teeth * 2; i += 2) {
            const double t = static_cast<double>(i) / (teeth * 2);
            const double u = -(spread + 0.25) + 2 * (spread + 0.25) * t;
            const QPointF notch(h.m.x() + u * d, bottom - 0.45 * d);
            const QPointF crown = h.at(u * 0.45, 0.6);
            // Long premium hair carries its strand lines most of the way up, so no flat slab is left.
            cv.fill(intersect(stroke({notch, lerp(notch, crown, f.lockStrands ? 0.85 : 0.55)}, 0.5), inset(back, 1.0)), flat(c.hairTone.outline, Material::Hair));
        }
        for (int i = 0; i < teeth * 2; i += 2) {
            const double t = (i + 1.0) / (teeth * 2);
            const double u = -(spread + 0.25) + 2 * (spread + 0.25) * t - 0.25;
            const QPointF lo(h.m.x() + u * d, h.m.y() + 1.6 * d);
            const QPointF hi(h.m.x() + u * 0.9 * d, h.m.y() + 0.6 * d);
            cv.fill(intersect(stroke({hi, lo}, 0.5), inset(back, 1.0)), flat(c.hairTone.light, Material::Hair));
        }
    }
}

// Locks that fall over the shoulders to where the hair must be.
void drawHairLocks(Canvas& cv, const Figure& f, const Character& c, const HeadFrame& h) {
    if (c.hair == HairKind::TwinTails) {
        return;
    }
    const double d = h.d;
    Paint p = hairPaint(c, std::max(1.0, 0.25 * d));
    for (const QPointF& a : f.hairAnchors) {
        const int side = a.x() < h.m.x() ? -1 : 1;
        const QPointF root = h.at(side * 1.5, 0.2);
        // A clump that swells below the shoulder and ends in a point, with a second, shorter
        // one beside it.
        // Hair falls: a point beside or above the root still gets a lock whose tip hangs down,
        // never one that spikes out sideways or up.
        QPointF along = unit(a - root);
        if (along.y() < 0.6) {
            along = unit(along + QPointF(0, 1.6));
        }
        const QPointF across(-along.y(), along.x());
        if (c.hair == HairKind::Bob && dist(root, a) > 1.2 * d) {
            continue;  // a bob has no long locks; a far hair point lies on her shoulder
        }
        const QPointF tip = a + along * (1.3 * d) + QPointF(side * 0.1 * d, 0);
        const QPointF tip2 = a + along * (0.7 * d) - across * (side * 0.45 * d);
        const Shape lock = unite({capsule(root, a, 0.42 * d, 0.55 * d), polygon({a - across * (0.55 * d), a + across * (0.55 * d), tip}),
                                  polygon({a - across * (0.2 * d) - along * (0.3 * d), a - across * (side * 0.7 * d), tip2})});
        cv.fill(lock, p);
        if (f.lockStrands && dist(root, a) > 2.5 * d) {
            // A long lock parts into strands: two dark lines running down it towards the tip.
            const QPointF dir = unit(a - root);
            const QPointF side2(-dir.y(), dir.x());
            for (double off : {-0.28, 0.3}) {
                const QPointF from = lerp(root, a, 0.3) + side2 * (off * d);
                const QPointF to = lerp(a, tip, 0.45) + side2 * (off * 0.6 * d);
                cv.fill(intersect(stroke({from, to}, 0.5), inset(lock, 1.0)), flat(c.hairTone.shadow, Material::Hair));
            }
        }
    }
}

void drawFrontHair(Canvas& cv, const Figure& f, const Character& c, const HeadFrame& h) {
    const double d = h.d;
    Paint p = hairPaint(c, std::max(1.0, 0.25 * d));
    p.highlight = true;
    const Shape cap = hairCap(f, h);
    if (f.view == View::Back) {
        // The back of her head: hair down to the nape in pointed clumps, parted into clumps that
        // meet at the crown, with the shine across the top, and her ribbons where she tied them.
        const Shape back = unite({cap, polygon({h.at(-1.62, 0.1), h.at(-1.35, 1.25), h.at(-0.85, 0.95), h.at(-0.42, 1.45), h.at(0, 1.05),
                                                h.at(0.42, 1.45), h.at(0.85, 0.95), h.at(1.35, 1.25), h.at(1.62, 0.1)})});
        cv.fill(back, p);
        for (double u0 : {-0.85, 0.0, 0.85}) {
            cv.fill(intersect(stroke({h.at(u0 * 0.35, -0.9), h.at(u0, 0.95)}, 0.5), inset(back, 1.0)), flat(c.hairTone.shadow, Material::Hair));
        }
        std::vector<QPointF> arc;
        for (int i = 0; i <= 6; ++i) {
            const double u = -0.9 + 1.8 * i / 6.0;
            arc.push_back(h.at(u, -1.15 + 0.25 * u * u));
        }
        cv.fill(intersect(stroke(arc, 0.5), inset(back, 1.0)), flat(c.hairTone.light, Material::Hair));
    }
    const HeadFrame hf = h;
    const bool side = f.view == View::Side;
    const int facing = f.facing;
    // Bangs in five pointed clumps of slightly different lengths, ending just above the brows;
    // beyond them longer locks frame the cheeks.
    const Shape bangs{[cap, hf, side, facing](double x, double y) {
                          if (!cap.inside(x, y)) {
                              return false;
                          }
                          const double u = hf.u(QPointF(x, y));
                          const double v = hf.v(QPointF(x, y));
                          if (side && u * facing > 0.9) {
                              return v < -0.5;
                          }
                          if (side && u * facing < 0.2) {
                              return true;  // the back of her head, down to the nape
                          }
                          if (std::abs(u) > 1.18) {
                              return v < 1.0;
                          }
                          static const double kTips[5] = {-0.56, -0.66, -0.54, -0.68, -0.56};
                          const double z = (u + 1.18) / 0.472;
                          const int k = std::clamp(static_cast<int>(z), 0, 4);
                          const double fr = z - k;
                          const double notch = -1.02;
                          return v < notch + (kTips[k] - notch) * std::pow(1 - std::abs(2 * fr - 1), 0.8);
                      },
                      cap.x0, cap.y0, cap.x1, cap.y1};
    if (f.view != View::Back) {
        cv.fill(bangs, p);
    }
    Paint lock = p;
    lock.highlight = false;
    if (!side && f.view != View::Back) {
        // A shine band across the crown, in three strokes, and side locks that taper to points.
        // A short bob shows only a strip of crown under its band: there the shine is one
        // unbroken arc of a warmer, lighter brown just under the band, following its curve.
        if (c.hair == HairKind::Bob) {
            const double ry = capRadiusY(f, h);
            const QPointF centre = h.at(0, -0.02);
            std::vector<QPointF> arc;
            for (int i = 0; i <= 12; ++i) {
                const double a = (-150.0 + 120.0 * i / 12.0) * M_PI / 180.0;
                arc.push_back(centre + h.across * (1.84 * d * std::cos(a)) + h.down * (ry * 0.98 * std::sin(a) + 0.9));
            }
            cv.fill(intersect(stroke(arc, 0.9), inset(bangs, 0.5)), flat(mix(c.hairTone.light, Rgb{244, 196, 120}, 0.4), Material::Hair));
        }
        for (int k = 0; k < 3 && c.hair != HairKind::Bob; ++k) {
            std::vector<QPointF> arc;
            for (int i = 0; i <= 4; ++i) {
                const double u = -1.05 + 0.72 * k + 0.5 * i / 4.0;
                arc.push_back(h.at(u, -1.25 + 0.22 * u * u));
            }
            cv.fill(intersect(stroke(arc, std::max(0.5, 0.09 * d)), inset(bangs, 1.0)),
                    flat(c.hairTone.light, Material::Hair));
        }
        for (int s : {-1, 1}) {
            const double len = c.hair == HairKind::Bob ? 1.9 : 2.3;
            cv.fill(polygon({h.at(s * 1.25, -0.4), h.at(s * 1.9, -0.35), h.at(s * 1.78, len * 0.6), h.at(s * 1.6, len)}), lock);
            cv.fill(polygon({h.at(s * 1.12, -0.2), h.at(s * 1.55, -0.1), h.at(s * 1.42, len * 0.62)}), lock);
        }
    }
    if (c.ribbons && c.hair == HairKind::TwinTails) {
        for (int s : {-1, 1}) {
            if (side && s == facing) {
                continue;
            }
            if (side) {
                // Seen from the side the tail is tied at the back of her head.
                const QPointF tie = h.at(-facing * 1.45, -0.9);
                cv.fill(unite({ellipse(tie + QPointF(0, -0.38 * d), 0.32 * d, 0.45 * d, 0.4), ellipse(tie + QPointF(0, 0.38 * d), 0.32 * d, 0.45 * d, -0.4),
                               ellipse(tie, 0.22 * d, 0.22 * d)}),
                        paintOf(c.ribbon));
                continue;
            }
            QPointF tie = h.at(s * 1.5, -1.2);
            if (f.levelBows) {
                tie.ry() = h.at(0, -1.2).y();
            }
            Paint rp = paintOf(c.ribbon);
            cv.fill(unite({ellipse(tie + QPointF(-0.42 * d, 0), 0.45 * d, 0.32 * d, 0.5),
                           ellipse(tie + QPointF(0.42 * d, 0), 0.45 * d, 0.32 * d, -0.5),
                           ellipse(tie, 0.2 * d, 0.2 * d)}),
                    rp);
        }
    }
}

// A stroke of a given width along a polyline, for faces large enough to draw with shapes.
Shape stroke(std::vector<QPointF> pts, double r) {
    std::vector<Shape> parts;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        parts.push_back(capsule(pts[i], pts[i + 1], r, r));
    }
    return unite(parts);
}

Paint flat(Rgb c, Material m) {
    Paint p;
    p.tone = Tone{c, c, c, c};
    p.material = m;
    p.keepBase = m == Material::Hair;  // a band or a parting drawn on the hair
    p.outline = false;
    p.shade = false;
    return p;
}

double faceHalfWidth(const Figure& f, const HeadFrame& h) {
    return (f.view == View::Side ? 1.35 : 1.55) * h.d;
}

// The face: round cheeks over a small, soft chin, a little shorter than it is wide.
Shape faceShape(const Figure& f, const HeadFrame& h, double chinTaper = 0.62) {
    const double rx = faceHalfWidth(f, h);
    const double top = -1.15 * h.d;
    const double bottom = kChinDrop * h.d;
    const double cheek = 0.9 * h.d;  // below this the face narrows to the chin
    const double shift = f.view == View::Side ? 0.3 * f.facing : 0.0;
    const HeadFrame hf = h;
    Shape s;
    s.inside = [hf, rx, top, bottom, cheek, shift, chinTaper](double x, double y) {
        const double u = hf.u(QPointF(x, y)) * hf.d - shift * hf.d;
        const double v = hf.v(QPointF(x, y)) * hf.d;
        if (v < top || v > bottom) {
            return false;
        }
        if (v <= cheek) {
            const double mid = (top + cheek) / 2;
            const double ry = (cheek - top) / 2;
            const double t = std::max(0.0, (mid - v) / ry);  // rounds off the forehead only
            return u * u <= rx * rx * (1 - t * t * t * t);
        }
        const double t = (v - cheek) / (bottom - cheek);
        const double half = rx * (1 - chinTaper * std::pow(t, 1.5));
        return std::abs(u) <= half;
    };
    const double r = std::max(rx, bottom) + 2;
    s.x0 = h.m.x() - r;
    s.x1 = h.m.x() + r;
    s.y0 = h.m.y() - r;
    s.y1 = h.m.y() + r;
    return s;
}

void drawFace(Canvas& cv, const Figure& f, const Character& c, const HeadFrame& h, bool glasses) {
    FaceFrame fr;
    fr.glasses = glasses && f.view == View::Front;
    fr.side = f.view == View::Side;
    fr.facing = f.facing;
    if (fr.side) {
        // In profile the face is the front part of the head, ahead of the hair at its back.
        fr.m = h.m + QPointF(f.facing * 0.62 * h.d, 0);
        fr.across = QPointF(f.facing, 0);
        fr.down = QPointF(0, 1);
    } else {
        // The features lean with the head by half its tilt: upright maps on a steep line of
        // eyes read as a face slipping off its head.
        fr.m = (f.eye1 + f.eye2) / 2;
        const double a = std::atan2(h.across.y(), h.across.x()) * 0.5;
        fr.across = QPointF(std::cos(a), std::sin(a));
        fr.down = QPointF(-fr.across.y(), fr.across.x());
    }
    fr.half = faceHalfWidth(f, h);
    fr.unit = std::max(1, static_cast<int>(std::lround(h.d / 7.0)));
    if (fr.half >= 7.5) {
        fr.m += fr.down * c.featureDrop;
        fr.mouthDrop = c.mouthDrop;
    }
    drawFaceFeatures(cv, f, c, fr);
}

// `footOnly` draws the shoe alone: a foot peeking out from under a skirt pooled on the floor.
void drawLeg(Canvas& cv, const Figure& f, const Leg& given, const Character& c, const Outfit& o, std::optional<double> hemTop = std::nullopt,
             bool footOnly = false) {
    const double d = f.b;
    Paint skin = paintOf(c.skin, Material::Other, std::max(1.0, 0.3 * d));
    Paint legs = o.pants ? paintOf(o.skirt) : o.legs ? paintOf(*o.legs) : skin;
    legs.shadeWidth = std::max({1.0, 0.3 * d, c.legShade});
    legs.material = Material::Leg;
    legs.highlight = !given.far;  // the near leg catches the light on its outer edge
    const bool rimmed = o.legRim && o.legs && !o.pants;
    if (given.far) {
        const Rgb mid = legs.tone.mid;
        legs.tone.mid = legs.tone.shadow;
        legs.tone.light = rimmed ? mid : legs.tone.shadow;
        legs.tone.shadow = mix(legs.tone.shadow, legs.tone.outline, 0.3);
    }
    // Dark tights keep a lighter rim, so her legs read against a dark desktop.
    legs.rim = rimmed;
    // Legs have width: a round thigh, a calf and a slim ankle. Pixel art draws them a little
    // wider, so that inside the outline the skin is more than a stick.
    Leg l = given;
    {
        // A leg that is nearly straight is drawn straight: on the coarse grid a slight bend
        // shows as a one-pixel knob at the knee.
        const QPointF along = unit(l.ankle - l.hip);
        const QPointF onLine = l.hip + along * QPointF::dotProduct(l.knee - l.hip, along);
        if (dist(onLine, l.knee) < 2.0) {
            l.knee = onLine;
        }
    }
    const double thigh = (o.pants ? 0.76 : 0.7) * 1.15;
    // The knee narrows between thigh and calf, the calf swells just below it and the shin
    // tapers to a slim ankle: thigh and calf stand out from the ankle by a pixel on each side.
    const double knee = 0.58;
    const double ankle = 0.42;
    const double calf = knee + 0.15;
    std::vector<Shape> leg{capsule(l.hip, l.knee, thigh * d, knee * d), capsule(l.knee, l.ankle, knee * d, ankle * d),
                           capsule(lerp(l.knee, l.ankle, 0.22), lerp(l.knee, l.ankle, 0.42), calf * d, (calf - 0.08) * d)};
    Shape legShape = unite(leg);
    if (hemTop) {
        // Seen from the side the thighs stay under the skirt: only what hangs below the hem shows.
        legShape = intersect(legShape, rect(-1e4, *hemTop, 1e4, 1e4));
    }
    if (!footOnly) {
        cv.fill(legShape, legs);
    }
    if (o.socks && !o.legs && !o.pants && !footOnly) {
        // White socks over the ankle and the lowest part of the shin, folded at the top.
        const QPointF shin = l.knee - l.ankle;
        const double len2 = std::max(QPointF::dotProduct(shin, shin), 1e-6);
        const QPointF ankle = l.ankle;
        const Shape sock = intersect(legShape, Shape{[ankle, shin, len2](double x, double y) {
                                                          return QPointF::dotProduct(QPointF(x, y) - ankle, shin) / len2 < 0.24;
                                                      },
                                                      legShape.x0, legShape.y0, legShape.x1, legShape.y1});
        Paint sp = paintOf(Rgb{250, 250, 252}, Material::Leg, std::max(1.0, 0.3 * d));
        cv.fill(sock, sp);
    }
    // Shoes stand on the ground line, which lies 0.45 eye distances below the ankle.
    const double ground = l.ankle.y() + 0.45 * d;
    Paint shoe;
    const Rgb base = o.shoe;
    auto calibrated = [&](double target) {
        const double lum = std::max(luminance(base), 0.02);
        return scaled(base, target / lum);
    };
    shoe.tone.mid = calibrated(0.42);
    shoe.tone.shadow = calibrated(0.3);
    shoe.tone.light = calibrated(0.58);
    shoe.tone.outline = calibrated(0.15);
    shoe.material = Material::Shoe;
    shoe.shadeWidth = std::max(1.0, 0.25 * d);
    // A rounded shoe a little wider than the ankle, lit on its upper side.
    shoe.highlight = true;
    const QPointF toe = l.ankle + QPointF(l.toe * 0.55 * d, 0.2 * d);
    Shape foot = unite({capsule(l.ankle + QPointF(0, -0.05 * d), toe, 0.5 * d, 0.44 * d),
                        ellipse(l.ankle + QPointF(l.toe * 0.2 * d, 0.22 * d), 0.64 * d, 0.36 * d)});
    if (o.boots) {
        foot = unite({foot, capsule(lerp(l.knee, l.ankle, 0.35), l.ankle, 0.5 * d, 0.4 * d)});
    }
    cv.fill(intersect(foot, rect(-1e4, -1e4, 1e4, ground)), shoe);
}

// `handOnly` draws the hand and the end of the forearm (a hand brought in front of the face);
// `gripOnly` the hand alone (a hand gripping something drawn over the arm).
void drawArm(Canvas& cv, const Figure& f, const Arm& a, const Character& c, const Outfit& o, bool withSleeve, bool handOnly = false,
             bool gripOnly = false) {
    const double d = f.b;
    if (a.kind == Hand::Hidden) {
        return;
    }
    Paint skin = paintOf(c.skin, Material::Other, std::max(1.0, 0.25 * d));
    const QPointF dir = unit(a.hand - a.elbow);
    const QPointF across(-dir.y(), dir.x());
    // Arms have width and end in a mitten hand with a thumb, not a ball. On the coarse grid of
    // pixel art every part is a little wider, or its outline would leave a stick of skin.
    const double w = 1.32;
    std::vector<Shape> parts;
    if (a.kind == Hand::Open) {
        const QPointF palm = a.hand + dir * (0.1 * d);
        const double ang = std::atan2(dir.y(), dir.x());
        // The thumb sits on the side facing the body's middle line.
        const double inward = QPointF::dotProduct(across, QPointF(f.neck.x() - a.shoulder.x(), 0)) >= 0 ? 1.0 : -1.0;
        // Raised to her face the hand is a little fuller than the wrist below it, so it reads
        // as a hand and not as the end of a stick.
        const double grow = handOnly ? 1.2 : 1.0;
        parts.push_back(ellipse(palm, 0.52 * grow * d, 0.44 * grow * d, ang));
        // The thumb stands apart from the palm, pointing forward along the hand.
        parts.push_back(capsule(a.hand + across * (inward * 0.3 * d) - dir * (0.15 * d), a.hand + across * (inward * 0.62 * d) + dir * (0.2 * d),
                                0.2 * d, 0.17 * d));
    } else {
        parts.push_back(ellipse(a.hand, 0.5 * d, 0.5 * d));
    }
    if (gripOnly) {
        // Fingers closed round the fan's guards: a small fist, not a second whole hand.
        cv.fill(ellipse(a.hand, 0.4 * d, 0.36 * d), skin);
        return;
    }
    if (!handOnly) {
        parts.push_back(capsule(a.shoulder, a.elbow, 0.42 * w * d, 0.34 * w * d));
        parts.push_back(capsule(a.elbow, a.hand, 0.34 * w * d, 0.3 * w * d));
    } else {
        parts.push_back(capsule(lerp(a.elbow, a.hand, a.lateFrom), a.hand, 0.32 * w * d, 0.3 * w * d));
    }
    const double fr = std::max(0.6, 0.13 * d);
    if (a.kind == Hand::Peace) {
        parts.push_back(capsule(a.hand, a.hand + dir * (0.95 * d) - across * (0.22 * d), fr, fr));
        parts.push_back(capsule(a.hand, a.hand + dir * (0.95 * d) + across * (0.22 * d), fr, fr));
    } else if (a.kind == Hand::Paw) {
        parts.push_back(ellipse(a.hand, 0.5 * d, 0.45 * d));
    }
    // Raised over her face or hair, the hand keeps its dark outline there and reads as a hand.
    skin.partFromHead = handOnly || a.raised;
    Shape arm = unite(parts);
    if (handOnly && f.handsBesideFeatures) {
        // A hand in front of her face stops a pixel short of her eyes, brows and mouth: its
        // outline runs beside them, never across the lips or an eye.
        const double k = cv.scale();
        const QPointF off = cv.offset();
        const Shape features{[&cv, k, off](double x, double y) {
                                 const int px = static_cast<int>(std::floor(x * k + off.x()));
                                 const int py = static_cast<int>(std::floor(y * k + off.y()));
                                 for (int j = -1; j <= 1; ++j) {
                                     for (int i = -1; i <= 1; ++i) {
                                         if (cv.material(px + i, py + j) == Material::Face) {
                                             return true;
                                         }
                                     }
                                 }
                                 return false;
                             },
                             arm.x0, arm.y0, arm.x1, arm.y1};
        arm = subtract(arm, features);
    }
    cv.fill(arm, skin);
    if (withSleeve && o.sleeves > 0 && !(handOnly && o.sleeves < 3)) {
        QPointF end;
        if (o.sleeves == 1) {
            end = lerp(a.shoulder, a.elbow, 0.5);
        } else if (o.sleeves == 2) {
            end = a.elbow;
        } else {
            end = lerp(a.elbow, a.hand, 0.7);
        }
        const Rgb col = o.jacket ? o.accent : o.top;
        // The sleeve covers the whole width of the arm inside it, so no pixel of the arm's
        // outline shows through beside the cloth.
        std::vector<Shape> sleeve{capsule(a.shoulder, lerp(a.shoulder, a.elbow, 0.999), 0.52 * d, 0.44 * d),
                                  capsule(a.shoulder, lerp(a.shoulder, a.elbow, 0.999), 0.42 * w * d, 0.34 * w * d)};
        if (o.sleeves >= 3) {
            sleeve.push_back(capsule(a.elbow, end, 0.44 * d, 0.4 * d));
            sleeve.push_back(capsule(a.elbow, end, 0.34 * w * d, 0.3 * w * d));
        }
        Shape s = unite(sleeve);
        if (o.sleeves < 3) {
            const QPointF ax = unit(a.elbow - a.shoulder);
            const double limit = QPointF::dotProduct(end - a.shoulder, ax);
            const QPointF sh = a.shoulder;
            s = intersect(s, Shape{[sh, ax, limit](double x, double y) {
                                       return QPointF::dotProduct(QPointF(x, y) - sh, ax) <= limit;
                                   },
                                   s.x0, s.y0, s.x1, s.y1});
        }
        cv.fill(s, paintOf(col, Material::Other, std::max(1.0, 0.25 * d)));
    }
    if (withSleeve && !handOnly && (o.puff || o.offShoulder)) {
        // A round puff at the shoulder, or the off-shoulder band's frill round the upper arm.
        const QPointF at = lerp(a.shoulder, a.elbow, o.puff ? 0.22 : 0.32);
        cv.fill(ellipse(at, (o.puff ? 0.72 : 0.55) * d, (o.puff ? 0.62 : 0.42) * d), paintOf(o.puff ? o.top : o.accent, Material::Other, std::max(1.0, 0.3 * d)));
    }
}

struct Spine {
    QPointF n, w, h;
    QPointF sTop, sLow;  // directions along the body
    QPointF rTop, rLow;  // the viewer's right across the body
};

Spine spineOf(const Figure& f) {
    Spine s;
    s.n = f.neck;
    s.w = f.waist;
    s.h = f.hip;
    s.sTop = unit(f.waist - f.neck);
    s.sLow = unit(f.hip - f.waist);
    s.rTop = rightOf(s.sTop);
    s.rLow = rightOf(s.sLow);
    return s;
}

double sideSquash(const Figure& f) {
    return f.view == View::Side ? 0.62 : 1.0;
}

std::vector<QPointF> torsoOutline(const Figure& f, const Spine& s, double lowerTo) {
    const double d = f.b;
    const double q = sideSquash(f);
    const double sh = f.shoulderHalf * q;
    const QPointF bottom = s.w + s.sLow * lowerTo;
    std::vector<QPointF> pts;
    pts.push_back(s.n - s.rTop * (sh * 0.55) - s.sTop * (0.15 * d));
    pts.push_back(s.n - s.rTop * (sh * 0.95) + s.sTop * (0.25 * d));
    pts.push_back(s.n - s.rTop * (sh * 0.92) + s.sTop * (1.4 * d));
    pts.push_back(s.w - s.rTop * (f.waistHalf * q));
    pts.push_back(bottom - s.rLow * (f.waistHalf * q + (f.hipHalf - f.waistHalf) * q * std::min(1.0, lowerTo / std::max(dist(s.w, s.h), 0.1))));
    pts.push_back(bottom + s.rLow * (f.waistHalf * q + (f.hipHalf - f.waistHalf) * q * std::min(1.0, lowerTo / std::max(dist(s.w, s.h), 0.1))));
    pts.push_back(s.w + s.rTop * (f.waistHalf * q));
    pts.push_back(s.n + s.rTop * (sh * 0.92) + s.sTop * (1.4 * d));
    pts.push_back(s.n + s.rTop * (sh * 0.95) + s.sTop * (0.25 * d));
    pts.push_back(s.n + s.rTop * (sh * 0.55) - s.sTop * (0.15 * d));
    return pts;
}

// The skirt ends where the outfit's length puts it on her legs (0 hips, 1 knees, 2 ankles),
// whatever her pose: a gown stays a gown when she crouches, a knee-length skirt stays at her
// knees when she sits on her heels.
double hemDistance(const Figure& f, const Spine& s, const Outfit& o) {
    const QPointF knee = (f.leg[0].knee + f.leg[1].knee) / 2;
    const QPointF ankle = (f.leg[0].ankle + f.leg[1].ankle) / 2;
    const double toHip = dist(s.w, s.h);
    const double toKnee = std::max(QPointF::dotProduct(knee - s.w, s.sLow), toHip + 1);
    const double toAnkle = std::max(QPointF::dotProduct(ankle - s.w, s.sLow), toKnee + 1);
    if (o.hem <= 1) {
        return toHip + (toKnee - toHip) * o.hem;
    }
    return toKnee + (toAnkle - toKnee) * std::min(o.hem - 1, 1.0);
}

void drawSkirt(Canvas& cv, const Figure& f, const Spine& body, const Outfit& o, double hem, bool softHem = false) {
    const double d = f.b;
    // Cloth hangs: below a leaning waist the skirt falls mostly straight down, never jutting
    // out sideways with the line of her hips.
    Spine s = body;
    if (s.sLow.y() > 0.5) {
        s.sLow = unit(lerp(body.sLow, QPointF(0, 1), f.plumbSkirt ? 1.0 : 0.65));
        s.rLow = rightOf(s.sLow);
    }
    const double q = sideSquash(f);
    const double spread = (f.hipHalf * 1.08 + 0.45 * d * o.flare * std::max(0.4, hem / std::max(dist(s.w, s.h), 1.0) - 0.6)) * q * f.spread;
    const QPointF hemC = s.w + s.sLow * hem;
    // The half width of the skirt at a fraction t of the way from the waist to the hem.
    const double waistW = f.waistHalf * q + 0.1 * d;
    const double hipW = f.hipHalf * q * 1.08;
    const double hipT = std::clamp(dist(s.w, s.h) / std::max(hem, 1.0), 0.05, 0.95);
    const bool ball = o.ball || f.hemToFloor;  // sitting, the skirt spreads over her lap at once
    auto halfWidth = [&](double t) {
        if (t <= hipT && !ball) {
            return waistW + (hipW - waistW) * t / hipT;
        }
        if (ball) {
            // Swells out at once, then falls nearly straight.
            return waistW + (spread - waistW) * std::sqrt(std::min(1.0, t / 0.55)) * (0.92 + 0.08 * t);
        }
        const double u = (t - hipT) / (1 - hipT);
        double w = hipW + (spread - hipW) * u;
        if (o.mermaid) {
            w = u < 0.62 ? hipW * (1 - 0.12 * u) : hipW * 0.93 + (spread * 1.05 - hipW * 0.93) * std::pow((u - 0.62) / 0.38, 0.7);
        }
        if (o.tiers > 1) {
            // Each tier starts a step wider than the one above ends.
            const int tier = std::min(o.tiers - 1, static_cast<int>(t * o.tiers));
            w += tier * 0.3 * d - 0.3 * d * (o.tiers - 1) * t;
        }
        return w;
    };
    // Whatever the pose, the cloth drapes over the legs beneath it: wherever a leg lies under the
    // skirt's length, the skirt is at least wide enough to cover it.
    std::vector<std::pair<double, double>> under;  // (depth along the body, distance across it)
    if (!(f.legsFront && o.hem <= 1.0) && f.view != View::Side) {
        for (const Leg& l : f.leg) {
            for (int k = 0; k <= 40; ++k) {
                const double t = k / 20.0;
                const QPointF p = t <= 1 ? lerp(l.hip, l.knee, t) : lerp(l.knee, l.ankle, t - 1);
                under.emplace_back(QPointF::dotProduct(p - s.w, s.sLow), std::abs(QPointF::dotProduct(p - s.w, s.rLow)) + 0.68 * d);
            }
        }
    }
    const bool soft = softHem && o.tiers == 1 && !o.mermaid && !ball && f.view != View::Side;
    auto drape = [&, base = halfWidth](double t) {
        double w = base(t);
        const double depth = hem * t;
        for (const auto& [dp, across] : under) {
            if (std::abs(dp - depth) < 1.5 && dp <= hem) {
                w = std::max(w, across);
            }
        }
        return w;
    };
    // On the coarse grid of pixel art a hem tilted by less than a pixel across its width shows
    // as a one-pixel step: such a hem is drawn level.
    const bool levelHem = std::abs(s.rLow.y()) * drape(1.0) * 2 < 1.5;
    auto hemPoint = [&](QPointF p, double dip) { return levelHem ? QPointF(p.x(), hemC.y() + dip) : p + s.sLow * dip; };
    std::vector<QPointF> pts;
    const int steps = 24;
    for (int i = 0; i < steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        pts.push_back(s.w + s.sLow * (hem * t) - s.rLow * drape(t));
    }
    const double edge = drape(1.0);
    pts.push_back(hemPoint(hemC - s.rLow * edge, 0));
    const int bumps = std::max(3, static_cast<int>(edge * 2 / (0.9 * d)));
    for (int i = 0; i <= bumps * 2; ++i) {
        const double t = static_cast<double>(i) / (bumps * 2);
        double dip = 0;
        if (o.scallops || o.tiers > 1) {
            dip = (i % 2) ? 0.3 * d : 0.0;
        } else if (o.pleats) {
            dip = (i % 2) ? 0.15 * d : 0.0;
        }
        if (soft) {
            // The hem curves down towards the middle, where the cloth falls in front of her legs.
            const double u = 2 * t - 1;
            dip += 1.2 * (1 - u * u);
        }
        pts.push_back(hemPoint(hemC + s.rLow * (-edge + 2 * edge * t), dip));
    }
    pts.push_back(hemPoint(hemC + s.rLow * edge, 0));
    for (int i = steps - 1; i >= 0; --i) {
        const double t = static_cast<double>(i) / steps;
        pts.push_back(s.w + s.sLow * (hem * t) + s.rLow * drape(t));
    }
    Paint p = paintOf(o.skirt, Material::Skirt, std::max(1.5, 0.35 * d));
    p.highlight = true;  // the light side, towards the upper left
    const Shape skirt = polygon(pts);
    cv.fill(skirt, p);
    const Tone t = Tone::of(o.skirt);
    if (!o.pleats && !o.stripes && f.view != View::Side) {
        // Soft folds falling from the hips: a shadow crease widening towards the hem, lit on its
        // left, the way cloth falls in clusters rather than in one flat plane.
        const Shape inner = inset(skirt, 1.0);
        const double folds[3] = {-0.5, 0.02, 0.52};
        for (double u0 : folds) {
            const QPointF top = s.w + s.sLow * (hem * 0.38) + s.rLow * (u0 * halfWidth(0.38) * 0.7);
            const QPointF bottom = hemC + s.rLow * (u0 * edge * 0.82);
            const int n = static_cast<int>(dist(top, bottom)) + 1;
            for (int k = 0; k <= n; ++k) {
                const double tt = static_cast<double>(k) / n;
                QPointF q = lerp(top, bottom, tt);
                if (soft && !inner.inside(std::floor(q.x()) + 0.5, std::floor(q.y()) + 0.5)) {
                    continue;  // a fold stops short of a curved hem's outline
                }
                if (inner.inside(q.x(), q.y())) {
                    cv.setFigure(q.x(), q.y(), t.shadow, Material::Skirt);
                }
                if (tt > 0.45 && inner.inside(q.x() + 1, q.y())) {
                    cv.setFigure(q.x() + 1, q.y(), t.shadow, Material::Skirt);
                }
                if (tt > 0.3 && inner.inside(q.x() - 1, q.y())) {
                    cv.setFigure(q.x() - 1, q.y(), t.light, Material::Skirt);
                }
            }
        }
    }
    for (int k = 1; k < o.tiers; ++k) {
        // A ruffled seam between tiers: a scalloped shadow line with a light edge above it.
        const double tt = static_cast<double>(k) / o.tiers;
        const double w = halfWidth(tt - 0.001);
        const int n = std::max(6, static_cast<int>(w * 2 / (0.45 * d)));
        for (int i = 0; i <= n * 4; ++i) {
            const double u = -1 + 2.0 * i / (n * 4);
            const double dip = 0.22 * d * std::abs(std::sin(u * n * 3.14159265 / 2));
            const QPointF p2 = s.w + s.sLow * (hem * tt + dip) + s.rLow * (u * w * 0.97);
            if (skirt.inside(p2.x(), p2.y())) {
                cv.setFigure(p2.x(), p2.y(), t.outline);
                if (skirt.inside(p2.x(), p2.y() - 1)) {
                    cv.setFigure(p2.x(), p2.y() - 1, t.light);
                }
            }
        }
    }
    if (o.pleats || o.stripes) {
        const int lines = std::max(2, static_cast<int>(spread * 2 / (1.0 * d)));
        for (int i = 1; i < lines; ++i) {
            const double t0 = -1 + 2.0 * i / lines;
            // Sitting, her hips rest on the floor: the pleats fall from just below the waist.
            const QPointF from = f.hemToFloor ? lerp(s.w, hemC, 0.2) : s.h;
            const QPointF a = from + s.rLow * (t0 * f.hipHalf * q * 0.9);
            const QPointF b = hemC + s.rLow * (t0 * spread * 0.92) - s.sLow * (0.4 * d);
            const int n = static_cast<int>(dist(a, b)) + 1;
            for (int k = 0; k <= n; ++k) {
                const QPointF p2 = lerp(a, b, static_cast<double>(k) / n);
                if (skirt.inside(p2.x() + 0.0, p2.y())) {
                    cv.setFigure(p2.x(), p2.y(), o.stripes ? Tone::of(o.accent).mid : t.shadow);
                }
            }
        }
    }
    if (o.dots) {
        for (int j = 1; j < 12; ++j) {
            for (int i = -6; i <= 6; ++i) {
                const QPointF p2 = s.w + s.sLow * (j * 0.9 * d) + s.rLow * ((i + 0.5 * (j % 2)) * 1.1 * d);
                const QPointF px(std::floor(p2.x()) + 0.5, std::floor(p2.y()) + 0.5);
                if (skirt.inside(px.x(), px.y()) && skirt.inside(px.x() + 1.5, px.y()) && skirt.inside(px.x() - 1.5, px.y()) &&
                    skirt.inside(px.x(), px.y() + 1.5) && skirt.inside(px.x(), px.y() - 1.5)) {
                    cv.setFigure(px.x(), px.y(), o.accent);
                }
            }
        }
    }
    if (o.scallops) {
        // A band of lace just above the hem.
        for (int i = 0; i <= 40; ++i) {
            const double tt = -1 + 2.0 * i / 40;
            const QPointF p2 = hemC + s.rLow * (tt * spread * 0.95) - s.sLow * (0.55 * d);
            if (skirt.inside(p2.x(), p2.y()) && (i % 2 == 0)) {
                cv.setFigure(p2.x(), p2.y(), Tone::of(o.accent).light);
            }
        }
    }
}

void drawTorso(Canvas& cv, const Figure& f, const Spine& s, const Outfit& o, const Character& c, double skirtHem) {
    const double d = f.b;
    // Neck first, then the top over it.
    const HeadFrame h = headOf(f);
    cv.fill(capsule(h.at(f.view == View::Side ? 0.1 : 0, 1.5), f.neck + s.sTop * (0.3 * d), 0.34 * d, 0.38 * d),
            paintOf(c.skin, Material::Other, std::max(1.0, 0.25 * d)));
    double lower = o.dress ? dist(s.w, s.h) * 0.4 : (o.pants ? dist(s.w, s.h) : dist(s.w, s.h) * 0.35);
    if (c.tuckedTop && !o.dress && !o.pants && (o.belt || o.sash || o.apron)) {
        // The top ends under the belt, which then sits straight on the skirt.
        lower = std::min(lower, 0.45 * d - 0.6);
    }
    std::vector<QPointF> pts = torsoOutline(f, s, lower);
    if (o.collar == Collar::Halter || o.sleeves == 0) {
        // Halter and strap tops leave the shoulders bare: the skin shows above the neckline.
        cv.fill(polygon(pts), paintOf(c.skin, Material::Other, std::max(1.0, 0.3 * d)));
        const double sh = f.shoulderHalf * sideSquash(f);
        std::vector<QPointF> top;
        top.push_back(s.n - s.rTop * (sh * 0.7) + s.sTop * (1.0 * d));
        for (std::size_t i = 2; i + 2 < pts.size(); ++i) {
            top.push_back(pts[i]);
        }
        top.push_back(s.n + s.rTop * (sh * 0.7) + s.sTop * (1.0 * d));
        if (o.collar == Collar::Halter) {
            top.insert(top.begin() + top.size() - 1, s.n + s.rTop * (0.4 * d) - s.sTop * (0.05 * d));
            top.insert(top.begin() + 1, s.n - s.rTop * (0.4 * d) - s.sTop * (0.05 * d));
        }
        pts = top;
    }
    Paint p = paintOf(o.top, Material::Top, std::max(1.5, 0.35 * d));
    p.highlight = true;
    cv.fill(polygon(pts), p);
    if (o.collar == Collar::Halter && f.view != View::Back) {
        // The halter's band runs from the bodice up round the neck.
        const double sh = f.shoulderHalf * sideSquash(f);
        for (int side : {-1, 1}) {
            cv.fill(capsule(s.n + s.rTop * (side * sh * 0.45) + s.sTop * (1.1 * d), s.n + s.rTop * (side * 0.5 * d) - s.sTop * (0.2 * d),
                            std::max(0.7, 0.22 * d), std::max(0.6, 0.16 * d)),
                    paintOf(o.top, Material::Other, 1));
        }
    }
    if (o.offShoulder && f.view != View::Back) {
        // A ruffled band straight across the chest, below bare shoulders.
        const double sh = f.shoulderHalf * sideSquash(f);
        std::vector<QPointF> band{s.n - s.rTop * (sh * 0.98) + s.sTop * (0.75 * d), s.n + s.rTop * (sh * 0.98) + s.sTop * (0.75 * d)};
        const int n = 6;
        for (int i = n * 2; i >= 0; --i) {
            const double u = -1 + 2.0 * i / (n * 2);
            band.push_back(s.n + s.rTop * (u * sh * 1.02) + s.sTop * ((i % 2 ? 1.75 : 1.5) * d));
        }
        cv.fill(polygon(band), paintOf(o.accent, Material::Other, std::max(1.0, 0.3 * d)));
    }
    if (o.sleeves == 0 && o.collar != Collar::Halter && !o.offShoulder) {
        for (int side : {-1, 1}) {
            const double sh = f.shoulderHalf * sideSquash(f);
            cv.fill(capsule(s.n + s.rTop * (side * sh * 0.55), s.n + s.rTop * (side * sh * 0.62) + s.sTop * (1.1 * d),
                            std::max(0.55, 0.12 * d), std::max(0.55, 0.12 * d)),
                    paintOf(o.top));
        }
    }
    if (o.jacket && f.view != View::Back) {
        const double sh = f.shoulderHalf * sideSquash(f);
        for (int side : {-1, 1}) {
            std::vector<QPointF> j{s.n + s.rTop * (side * sh * 0.55) - s.sTop * (0.15 * d),
                                   s.n + s.rTop * (side * sh * 0.95) + s.sTop * (0.25 * d),
                                   s.n + s.rTop * (side * sh * 0.92) + s.sTop * (1.4 * d),
                                   s.w + s.rTop * (side * f.waistHalf * sideSquash(f)),
                                   s.w + s.sLow * (lower + 0.2 * d) + s.rLow * (side * f.hipHalf * sideSquash(f)),
                                   s.w + s.sLow * (lower + 0.2 * d) + s.rLow * (side * 0.9 * d),
                                   s.n + s.rTop * (side * 0.5 * d) + s.sTop * (1.0 * d)};
            cv.fill(polygon(j), paintOf(o.accent, Material::Other, std::max(1.0, 0.3 * d)));
        }
    }
    // The band round her waist, over the top's lower edge and the skirt's waist.
    auto waistband = [&] {
        const Rgb col = o.apron ? kWhite : o.accent;
        cv.fill(polygon({s.w - s.rTop * (f.waistHalf * sideSquash(f) + 0.15 * d) - s.sTop * (0.35 * d),
                         s.w + s.rTop * (f.waistHalf * sideSquash(f) + 0.15 * d) - s.sTop * (0.35 * d),
                         s.w + s.rLow * (f.waistHalf * sideSquash(f) + 0.2 * d) + s.sLow * (0.45 * d),
                         s.w - s.rLow * (f.waistHalf * sideSquash(f) + 0.2 * d) + s.sLow * (0.45 * d)}),
                paintOf(col, Material::Other, 1));
    };
    if (f.view == View::Back) {
        // From behind, a top that ends under a belt meets the skirt at the same one band as in
        // front, not at a strip of the top's own edge.
        if (c.tuckedTop && !o.dress && !o.pants && (o.belt || o.sash || o.apron)) {
            waistband();
        }
        return;
    }
    const int ps = patternScale(d);
    const Tone acc = Tone::of(o.accent);
    switch (o.collar) {
    case Collar::Sailor:
    case Collar::Shirt:
    case Collar::Ruffle: {
        const Rgb col = o.collar == Collar::Sailor ? o.accent : o.collar == Collar::Ruffle ? Rgb{250, 248, 240} : kWhite;
        // Under an open jacket the collar's tips lie inside its lapels, not out over them.
        const double wing = o.jacket ? 1.3 : 1.9;
        std::vector<QPointF> l{s.n - s.rTop * (0.95 * d) - s.sTop * (0.1 * d), s.n + s.sTop * (0.9 * d),
                               s.n - s.rTop * (wing * d) + s.sTop * (0.5 * d)};
        std::vector<QPointF> r{s.n + s.rTop * (0.95 * d) - s.sTop * (0.1 * d), s.n + s.sTop * (0.9 * d),
                               s.n + s.rTop * (wing * d) + s.sTop * (0.5 * d)};
        if (o.collar == Collar::Ruffle) {
            l = {s.n - s.rTop * (f.shoulderHalf * 0.9) + s.sTop * (0.1 * d), s.n + s.rTop * (f.shoulderHalf * 0.9) + s.sTop * (0.1 * d),
                 s.n + s.rTop * (f.shoulderHalf * 0.95) + s.sTop * (0.9 * d), s.n + s.sTop * (1.1 * d),
                 s.n - s.rTop * (f.shoulderHalf * 0.95) + s.sTop * (0.9 * d)};
            cv.fill(polygon(l), paintOf(col, Material::Other, 1));
        } else {
            cv.fill(polygon(l), paintOf(col, Material::Other, 1));
            cv.fill(polygon(r), paintOf(col, Material::Other, 1));
        }
        break;
    }
    case Collar::Round:
        cv.fill(ellipse(s.n + s.sTop * (0.05 * d), 0.8 * d, 0.45 * d), paintOf(c.skin.mid, Material::Other, 1));
        break;
    case Collar::Vneck:
        cv.fill(polygon({s.n - s.rTop * (0.8 * d) - s.sTop * (0.2 * d), s.n + s.rTop * (0.8 * d) - s.sTop * (0.2 * d),
                         s.n + s.sTop * (0.85 * d)}),
                paintOf(c.skin.mid, Material::Other, 1));
        break;
    default:
        break;
    }
    if (o.tie) {
        const QPointF k = s.n + s.sTop * (0.75 * d);
        cv.fill(unite({ellipse(k - s.rTop * (0.4 * d), 0.42 * d, 0.28 * d), ellipse(k + s.rTop * (0.4 * d), 0.42 * d, 0.28 * d),
                       capsule(k, k + s.sTop * (1.1 * d) - s.rTop * (0.2 * d), 0.15 * d, 0.2 * d),
                       capsule(k, k + s.sTop * (1.1 * d) + s.rTop * (0.2 * d), 0.15 * d, 0.2 * d)}),
                paintOf(o.collar == Collar::Sailor ? Rgb{214, 48, 60} : o.accent, Material::Other, 1));
    }
    if (o.scarf) {
        const QPointF k = s.n + s.sTop * (0.35 * d);
        cv.fill(unite({ellipse(k, 1.0 * d, 0.38 * d), capsule(k + s.rTop * (0.4 * d), k + s.rTop * (0.8 * d) + s.sTop * (1.2 * d), 0.3 * d, 0.25 * d)}),
                paintOf(o.accent, Material::Other, 1));
    }
    if (o.buttons) {
        for (int i = 1; i <= 3; ++i) {
            const QPointF b = s.n + s.sTop * ((0.9 + i * 0.75) * d);
            block(cv, std::floor(b.x()), std::floor(b.y()), ps, acc.outline);
        }
    }
    if (o.apron) {
        const double top = 1.5 * d;
        std::vector<QPointF> bib{s.n + s.sTop * top - s.rTop * (0.95 * d), s.n + s.sTop * top + s.rTop * (0.95 * d),
                                 s.w + s.rTop * (0.95 * d), s.w - s.rTop * (0.95 * d)};
        cv.fill(polygon(bib), paintOf(kWhite, Material::Other, 1));
        const double ah = std::max(skirtHem - 1.2 * d, 1.0);
        const QPointF hemC = s.w + s.sLow * ah;
        std::vector<QPointF> apron{s.w - s.rLow * (f.waistHalf * 0.9), s.w + s.rLow * (f.waistHalf * 0.9),
                                   hemC + s.rLow * (f.hipHalf * 1.0), hemC - s.rLow * (f.hipHalf * 1.0)};
        cv.fill(polygon(apron), paintOf(kWhite, Material::Other, 1));
    }
    if (o.belt || o.sash || o.apron) {
        const Rgb col = o.apron ? kWhite : o.accent;
        waistband();
        if (o.sash || o.apron) {
            const QPointF k = s.w + s.rTop * (f.view == View::Side ? -f.facing * f.waistHalf * 0.5 : 0.0);
            cv.fill(unite({ellipse(k - s.rTop * (0.45 * d), 0.5 * d, 0.32 * d, 0.4), ellipse(k + s.rTop * (0.45 * d), 0.5 * d, 0.32 * d, -0.4)}),
                    paintOf(col, Material::Other, 1));
        }
    }
}

void drawHeadwear(Canvas& cv, const Figure& f, const Outfit& o, const HeadFrame& h, const Character& c) {
    const double d = f.d;
    if (f.catEars) {
        // Ears in her hair colour with a pink inside, sitting on the head rather than horns.
        for (int s : {-1, 1}) {
            cv.fill(polygon({h.at(s * 0.45, -1.65), h.at(s * 1.6, -1.2), h.at(s * 1.35, -2.45)}), paintOf(c.hairTone, Material::Hair, 1));
            cv.fill(polygon({h.at(s * 0.85, -1.7), h.at(s * 1.35, -1.5), h.at(s * 1.28, -2.1)}), flat(Rgb{246, 160, 176}));
        }
    }
    if (o.cap) {
        std::vector<QPointF> cap{h.at(-1.0, -1.65), h.at(1.0, -1.65), h.at(0.8, -2.35), h.at(-0.8, -2.35)};
        // Never above the highest row the figure may reach: a cap that would be cut is lower.
        const double top = f.crownTop ? std::max(*f.crownTop, f.roof) : f.roof;
        const Shape cs = intersect(polygon(cap), rect(-1e4, top, 1e4, 1e4));
        // The nurse's cap is white; a uniform's cap takes the uniform's colour with a band in its
        // trim, never the gold of her hair.
        const bool nurse = QString::fromLatin1(o.id) == QStringLiteral("nurse");
        cv.fill(cs, paintOf(nurse ? kWhite : o.skirt, Material::Other, 1));
        if (!nurse) {
            cv.fill(intersect(cs, polygon({h.at(-1.0, -1.65), h.at(1.0, -1.65), h.at(0.93, -1.9), h.at(-0.93, -1.9)})), paintOf(o.accent, Material::Other, 1));
        }
    }
    if (c.accessory != Accessory::None && f.view != View::Back) {
        // Her hair ornament, on the side of her head where it fits inside the room she has, and
        // lowered to the top row she may reach.
        const Rgb col = c.accessoryColour;
        double lift = 0;
        auto build = [&](int s, double drop) {
            std::vector<std::pair<Shape, Paint>> parts;
            switch (c.accessory) {
            case Accessory::Bow: {
                // A big bow high on the side of her head: two loops and two short tails.
                const QPointF k = h.at(-s * (1.3 - 0.2 * lift), -1.1 - 0.3 * lift) + QPointF(0, drop);
                parts.emplace_back(unite({ellipse(k + QPointF(-0.55 * d, -0.1 * d), 0.55 * d, 0.4 * d, 0.35), ellipse(k + QPointF(0.55 * d, -0.1 * d), 0.55 * d, 0.4 * d, -0.35),
                                          polygon({k, k + QPointF(-0.5 * d, 0.75 * d), k + QPointF(-0.15 * d, 0.6 * d)}),
                                          polygon({k, k + QPointF(0.5 * d, 0.75 * d), k + QPointF(0.15 * d, 0.6 * d)})}),
                                   paintOf(col, Material::Other, 1));
                parts.emplace_back(ellipse(k, 0.22 * d, 0.22 * d), paintOf(mix(col, kWhite, 0.35), Material::Other, 1));
                break;
            }
            case Accessory::Headband: {
                // A band across her crown, inside the line of her hair, with a small bow at one end.
                const Shape cap = hairCap(f, h);
                const double ry = capRadiusY(f, h);
                Paint bp = paintOf(col, Material::Other, 1);
                // The band itself is one clean stroke of its colour: shaded on so thin a shape,
                // it breaks into dark and bright specks over her hair.
                Paint band = bp;
                band.shade = false;
                band.outline = false;
                parts.emplace_back(intersect(subtract(ellipse(h.at(0, -0.25), 1.84 * h.d, ry * 0.98, h.angle()), ellipse(h.at(0, -0.02), 1.84 * h.d, ry * 0.98, h.angle())),
                                             inset(cap, 1.0)),
                                   band);
                const QPointF k = h.at(s * 1.2, -1.35) + QPointF(0, drop);
                // The little bow: two flat loops in their outline, too small for shading.
                bp.shade = false;
                parts.emplace_back(unite({ellipse(k + QPointF(-0.38 * d, 0), 0.38 * d, 0.28 * d, 0.4), ellipse(k + QPointF(0.38 * d, 0), 0.38 * d, 0.28 * d, -0.4)}), bp);
                break;
            }
            case Accessory::Flower: {
                // A flower over her ear: five petals round a golden heart.
                const QPointF k = h.at(s * 1.25, -1.05) + QPointF(0, drop);
                std::vector<Shape> petals;
                for (int i = 0; i < 5; ++i) {
                    const double a = -1.5707963 + i * 1.2566371;
                    petals.push_back(ellipse(k + QPointF(std::cos(a), std::sin(a)) * (0.36 * d), 0.27 * d, 0.27 * d));
                }
                parts.emplace_back(unite(petals), paintOf(col, Material::Other, 1));
                parts.emplace_back(ellipse(k, 0.22 * d, 0.22 * d), paintOf(Rgb{255, 214, 90}, Material::Other, 1));
                break;
            }
            case Accessory::None:
                break;
            }
            return parts;
        };
        // It fits where it stays in her room, up to the highest row she may reach.
        const QRectF room(f.room.left(), std::min(f.room.top(), f.roof), f.room.width(), f.room.bottom() - std::min(f.room.top(), f.roof));
        auto fits = [&](const std::vector<std::pair<Shape, Paint>>& parts) {
            for (const auto& [shape, paint] : parts) {
                for (double y = std::floor(shape.y0); y <= shape.y1; y += 1) {
                    for (double x = std::floor(shape.x0); x <= shape.x1; x += 1) {
                        if (shape.inside(x + 0.5, y + 0.5) && !room.contains(QPointF(x + 0.5, y + 0.5))) {
                            if (qEnvironmentVariableIsSet("PELLWICK_ARTGEN_WHY")) {
                                std::fprintf(stderr, "ornament at %g,%g outside %g,%g %gx%g\n", x, y, room.x(), room.y(), room.width(), room.height());
                            }
                            return false;
                        }
                    }
                }
            }
            return true;
        };
        // A bow is tied in her hair: most of it lies on her hair, not beside her face where
        // the face would hide the knot and one loop and leave the other sticking out alone.
        auto onHair = [&](const std::vector<std::pair<Shape, Paint>>& parts) {
            if (c.accessory != Accessory::Bow || parts.empty()) {
                return true;
            }
            const Shape& shape = parts.front().first;
            int all = 0;
            int hair = 0;
            for (double y = std::floor(shape.y0); y <= shape.y1; y += 1) {
                for (double x = std::floor(shape.x0); x <= shape.x1; x += 1) {
                    if (shape.inside(x + 0.5, y + 0.5)) {
                        ++all;
                        hair += cv.material(static_cast<int>(std::floor(x + 0.5 + cv.offset().x())), static_cast<int>(std::floor(y + 0.5 + cv.offset().y()))) == Material::Hair;
                    }
                }
            }
            return hair * 10 >= all * 6;
        };
        const int first = f.view == View::Side ? -f.facing : 1;
        std::vector<std::pair<Shape, Paint>> chosen;
        for (int attempt = 0; attempt < 2 && chosen.empty(); ++attempt) {
            for (lift = 0; lift <= 3 && chosen.empty(); lift += 1) {
                for (double drop = 0; drop <= 6 && chosen.empty(); drop += 1) {
                    for (int s : {first, -first}) {
                        auto parts = build(s, drop);
                        if (fits(parts) && (attempt == 1 || onHair(parts))) {
                            chosen = parts;
                            break;
                        }
                    }
                }
            }
        }
        // It sits in her hair behind the line of her face: never over her skin or features.
        const Canvas* canvas = &cv;
        const Shape offFace{[canvas](double x, double y) {
                                const Material m = canvas->material(static_cast<int>(std::floor(x + canvas->offset().x())), static_cast<int>(std::floor(y + canvas->offset().y())));
                                return m != Material::Skin && m != Material::Face;
                            },
                            -1e4, -1e4, 1e4, 1e4};
        for (const auto& [shape, paint] : chosen) {
            cv.fill(intersect(shape, offFace), paint);
        }
    }
    if (o.headband) {
        cv.fill(subtract(ellipse(h.at(0, -0.3), 1.76 * f.d, capRadiusY(f, h) + 0.05 * d, h.angle()),
                         ellipse(h.at(0, 0.0), 1.76 * f.d, capRadiusY(f, h) - 0.05 * d, h.angle())),
                paintOf(kWhite, Material::Other, 1));
    }
}

// A small pixel map stamped with its centre cell on `at` (whole art pixels): '#' is the ink,
// 'o' the rim round it, 'w' a white glint; anything else is left alone.
void stamp(Canvas& cv, QPointF at, const std::vector<const char*>& rows, Rgb ink, Rgb rim) {
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(std::strlen(rows.front()));
    const double x0 = std::floor(at.x() + cv.offset().x()) - cv.offset().x() - w / 2;
    const double y0 = std::floor(at.y() + cv.offset().y()) - cv.offset().y() - h / 2;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            if (rows[static_cast<std::size_t>(j)][i] != '.') {
                const Material m = cv.material(static_cast<int>(x0 + i + cv.offset().x()), static_cast<int>(y0 + j + cv.offset().y()));
                cv.noteCovered(m);
            }
            switch (rows[static_cast<std::size_t>(j)][i]) {
            case '#':
                cv.setFigure(x0 + i, y0 + j, ink);
                break;
            case 'o':
                cv.setFigure(x0 + i, y0 + j, rim);
                break;
            case 'w':
                cv.setFigure(x0 + i, y0 + j, kWhite);
                break;
            default:
                break;
            }
        }
    }
}

// The cues of a pixel-art figure, drawn pixel by pixel so that each keeps its shape in an
// 18-pixel icon: a seven-pixel sparkle, a drop five pixels wide and a "!" three pixels wide.
// The "!" has a thin dark wine rim that follows its shape, never a pale box round it.
const Rgb kAlarmRim{96, 16, 32};

const std::vector<const char*> kSparkleMap = {"....o....", "...o#o...", "...o#o...", ".oo###oo.", "o#######o",
                                              ".oo###oo.", "...o#o...", "...o#o...", "....o...."};
const std::vector<const char*> kDropMap = {"...o...", "..o#o..", "..o#o..", ".o###o.", "o#w###o", "o#####o", "o#####o", ".o###o.", "..ooo.."};
const std::vector<const char*> kAlarmMap = {".ooo.", "o###o", "o###o", "o###o", "o###o", ".o#o.", "..o..", ".ooo.", "o###o", ".ooo."};
const std::vector<const char*> kSmallAlarmMap = {".ooo.", "o###o", "o###o", "o###o", ".o#o.", "..o..", "o###o", ".ooo."};

// Each mood's cue has a place of its own, so that the moods stay apart even in a tray icon: the
// sparkle top right, the sweat drop at the left temple, the "!" centred above the head.
// Where a cue map lands with its centre cell on `at`: how many figure pixels it covers, or -1
// when it would cover her face (skin, eyes, brows, mouth) or leave the room.
int cueCost(const Canvas& cv, const Figure& f, QPointF at, const std::vector<const char*>& rows) {
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(std::strlen(rows.front()));
    const double x0 = std::floor(at.x() + cv.offset().x()) - cv.offset().x() - w / 2;
    const double y0 = std::floor(at.y() + cv.offset().y()) - cv.offset().y() - h / 2;
    if (x0 < f.room.left() || y0 < f.room.top() || x0 + w > f.room.right() || y0 + h > f.room.bottom()) {
        return -1;
    }
    int cost = 0;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            if (rows[static_cast<std::size_t>(j)][i] == '.') {
                continue;
            }
            const int x = static_cast<int>(x0 + i + cv.offset().x());
            const int y = static_cast<int>(y0 + j + cv.offset().y());
            const Material m = cv.material(x, y);
            if (m == Material::Face || m == Material::Skin) {
                return -1;
            }
            cost += cv.opaque(x, y) ? 1 : 0;
        }
    }
    return cost;
}

// Puts a cue at the first of the candidate places that covers least of her, never her face.
void placeCue(Canvas& cv, const Figure& f, const std::vector<QPointF>& candidates, const std::vector<const char*>& rows, Rgb ink, Rgb rim) {
    int best = -1;
    QPointF at = candidates.front();
    for (const QPointF& c : candidates) {
        for (const QPointF& nudge : {QPointF(0, 0), QPointF(0, 1), QPointF(0, -1), QPointF(1, 0), QPointF(-1, 0)}) {
            const int cost = cueCost(cv, f, c + nudge, rows);
            if (cost >= 0 && (best < 0 || cost < best - 2)) {
                best = cost;
                at = c + nudge;
            }
        }
    }
    stamp(cv, at, rows, ink, rim);
}

void drawCue(Canvas& cv, const Figure& f, const HeadFrame& h) {
    const double d = f.d;
    const bool big = d >= 9;
    const int side = f.view == View::Side ? f.facing : 1;
    const QPointF up(0, -1);  // the "!" stands upright whatever the tilt of her head
    if (f.trayHead && !big) {
        // The tray head keeps each cue in its own corner of the icon, clear of her eyes.
        switch (f.cue) {
        case Cue::Sparkle: {
            QPointF c = h.at(side * 1.45, -1.25);
            c.ry() = std::max(c.y(), f.roof + 4.0);  // its top point on the highest row allowed
            stamp(cv, c, kSparkleMap, kCueSparkle, Rgb{150, 96, 10});
            break;
        }
        case Cue::Sweat:
            stamp(cv, QPointF(h.m.x() - 7.5, h.m.y() - 2), kDropMap, kCueSweat, Rgb{24, 92, 186});
            break;
        case Cue::Alarm:
            stamp(cv, QPointF(h.m.x(), f.roof + 4.0), kSmallAlarmMap, kCueAlarm, kAlarmRim);
            break;
        default:
            break;
        }
        return;
    }
    if (!big) {
        // Beside her head: the sparkle at the top corner of her hair, the drop at her temple,
        // the "!" above her head or at its top corner, wherever it covers least of her.
        const double capX = 1.95 * h.d;
        const double capTop = h.m.y() - 0.3 * h.d - capRadiusY(f, h);
        const double face = 1.55 * h.d;
        const double mx = h.m.x();
        switch (f.cue) {
        case Cue::Sparkle:
            placeCue(cv, f,
                     {QPointF(mx + side * (capX + 2), capTop + 4), QPointF(mx - side * (capX + 2), capTop + 4), QPointF(mx + side * (capX - 1), capTop + 1),
                      QPointF(mx + side * (capX + 3), h.m.y())},
                     kSparkleMap, kCueSparkle, Rgb{150, 96, 10});
            break;
        case Cue::Sweat:
            placeCue(cv, f,
                     {QPointF(mx - side * (face + 3), h.m.y() - 2), QPointF(mx - side * (face + 3), h.m.y() - 5), QPointF(mx + side * (face + 3), h.m.y() - 2),
                      QPointF(mx - side * (capX + 3), capTop + 5)},
                     kDropMap, kCueSweat, Rgb{24, 92, 186});
            break;
        case Cue::Alarm:
            placeCue(cv, f,
                     {QPointF(mx, capTop - 5), QPointF(mx - side * (capX + 2), capTop + 5), QPointF(mx + side * (capX + 2), capTop + 5),
                      QPointF(mx - side * (capX + 3), h.m.y())},
                     kAlarmMap, kCueAlarm, kAlarmRim);
            break;
        default:
            break;
        }
        return;
    }
    switch (f.cue) {
    case Cue::None:
    case Cue::Flush:
        break;
    case Cue::Sparkle: {
        // A four-pointed star with a dark rim, so it shows over light hair too.
        // Illustrations keep it within the head square the tray icon is cut from.
        const double a = 0.62 * h.d;
        QPointF c = h.at(side * 1.62, -1.25);
        c.ry() = std::max(c.y(), f.roof + a + 1.5);
        const double in = a * 0.3;
        const Shape star = polygon({c + QPointF(0, -a), c + QPointF(in, -in), c + QPointF(a, 0), c + QPointF(in, in), c + QPointF(0, a),
                                    c + QPointF(-in, in), c + QPointF(-a, 0), c + QPointF(-in, -in)});
        // A dark rim round the outside, then the star itself in one bright colour.
        const double rim = 1.0;
        cv.fill(grown({c + QPointF(0, -a), c + QPointF(in, -in), c + QPointF(a, 0), c + QPointF(in, in), c + QPointF(0, a), c + QPointF(-in, in),
                       c + QPointF(-a, 0), c + QPointF(-in, -in)},
                      rim),
                flat(Rgb{150, 96, 10}));
        cv.fill(unite({star, ellipse(c, in * 1.5, in * 1.5)}), flat(kCueSparkle));
        break;
    }
    case Cue::Sweat: {
        // One big bright drop at the temple on the viewer's left.
        const double rx = 0.3 * h.d;
        const double ry = 0.36 * h.d;
        const double lw = 1.0;
        QPointF at = h.at(-side * 1.42, -0.2);
        at.ry() = std::max(at.y(), f.roof + ry * 2.3 + lw * 1.5 + 0.5);  // its tip below the highest row allowed
        const Shape drop = unite({ellipse(at, rx, ry), polygon({at + QPointF(-rx * 0.9, -ry * 0.35), at + QPointF(rx * 0.9, -ry * 0.35), at + QPointF(0, -ry * 2.3)})});
        // A dark blue rim round the outside and one bright colour inside.
        cv.fill(unite({ellipse(at, rx + lw * 0.8, ry + lw * 0.8),
                       polygon({at + QPointF(-rx * 0.9 - lw, -ry * 0.35), at + QPointF(rx * 0.9 + lw, -ry * 0.35), at + QPointF(0, -ry * 2.3 - lw * 1.5)})}),
                flat(Rgb{24, 92, 186}));
        cv.fill(drop, flat(kCueSweat));
        cv.setFigure(at.x() - rx * 0.35, at.y() - ry * 0.1, kWhite);
        break;
    }
    case Cue::Alarm: {
        // A red "!" standing centred above the head, with a thin dark rim that parts it from the hair:
        // a bar narrowing downwards over the forehead and a round dot below it.
        const double bw = 0.6 * d;
        const double rim = 1.0;
        const double topY = std::max(h.m.y() - 1.95 * d, f.roof + rim + 0.5);
        const double bottomY = h.m.y() - 0.9 * d;
        const std::vector<QPointF> bar{{h.m.x() - bw, topY}, {h.m.x() + bw, topY}, {h.m.x() + 0.6 * bw, bottomY}, {h.m.x() - 0.6 * bw, bottomY}};
        const QPointF dot = h.m + up * (0.42 * d);
        const double dr = 0.34 * d;
        cv.fill(unite({grown(bar, rim), ellipse(dot, dr + rim, dr + rim)}), flat(kAlarmRim));
        cv.fill(unite({polygon(bar), ellipse(dot, dr, dr)}), flat(kCueAlarm));
        break;
    }
    }
}

void drawEffects(Canvas& cv, const Figure& f, const HeadFrame& h, const Outfit& o) {
    drawCue(cv, f, h);
    if (o.sparkles) {
        // Fixed glints on the dress.
        const QPointF base = f.waist;
        const QPointF pts[] = {{-0.8, 1.2}, {0.9, 2.4}, {-0.2, 3.6}, {1.1, 4.9}, {-1.2, 5.8}, {0.3, 6.9}, {0.6, 0.4}};
        for (const QPointF& p : pts) {
            const QPointF at = base + QPointF(p.x() * f.b, p.y() * f.b);
            if (cv.opaque(static_cast<int>(std::floor(at.x() + cv.offset().x())), static_cast<int>(std::floor(at.y() + cv.offset().y())))) {
                cv.setFigure(at.x(), at.y(), Rgb{255, 252, 226});
            }
        }
    }
}

void drawFan(Canvas& cv, const Figure& f) {
    if (f.fan.size() < 3) {
        return;
    }
    const double d = f.d;
    // A folding fan: its outline, then pleats in two alternating tones fanning out from the
    // pivot (the outline's lowest point), so it reads as a fan and not as a pink cloud.
    Paint paper = paintOf(Rgb{246, 214, 226}, Material::Other, std::max(1.0, 0.25 * d));
    paper.shade = false;
    cv.fill(grown(f.fan, 1.0), paper);
    QPointF pivot = f.fan.front();
    for (const QPointF& p : f.fan) {
        if (p.y() > pivot.y()) {
            pivot = p;
        }
    }
    const Shape inner = inset(grown(f.fan, 1.0), 1.0);
    const Rgb tones[2] = {Rgb{252, 232, 240}, Rgb{226, 168, 192}};
    for (std::size_t i = 0; i < f.fan.size(); ++i) {
        const QPointF a = f.fan[i];
        const QPointF b = f.fan[(i + 1) % f.fan.size()];
        if (dist(a, pivot) < 2.0 || dist(b, pivot) < 2.0) {
            continue;
        }
        const QPointF a2 = pivot + (a - pivot) * 1.3;
        const QPointF b2 = pivot + (b - pivot) * 1.3;
        cv.fill(intersect(polygon({pivot, a2, b2}), inner), flat(tones[i % 2]));
    }
    // The guards at the pivot.
    cv.fill(ellipse(pivot, 1.0, 1.0), flat(Rgb{150, 96, 120}));
}

}  // namespace

void moodFace(Figure& f, int mood) {
    f.blush = false;
    f.sweat = false;
    f.dizzy = false;
    switch (mood) {
    case 0:
        f.eyes = Eyes::Open;
        f.mouth = Mouth::Smile;
        f.cue = Cue::Sparkle;
        f.blush = true;  // a touch of pink on her cheeks: calm, and content
        break;
    case 1:
        f.eyes = Eyes::Happy;
        f.mouth = Mouth::Grin;
        f.cue = Cue::Flush;
        break;
    case 2:
        // Too hot: eyes open under worried brows and a wavering mouth, not drowsy lids.
        f.eyes = Eyes::Open;
        f.mouth = Mouth::Wavy;
        f.cue = Cue::Sweat;
        break;
    default:
        f.eyes = Eyes::Squeeze;
        f.mouth = Mouth::Shout;
        f.cue = Cue::Alarm;
        break;
    }
}

void Figure::shift(QPointF by) {
    for (QPointF* p : {&eye1, &eye2, &neck, &waist, &hip}) {
        *p += by;
    }
    for (int i = 0; i < 2; ++i) {
        for (QPointF* p : {&arm[i].shoulder, &arm[i].elbow, &arm[i].hand, &leg[i].hip, &leg[i].knee, &leg[i].ankle}) {
            *p += by;
        }
    }
    for (QPointF& p : hairAnchors) {
        p += by;
    }
    for (QPointF& p : fan) {
        p += by;
    }
    room.translate(by);
    if (crownTop) {
        *crownTop += by.y();
    }
}

double hemOnLegs(const Canvas& cv, const Figure& f, const Outfit& o) {
    if (o.pants || (f.legsFront && o.hem <= 1.0) || f.view == View::Side) {
        return -1;
    }
    double sum = 0;
    for (const Leg& l : f.leg) {
        double t = 0;
        for (; t < 2.0; t += 0.02) {
            const QPointF p = t <= 1 ? lerp(l.hip, l.knee, t) : lerp(l.knee, l.ankle, t - 1);
            const Material m = cv.material(static_cast<int>(std::floor(p.x() + cv.offset().x())), static_cast<int>(std::floor(p.y() + cv.offset().y())));
            if (m == Material::Leg || m == Material::Shoe || m == Material::None) {
                break;
            }
        }
        sum += t;
    }
    return sum / 2;
}

QPointF joint(QPointF a, QPointF b, double l1, double l2, int bend) {
    const double len = dist(a, b);
    const double need = len / 2 * 1.02;
    l1 = std::max(l1, need);
    l2 = std::max(l2, need);
    // Law of cosines for the distance along a→b to the foot of the joint.
    const double x = (len * len + l1 * l1 - l2 * l2) / (2 * std::max(len, 1e-6));
    const double y = std::sqrt(std::max(l1 * l1 - x * x, 0.0));
    const QPointF ab = unit(b - a);
    const QPointF perp(-ab.y(), ab.x());
    return a + ab * x + perp * (y * bend);
}

void drawFigure(Canvas& cv, const Figure& f, const Character& c, const Outfit& o) {
    const HeadFrame h = headOf(f);
    const Spine s = spineOf(f);
    double hem = o.pants ? 0 : hemDistance(f, s, o);
    if (f.hemToFloor && o.hem > 1.0) {
        // Sitting, what lies below her knees lies on the floor: the skirt reaches it.
        hem = std::max(hem, QPointF::dotProduct(QPointF(f.waist.x(), std::max(f.leg[0].ankle.y(), f.leg[1].ankle.y()) + 0.3 * f.b) - s.w, s.sLow));
    }
    const bool back = f.view == View::Back;

    if (f.catTail.size() >= 2) {
        std::vector<Shape> parts;
        for (std::size_t i = 0; i + 1 < f.catTail.size(); ++i) {
            parts.push_back(capsule(f.catTail[i], f.catTail[i + 1], 0.42 * f.d, i + 2 == f.catTail.size() ? 0.5 * f.d : 0.42 * f.d));
        }
        cv.fill(unite(parts), hairPaint(c, 1));
    }
    if (!back) {
        drawBackHair(cv, f, c, h, !f.tailsFront);
    }
    for (const Arm& a : f.arm) {
        if (!a.front) {
            drawArm(cv, f, a, c, o, true);
        }
    }
    std::optional<double> hemTop;
    if (f.view == View::Side && !o.pants) {
        hemTop = (s.w + s.sLow * hem).y() - 0.25 * f.b;
    }
    // Knees come in front of the skirt only when it is short enough to leave them bare.
    const bool legsFront = f.legsFront && o.hem <= 1.0;
    auto legs = [&] {
        for (int pass = 0; pass < 2; ++pass) {
            for (const Leg& l : f.leg) {
                if (l.front == (pass == 1)) {
                    drawLeg(cv, f, l, c, o, hemTop);
                }
            }
        }
    };
    // Under a skirt past the knee pooled on the floor only her shoes show, drawn over its hem.
    const bool onlyFeet = f.feetPeek && o.hem >= 1.0 && !o.pants;
    if (!legsFront && !onlyFeet) {
        legs();
    }
    if (f.lap && !o.pants) {
        // Her thighs folded to one side on the floor, the skirt draped over them and coming
        // out from under its fall as one rounded lap that ends at her knees.
        std::vector<Shape> thighs;
        for (const Leg& l : f.leg) {
            thighs.push_back(capsule(l.hip, l.knee, 1.2 * f.b, 1.0 * f.b));
        }
        const Shape lap = intersect(unite(thighs), rect(-1e4, -1e4, 1e4, std::max(f.leg[0].ankle.y(), f.leg[1].ankle.y()) + 0.45 * f.b));
        Paint p = paintOf(o.skirt, Material::Skirt, std::max(1.5, 0.35 * f.b));
        p.highlight = true;
        cv.fill(lap, p);
        if (o.dots) {
            const Shape inner = inset(lap, 1.5);
            for (int j = -4; j <= 4; ++j) {
                for (int i = -12; i <= 12; ++i) {
                    const QPointF px(std::floor(f.hip.x() + (i + 0.5 * (j % 2)) * 1.1 * f.b) + 0.5, std::floor(f.hip.y() + j * 0.9 * f.b) + 0.5);
                    if (inner.inside(px.x(), px.y())) {
                        cv.setFigure(px.x(), px.y(), o.accent);
                    }
                }
            }
        }
    }
    if (!o.pants) {
        drawSkirt(cv, f, s, o, hem, c.softHem);
    }
    drawTorso(cv, f, s, o, c, hem);
    if (c.tuckedTop && !o.pants && !o.dress && !o.jacket && !(o.belt || o.sash || o.apron)) {
        // Tucked in: the skirt's waist lies over the top's lower edge, one seam between them.
        drawSkirt(cv, f, s, o, hem, c.softHem);
    }
    if (legsFront) {
        legs();
    }
    if (onlyFeet) {
        for (const Leg& l : f.leg) {
            drawLeg(cv, f, l, c, o, std::nullopt, true);
        }
    }
    if (back) {
        drawBackHair(cv, f, c, h);
    }
    for (const Arm& a : f.arm) {
        if (a.front) {
            drawArm(cv, f, a, c, o, true);
        }
    }
    if (!back && f.tailsFront && c.hair == HairKind::TwinTails) {
        drawBackHair(cv, f, c, h);
    }
    if (!back) {
        drawHairLocks(cv, f, c, h);
        const double faceShift = f.view == View::Side ? 0.25 : 0.0;
        (void)faceShift;
        Paint skin = paintOf(c.skin, Material::Skin, std::max(1.0, 0.3 * f.d));
        skin.partFromHead = c.jawLine;
        cv.fill(faceShape(f, h, c.chinTaper), skin);
    }
    drawFrontHair(cv, f, c, h);
    if (!back) {
        // The bangs cast a row of shadow on the forehead just under their tips.
        const Shape face = faceShape(f, h, c.chinTaper);
        const int x0 = static_cast<int>(std::floor(face.x0 + cv.offset().x()));
        const int x1 = static_cast<int>(std::ceil(face.x1 + cv.offset().x()));
        const int y0 = static_cast<int>(std::floor(face.y0 + cv.offset().y()));
        const int y1 = static_cast<int>(std::ceil(face.y1 + cv.offset().y()));
        std::vector<QPoint> shaded;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (cv.material(x, y) == Material::Skin && cv.material(x, y - 1) == Material::Hair && cv.material(x - 1, y) != Material::None &&
                    cv.material(x + 1, y) != Material::None && cv.argb(x, y) != 0) {
                    shaded.emplace_back(x, y);
                }
            }
        }
        for (const QPoint& q : shaded) {
            cv.set(q.x(), q.y(), c.skin.shadow, Material::Skin);
        }
    }
    if (f.clip) {
        const QPointF k = *f.clip;
        const double r = std::max(1.6, 0.48 * f.d);
        Paint p;
        p.tone = Tone{Rgb{120, 104, 170}, Rgb{196, 184, 240}, Rgb{236, 230, 255}, kWhite};
        p.shadeWidth = 1;
        cv.fill(subtract(ellipse(k, r, r), ellipse(k + QPointF(0.55 * r, -0.35 * r), r * 0.8, r * 0.8)), p);
    }
    drawHeadwear(cv, f, o, h, c);
    if (!back) {
        drawFace(cv, f, c, h, o.glasses);
    }
    for (const Arm& a : f.arm) {
        if (a.front && a.late) {
            drawArm(cv, f, a, c, o, true, !a.raised);
        }
    }
    drawFan(cv, f);
    if (!f.fan.empty()) {
        // The hand holding the fan grips its guards in front: the arm's own hand, not a second,
        // loose one drawn on the paper.
        for (const Arm& a : f.arm) {
            if (insidePolygon(f.fan, a.hand) || edgeDistance(f.fan, a.hand) < 1.5) {
                drawArm(cv, f, a, c, o, false, false, true);
            }
        }
    }
    drawEffects(cv, f, h, o);
}

Figure standing(const Stance& st) {
    Figure f;
    f.eye1 = st.eye1;
    f.eye2 = st.eye2;
    f.headScale = st.headScale;
    f.d = std::max(dist(st.eye1, st.eye2), 1.0);
    f.b = st.body > 0 ? st.body : f.d;
    const double d = f.d;
    const double b = f.b;
    const QPointF m = (st.eye1 + st.eye2) / 2;
    const QPointF across = unit(st.eye2 - st.eye1);
    const QPointF down(-across.y(), across.x());
    // The chin of the face drawn over it, and a short neck: the head sits on the shoulders.
    const QPointF chin = m + down * (kChinDrop * d * st.headScale);
    const double neckY = chin.y() + (0.45 - st.headLift) * b;
    const double t = st.ground - neckY;  // shoulder line to ground
    f.neck = QPointF(chin.x() + (st.centreX - chin.x()) * 0.45, neckY);
    const double hipX = st.centreX + st.lean;
    f.waist = QPointF(f.neck.x() + (hipX - f.neck.x()) * 0.7, neckY + st.waistAt * t);
    f.hip = QPointF(hipX, neckY + st.hipAt * t);
    f.shoulderHalf = 1.6 * b;
    f.waistHalf = 0.95 * b;
    f.hipHalf = 1.3 * b;
    const double ankleY = st.ground - 0.45 * b;
    const double kneeY = neckY + st.kneeAt * t;
    for (int side : {0, 1}) {
        const int sg = side == 0 ? -1 : 1;
        Leg& l = f.leg[side];
        l.hip = f.hip + QPointF(sg * 0.65 * b, 0.2 * b);
        l.ankle = QPointF(st.centreX + sg * 0.8 * b * st.feetApart, ankleY);
        l.knee = QPointF((l.hip.x() + l.ankle.x()) / 2 + sg * 0.05 * b, kneeY);
        l.toe = sg;
        Arm& a = f.arm[side];
        a.shoulder = f.neck + QPointF(sg * (f.shoulderHalf - 0.5 * b), 0.55 * b);
        a.hand = side == 0 ? st.handL : st.handR;
        a.elbow = joint(a.shoulder, a.hand, 0.17 * t, 0.16 * t, side == 0 ? st.bendL : st.bendR);
    }
    return f;
}

}  // namespace artgen

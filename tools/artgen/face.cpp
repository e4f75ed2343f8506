#include "face.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace artgen {

namespace {

using Map = std::vector<std::string>;

const Rgb kLash{46, 26, 44};
const Rgb kEyeWhite{250, 250, 255};
const Rgb kMouthLine{120, 38, 52};
const Rgb kMouthIn{168, 48, 66};
const Rgb kTongue{244, 148, 150};

// The viewer's left eye (its outer corner on the left). Column 0 is the lash's flick beyond the
// outer corner. 'L' lash, 'D' iris dark, 'd' iris mid, 'M' iris light, 'W' highlight, 'w' the
// white of the eye, 's' the lid's shadow on the skin.
Map openEye(EyeShape shape, bool small) {
    if (small) {
        switch (shape) {
        case EyeShape::Sleepy:
            return {".sss", ".LLL", ".WDD", "..M."};
        case EyeShape::Round:
            return {".LLL", ".WDD", ".DMD"};
        default:
            return {".LLL", ".WDD", ".DdD", "..M."};
        }
    }
    switch (shape) {
    case EyeShape::Big:
        return {"...LL.", "LLLLLL", ".LDDDD", ".wWDdD", ".wWddD", ".wdMMd", "..dMM.", "...ss."};
    case EyeShape::Round:
        return {"..LLL.", ".LLLLL", ".LDDDD", ".wWDdD", ".wWddD", ".wdMMd", "..MMM.", "...ss."};
    case EyeShape::Narrow:
        return {"LLLLLL", ".LLLLL", ".wWDdD", ".wWDdD", ".wWddD", ".wdMMd", "..dMM.", "...ss."};
    case EyeShape::Sleepy:
        return {"..sss.", "LLLLLL", ".LDDDD", ".wWddD", ".wdMMd", "..dMM.", "...ss."};
    case EyeShape::Cat:
        return {"L.....", ".LLLLL", ".LDDDD", ".wWDdD", ".wWddD", ".wdMMd", "..dMM.", "...ss."};
    }
    return {};
}

Map eyeMap(const Figure& f, const Character& c, bool small) {
    switch (f.eyes) {
    case Eyes::Open:
        return openEye(c.eyeShape, small);
    case Eyes::Tired: {
        // The lid comes down: its shadow where the lash was, the lash over the iris's top row.
        Map m = openEye(c.eyeShape, small);
        std::size_t top = 0;
        while (top < m.size() && m[top].find('L') == std::string::npos) {
            ++top;
        }
        if (top + 1 < m.size()) {
            for (std::size_t i = 1; i < m[top].size(); ++i) {
                m[top + 1][i] = m[top][i] == 'L' || m[top + 1][i] != '.' ? 'L' : '.';
                m[top][i] = m[top][i] == 'L' ? 's' : m[top][i];
            }
            m[top + 1][0] = m[top][0];
            m[top][0] = '.';
        }
        return m;
    }
    case Eyes::Happy:
        return small ? Map{"..L.", ".L.L"} : Map{"..LLL.", ".L...L"};
    case Eyes::Closed:
        return small ? Map{".L.L", "..L."} : Map{".L...L", "..LLL."};
    case Eyes::Squeeze:
        // ">" on the left eye, "<" on the right: squeezed shut towards the nose.
        return small ? Map{".L..", "..LL", ".L.."} : Map{".LL...", "...LLL", ".LL..."};
    }
    return {};
}

// The right eye is the left one mirrored, with the highlight kept on the iris's left: the light
// comes from the same side for both eyes.
Map mirrored(Map m) {
    for (std::string& row : m) {
        std::reverse(row.begin(), row.end());
        const std::size_t w = row.find('W');
        if (w == std::string::npos) {
            continue;
        }
        std::size_t first = w;
        while (first > 0 && (row[first - 1] == 'D' || row[first - 1] == 'd' || row[first - 1] == 'M')) {
            --first;
        }
        std::swap(row[w], row[first]);
    }
    return m;
}

void stampMap(Canvas& cv, int x0, int y0, int unit, const Map& map, const Character& c, const Tone& iris) {
    for (std::size_t j = 0; j < map.size(); ++j) {
        for (std::size_t i = 0; i < map[j].size(); ++i) {
            Rgb col;
            switch (map[j][i]) {
            case 'L':
                col = kLash;
                break;
            case 'D':
                col = iris.shadow;
                break;
            case 'd':
                col = iris.mid;
                break;
            case 'M':
                col = iris.light;
                break;
            case 'W':
                col = kEyeWhite;
                break;
            case 'w':
                col = kEyeWhite;
                break;
            case 's':
                col = c.skin.shadow;
                break;
            default:
                continue;
            }
            for (int v = 0; v < unit; ++v) {
                for (int u = 0; u < unit; ++u) {
                    cv.setFigure(x0 + static_cast<int>(i) * unit + u, y0 + static_cast<int>(j) * unit + v, col, Material::Face);
                }
            }
        }
    }
}

struct Brow {
    int rows[4];  // from the inner end outwards
};

// Rows above the eye's top for the brow's inner, middle and outer pixel: a relaxed arch when
// calm, raised when delighted, the inner ends up when worried or distressed.
Brow browFor(Cue cue) {
    switch (cue) {
    case Cue::Flush:
        return {{3, 3, 3, 2}};
    case Cue::Sweat:
        return {{3, 3, 2, 2}};
    case Cue::Alarm:
        return {{3, 2, 2, 1}};
    default:
        return {{2, 2, 2, 1}};
    }
}

Map mouthMap(Mouth mouth, bool small) {
    switch (mouth) {
    case Mouth::Smile:
        return small ? Map{"m..m", ".mm."} : Map{"m...m", ".mmm."};
    case Mouth::Grin:
        // Small, the grin keeps no pink tongue: it would run into the warm flush beside it.
        return small ? Map{"mmmm", ".mm."} : Map{"mmmmm", "mrrrm", ".mtm."};
    case Mouth::Pant:
        return small ? Map{".m.", "mrm", ".m."} : Map{".mm.", "mrrm", ".mm."};
    case Mouth::Shout:
        return small ? Map{"mmm", "mrm", "mtm"} : Map{".mmm.", "mrrrm", "mrrrm", "mtttm", ".mmm."};
    case Mouth::Open:
        return small ? Map{"mm", "mm"} : Map{".mm.", "mrrm", ".mm."};
    case Mouth::Flat:
        return {"mmm"};
    case Mouth::Wavy:
        return {".m.m", "m.m."};
    case Mouth::Cat:
        return small ? Map{"m.m.m", ".m.m."} : Map{"m..m..m", ".mm.mm."};
    case Mouth::None:
        break;
    }
    return {};
}

QPoint rounded(QPointF p) {
    return QPoint(static_cast<int>(std::floor(p.x() + 0.5)), static_cast<int>(std::floor(p.y() + 0.5)));
}

}  // namespace

void drawFaceFeatures(Canvas& cv, const Figure& f, const Character& c, const FaceFrame& fr) {
    const bool small = fr.half < 7.5 && fr.unit == 1;
    const int u = fr.unit;
    const Tone iris = Tone::of(c.eye);
    const int eyeW = (small ? 3 : 5) * u;
    const double gap = (small ? 1.5 : 2.0) * u;  // from the face's middle to an eye's inner edge
    const Map left = eyeMap(f, c, small);
    const int eyeH = static_cast<int>(left.size()) * u;
    // A squeezed or happy eye sits on the open eye's middle row.
    const Map open = openEye(c.eyeShape, small);
    const double openH = static_cast<double>(open.size()) * u;

    std::vector<int> sides;
    if (fr.side) {
        sides = {fr.facing};
    } else {
        sides = {-1, 1};
    }
    int eyeTop = 0;
    for (int s : sides) {
        // The eye's centre: across the face from the middle, its own half width beyond the gap.
        const QPointF centre = fr.side ? fr.m - fr.across * (1.0 * u) : fr.m + fr.across * (s * (gap + eyeW / 2.0));
        const QPoint body = rounded(centre - QPointF(eyeW / 2.0, openH / 2.0));
        // Which way the eye's outer corner points: away from the middle of the face, or in a
        // profile back towards her ear.
        const int outer = fr.side ? -fr.facing : s;
        const int x0 = outer < 0 ? body.x() - u : body.x();  // the flick column stands outside
        const int y0 = body.y() + static_cast<int>(std::lround((openH - eyeH) / 2.0 / u)) * u;
        stampMap(cv, x0, y0, u, outer < 0 ? left : mirrored(left), c, iris);
        eyeTop = body.y();
        if (fr.glasses) {
            // A thin frame round the open eye's box, its own colour whatever the eye does, so
            // a lowered lid never merges with it into a bar.
            const Rgb frame{120, 84, 96};
            const int gx0 = body.x() - u;
            const int gx1 = body.x() + eyeW;
            const int gy0 = body.y() - u;
            const int gy1 = body.y() + static_cast<int>(openH);
            for (int x = gx0; x <= gx1; ++x) {
                cv.setFigure(x, gy0, frame, Material::Face);
                cv.setFigure(x, gy1, frame, Material::Face);
            }
            for (int y = gy0; y <= gy1; ++y) {
                cv.setFigure(gx0, y, frame, Material::Face);
                cv.setFigure(gx1, y, frame, Material::Face);
            }
            if (s > 0) {
                cv.setFigure(gx0 - 1, gy0 + 2 * u, frame, Material::Face);
                cv.setFigure(gx0 - 2, gy0 + 2 * u, frame, Material::Face);
            }
        }
        // The brow: four pixels over the eye, from its inner edge outwards. A tray head has no
        // room for brows beside its cue.
        if (small) {
            continue;
        }
        const Brow b = browFor(f.cue);
        const Rgb browCol = mix(c.hairTone.outline, kLash, 0.35);
        const int* rows = b.rows;
        for (int k = 0; k < 4; ++k) {
            const int bx = outer < 0 ? body.x() + eyeW - u - k * u : body.x() + k * u;
            for (int v = 0; v < u; ++v) {
                for (int w = 0; w < u; ++w) {
                    // Drawn over her bangs too, as a face is drawn: the brow carries the mood.
                    cv.setFigure(bx + w, body.y() - rows[k] * u + v, browCol, Material::Face);
                }
            }
        }
    }
    (void)eyeTop;
    // A hint of a nose: one pixel of the skin's shadow just below the eyes.
    const QPointF noseAt = fr.m + fr.down * (openH * 0.5 + 1.2 * u) + (fr.side ? fr.across * (2.0 * u) : QPointF());
    if (!small) {
        const QPoint n = rounded(noseAt - QPointF(0.5, 0.5));
        cv.setFigure(n.x(), n.y(), c.skin.shadow, Material::Face);
    }
    // The mouth, centred under the nose.
    Map mouth = mouthMap(f.mouth, small);
    if (!mouth.empty()) {
        const double drop = small ? openH * 0.5 + 1.5 * u : openH * 0.5 + 2.6 * u + fr.mouthDrop;
        QPointF at = fr.m + fr.down * drop + (fr.side ? fr.across * (0.8 * u) : QPointF());
        int mw = static_cast<int>(mouth.front().size()) * u;
        if (!f.fan.empty() && !small) {
            // A fan held up before her face: she cries out from beside it, not from under it.
            QPointF centre;
            for (const QPointF& pt : f.fan) {
                centre += pt;
            }
            centre /= static_cast<double>(f.fan.size());
            const double away = QPointF::dotProduct(at - centre, fr.across) >= 0 ? 1.0 : -1.0;
            for (int k = 0; k < 8 && insidePolygon(f.fan, at - fr.across * (away * (mw / 2.0 + 0.5))); ++k) {
                at += fr.across * (away * 0.5);
            }
            // Pushed aside, it may have slid down her jaw onto the chin's line. Then it rises
            // inside her face, never to her nose, and moves away from the fan if it must, until
            // skin lies under it and beside it; if the cry does not fit there, a smaller one.
            auto fits = [&](const Map& m, QPoint t) {
                const int w = static_cast<int>(m.front().size()) * u;
                const int h = static_cast<int>(m.size()) * u;
                for (int y = t.y(); y < t.y() + h + u; ++y) {
                    for (int x = t.x(); x < t.x() + w; ++x) {
                        const int cx = static_cast<int>(std::floor(x + cv.offset().x()));
                        const int cy = static_cast<int>(std::floor(y + cv.offset().y()));
                        const QPointF mid(x + 0.5, y + 0.5);
                        if (cv.material(cx, cy) != Material::Skin || insidePolygon(f.fan, mid) || edgeDistance(f.fan, mid) < 1.0) {
                            return false;
                        }
                    }
                }
                return true;
            };
            const QPoint start = rounded(at - QPointF(mw / 2.0, 0));
            if (!fits(mouth, start)) {
                const int noseRow = rounded(noseAt - QPointF(0.5, 0.5)).y();
                const int side = fr.across.x() * away >= 0 ? 1 : -1;
                bool placed = false;
                for (const Map& m : {mouth, mouthMap(Mouth::Open, false)}) {
                    const int w = static_cast<int>(m.front().size()) * u;
                    for (int y = start.y(); y > noseRow && !placed; --y) {
                        for (int dx = 0; dx <= 3 * u && !placed; ++dx) {
                            const QPoint t(start.x() + (mw - w) / 2 + side * dx, y);
                            if (fits(m, t)) {
                                mouth = m;
                                mw = w;
                                at = QPointF(t.x() + w / 2.0, t.y());
                                placed = true;
                            }
                        }
                    }
                    if (placed) {
                        break;
                    }
                }
            }
        }
        const QPoint tl = rounded(at - QPointF(mw / 2.0, 0));
        for (std::size_t j = 0; j < mouth.size(); ++j) {
            for (std::size_t i = 0; i < mouth[j].size(); ++i) {
                Rgb col;
                switch (mouth[j][i]) {
                case 'm':
                    col = kMouthLine;
                    break;
                case 'r':
                    col = kMouthIn;
                    break;
                case 't':
                    col = kTongue;
                    break;
                default:
                    continue;
                }
                for (int v = 0; v < u; ++v) {
                    for (int w = 0; w < u; ++w) {
                        cv.setFigure(tl.x() + static_cast<int>(i) * u + w, tl.y() + static_cast<int>(j) * u + v, col, Material::Face);
                    }
                }
            }
        }
        if (c.fang && (f.mouth == Mouth::Grin || f.mouth == Mouth::Smile) && !small) {
            cv.setFigure(tl.x() + mw - 2 * u, tl.y() + u, kEyeWhite, Material::Face);
        }
    }
    // Freckles: a little triangle of three warm dots high on each cheek, outside the eye, a
    // deliberate cluster rather than loose specks.
    if (c.freckles && !small) {
        const Rgb freckle = mix(c.skin.shadow, Rgb{196, 120, 90}, 0.5);
        for (int s : sides) {
            const QPoint at = rounded(fr.m + fr.across * (s * (gap + eyeW * 0.5)) + fr.down * (openH * 0.5 + 1.0 * u));
            cv.setFigure(at.x(), at.y() + 1, freckle);
            cv.setFigure(at.x() + 2 * s, at.y() + 1, freckle);
            cv.setFigure(at.x() + s, at.y() + 2, freckle);
        }
    }
    // The flush of the warm mood: a hatched band on each cheek, below and beside the eye.
    // Any other blush is a small pink touch there.
    if (f.cue == Cue::Flush || f.blush) {
        const bool bold = f.cue == Cue::Flush;
        for (int s : sides) {
            // Small, the flush keeps a pixel of skin between itself and the mouth.
            const double out = small && !fr.side ? 4.5 : gap + eyeW * (fr.side ? 0.2 : 0.7);
            const QPointF centre = fr.m + fr.across * (s * out) + fr.down * (openH * 0.5 + (small ? 1.0 : 1.6) * u);
            const int w = bold ? 4 : 2;
            const QPoint tl = rounded(centre - QPointF(w / 2.0, 0));
            for (int j = 0; j < (bold ? (small ? 3 : 2) : 1); ++j) {
                for (int i = 0; i < w; ++i) {
                    const int x = tl.x() + i;
                    const int y = tl.y() + j;
                    const bool glint = bold && !small && j == 0 && (i % 2 == 1);
                    const Rgb col = bold ? (glint ? mix(kCueFlush, kEyeWhite, 0.5) : kCueFlush) : mix(kCueFlush, c.skin.mid, 0.45);
                    const int cx = static_cast<int>(std::floor(x + cv.offset().x()));
                    const int cy = static_cast<int>(std::floor(y + cv.offset().y()));
                    if (cv.material(cx, cy) == Material::Skin) {
                        cv.setFigure(x, y, col);
                    }
                }
            }
        }
    }
}

}  // namespace artgen

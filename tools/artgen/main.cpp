// pellwick_artgen: draws every picture and mask the program ships.
//
//   pellwick_artgen --out DIR [--digest-header FILE] [--contact-sheet FILE] [--jobs N]
//
// The output depends on nothing but this program: no clock, no randomness, so two runs
// write identical files. For the one drawing them: PELLWICK_ARTGEN_DEBUG=DIR also writes the
// premium pictures as the program composes them, PELLWICK_ARTGEN_WHY=1 tells which pixels leave
// a figure's room and where an ornament did not fit.
#include "canvas.h"
#include "companions.h"
#include "extras.h"
#include "premium_sheet.h"
#include "symbols.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace artgen;

namespace {

// Premium sheets must weigh more than this many bytes and at most kMaxBytes.
constexpr qint64 kMinBytes = 100000;
constexpr qint64 kMaxBytes = 4000000;

struct Written {
    QString name;
    QImage thumb;  // for the contact sheet
    qint64 bytes = 0;
};

class Output {
public:
    Output(QString dir, bool thumbs) : dir_(std::move(dir)), thumbs_(thumbs) {}

    bool write(const QString& name, const QImage& image, int compression = -1) {
        const QByteArray bytes = encodePng(image, compression);
        return store(name, image, bytes);
    }

    bool store(const QString& name, const QImage& image, const QByteArray& bytes) {
        QFile file(dir_ + QLatin1Char('/') + name + QStringLiteral(".png"));
        const bool ok = !bytes.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ok) {
            failed_ = true;
            std::fprintf(stderr, "pellwick_artgen: cannot write %s\n", qPrintable(file.fileName()));
        }
        Written w;
        w.name = name;
        w.bytes = bytes.size();
        if (thumbs_) {
            w.thumb = image;
        }
        written_.push_back(w);
        return ok;
    }

    void digest(const QString& character, const QByteArray& hex) {
        std::lock_guard<std::mutex> lock(mutex_);
        digests_[character] = hex;
    }

    bool failed() const { return failed_; }
    void fail() {
        std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;
    }
    std::vector<Written> written() const {
        std::vector<Written> w = written_;
        std::sort(w.begin(), w.end(), [](const Written& a, const Written& b) { return a.name < b.name; });
        return w;
    }
    std::map<QString, QByteArray> digests() const { return digests_; }
    const QString& dir() const { return dir_; }

private:
    QString dir_;
    bool thumbs_;
    std::mutex mutex_;
    std::vector<Written> written_;
    std::map<QString, QByteArray> digests_;
    bool failed_ = false;
};

// Figures are drawn with room around their cell, so that anything the cell would cut can be
// counted: a figure may not lose an opaque pixel to a cell edge, nor touch one.
constexpr int kPad = 24;

struct Losses {
    std::mutex mutex;
    std::vector<QString> lines;
    void add(const QString& what, int count, QRect box = {}) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(QStringLiteral("%1: %2 opaque art pixels cut or on the edge (figure %3,%4 to %5,%6)")
                            .arg(what)
                            .arg(count)
                            .arg(box.left())
                            .arg(box.top())
                            .arg(box.right())
                            .arg(box.bottom()));
    }
    // A fault found by one of the other checks, with its own wording.
    void note(const QString& what, int count, const QString& unit) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(QStringLiteral("%1: %2 %3").arg(what).arg(count).arg(unit));
    }
};

Losses& losses() {
    static Losses l;
    return l;
}

// Where her hair lies against her top or skirt, the two colours must part by 1.5:1 or more, or
// the hair and the dress run together. Counts the hair pixels that touch a dress too like them.
int hairLikeDress(const Canvas& cv) {
    int count = 0;
    for (int y = 0; y < cv.height(); ++y) {
        for (int x = 0; x < cv.width(); ++x) {
            if (cv.material(x, y) != Material::Hair) {
                continue;
            }
            const QPoint steps[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const QPoint& s : steps) {
                const Material m = cv.material(x + s.x(), y + s.y());
                if (m != Material::Skirt && m != Material::Top) {
                    continue;
                }
                const double a = relativeLuminance(cv.base(x, y));
                const double b = relativeLuminance(cv.base(x + s.x(), y + s.y()));
                if ((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05) < 1.5) {
                    ++count;
                }
                break;
            }
        }
    }
    return count;
}

// Draws a figure into a w × h cell whose ground row is `ground`; below the ground only the shoes'
// soles may reach (they are cut flat on purpose).
// Her skirt ends where the outfit's length puts it on her legs in every pose and mood, within a
// quarter of a leg's segment: a gown never turns into a mini, a knee-length skirt never into a
// gown. Counts a figure whose hem strays.
void checkHem(const QString& what, const Canvas& cv, const Figure& f, const Outfit& o) {
    double at = hemOnLegs(cv, f, o);
    double want = std::min(o.hem, 2.0);
    // Legs folded on the floor (sitting, kneeling): below the knee they lie under whatever
    // reaches the floor, so only whether the knees show can be read.
    const bool folded = std::abs(f.leg[0].ankle.y() - f.leg[0].knee.y()) < 4 && std::abs(f.leg[1].ankle.y() - f.leg[1].knee.y()) < 4;
    if (folded) {
        at = std::min(at, 1.0);
        want = std::min(want, 1.0);
    }
    if (at >= 0 && std::abs(at - want) > 0.25) {
        losses().note(what, static_cast<int>(std::lround(at * 100)), QStringLiteral("hundredths of a leg where the hem lies, for an outfit whose hem lies at %1").arg(o.hem));
    }
}

// Clears the stray bits of her hair: a run of at most four pixels that touches the rest of her
// only at a corner, or nowhere (the tip of a lock left alone on the grid). A pixel artist would
// never leave them.
void clearStrays(Canvas& cv) {
    const int w = cv.width();
    const int h = cv.height();
    std::vector<int> seen(static_cast<std::size_t>(w) * h, 0);
    const QPoint steps[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!cv.opaque(x, y) || seen[static_cast<std::size_t>(y) * w + x]) {
                continue;
            }
            // The pixels joined to this one side by side.
            std::vector<QPoint> part{QPoint(x, y)};
            seen[static_cast<std::size_t>(y) * w + x] = 1;
            bool body = true;
            for (std::size_t k = 0; k < part.size() && part.size() <= 4; ++k) {
                const Material m = cv.material(part[k].x(), part[k].y());
                body = body && m == Material::Hair;
                for (const QPoint& st : steps) {
                    const QPoint q = part[k] + st;
                    if (cv.opaque(q.x(), q.y()) && !seen[static_cast<std::size_t>(q.y()) * w + q.x()]) {
                        seen[static_cast<std::size_t>(q.y()) * w + q.x()] = 1;
                        part.push_back(q);
                    }
                }
            }
            if (part.size() <= 4 && body) {
                for (const QPoint& q : part) {
                    cv.clear(q.x(), q.y());
                }
            }
        }
    }
}

// Tidies what the drawing steps leave behind in a premium figure, as a pixel artist cleans a
// sprite: the dark skin edge of a limb hidden under her clothes that still shows beside them
// (a skin outline with no skin next to it) goes, or takes the colour around it inside her; a
// pinhole of one or two background pixels inside her is filled; and a small piece of her that
// touches nothing (a tuft or tip cut loose by the grid) is cleared. The mood's cue stands apart
// on purpose and stays.
void tidyPremium(Canvas& cv, const Character& c) {
    const int w = cv.width();
    const int h = cv.height();
    auto rgbAt = [&](int x, int y) {
        const std::uint32_t v = cv.argb(x, y);
        return Rgb{static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff)};
    };
    auto same = [](Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    auto isSkin = [&](int x, int y) {
        if (!cv.opaque(x, y)) {
            return false;
        }
        const Rgb v = rgbAt(x, y);
        return same(v, c.skin.shadow) || same(v, c.skin.mid) || same(v, c.skin.light);
    };
    // The colour most of a pixel's four neighbours show, the darker one on a tie.
    auto around = [&](int x, int y, Rgb& colour, Material& material) {
        int best = 0;
        const QPoint steps[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const QPoint& a : steps) {
            if (!cv.opaque(x + a.x(), y + a.y())) {
                continue;
            }
            const Rgb v = rgbAt(x + a.x(), y + a.y());
            if (same(v, c.skin.outline)) {
                continue;  // a hidden limb's edge is what is being cleaned away
            }
            int n = 0;
            for (const QPoint& b : steps) {
                n += cv.opaque(x + b.x(), y + b.y()) && same(rgbAt(x + b.x(), y + b.y()), v);
            }
            if (n > best || (n == best && luminance(v) < luminance(colour))) {
                best = n;
                colour = v;
                material = cv.material(x + a.x(), y + a.y());
            }
        }
        return best > 0;
    };
    // The parts of her and of the background, 4-connected.
    std::vector<int> label(static_cast<std::size_t>(w) * h, -1);
    auto flood = [&](int x0, int y0, int id) {
        const bool inkSide = cv.opaque(x0, y0);
        std::vector<QPoint> part{QPoint(x0, y0)};
        label[static_cast<std::size_t>(y0) * w + x0] = id;
        for (std::size_t k = 0; k < part.size(); ++k) {
            for (const QPoint st : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const QPoint q = part[k] + st;
                if (q.x() >= 0 && q.y() >= 0 && q.x() < w && q.y() < h && label[static_cast<std::size_t>(q.y()) * w + q.x()] < 0 &&
                    cv.opaque(q.x(), q.y()) == inkSide) {
                    label[static_cast<std::size_t>(q.y()) * w + q.x()] = id;
                    part.push_back(q);
                }
            }
        }
        return part;
    };
    std::vector<std::vector<QPoint>> inked;
    std::vector<std::vector<QPoint>> holes;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (label[static_cast<std::size_t>(y) * w + x] >= 0) {
                continue;
            }
            const bool ink = cv.opaque(x, y);
            std::vector<QPoint> part = flood(x, y, static_cast<int>(inked.size() + holes.size()));
            (ink ? inked : holes).push_back(std::move(part));
        }
    }
    for (const std::vector<QPoint>& hole : holes) {
        const bool open = std::any_of(hole.begin(), hole.end(), [&](const QPoint& q) { return q.x() == 0 || q.y() == 0 || q.x() == w - 1 || q.y() == h - 1; });
        if (open || hole.size() > 2) {
            continue;
        }
        for (const QPoint& q : hole) {
            Rgb colour{255, 255, 255};
            Material material = Material::Other;
            if (around(q.x(), q.y(), colour, material)) {
                cv.set(q.x(), q.y(), colour, material);
            }
        }
    }
    std::vector<QPoint> orphans;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!cv.opaque(x, y) || !same(rgbAt(x, y), c.skin.outline)) {
                continue;
            }
            bool skinNear = false;
            for (int dy = -1; dy <= 1 && !skinNear; ++dy) {
                for (int dx = -1; dx <= 1 && !skinNear; ++dx) {
                    skinNear = isSkin(x + dx, y + dy);
                }
            }
            if (!skinNear) {
                orphans.emplace_back(x, y);
            }
        }
    }
    for (const QPoint& q : orphans) {
        const bool edge = !cv.opaque(q.x() - 1, q.y()) || !cv.opaque(q.x() + 1, q.y()) || !cv.opaque(q.x(), q.y() - 1) || !cv.opaque(q.x(), q.y() + 1);
        if (edge) {
            cv.clear(q.x(), q.y());
        }
    }
    for (const QPoint& q : orphans) {
        Rgb colour{255, 255, 255};
        Material material = Material::Other;
        if (cv.opaque(q.x(), q.y()) && around(q.x(), q.y(), colour, material)) {
            cv.set(q.x(), q.y(), colour, material);
        }
    }
    std::size_t body = 0;
    for (std::size_t i = 1; i < inked.size(); ++i) {
        if (inked[i].size() > inked[body].size()) {
            body = i;
        }
    }
    const Rgb cues[] = {kCueSparkle, kCueFlush, kCueSweat, kCueAlarm};
    for (std::size_t i = 0; i < inked.size(); ++i) {
        const bool cue = std::any_of(inked[i].begin(), inked[i].end(), [&](const QPoint& q) {
            return std::any_of(std::begin(cues), std::end(cues), [&](Rgb k) { return same(rgbAt(q.x(), q.y()), k); });
        });
        if (i == body || cue || inked[i].size() > 16) {
            continue;
        }
        for (const QPoint& q : inked[i]) {
            cv.clear(q.x(), q.y());
        }
    }
}

Canvas drawCell(const QString& what, const Figure& f, const Character& c, const Outfit& o, int w, int h, int ground, bool hem = true) {
    Canvas big(w + 2 * kPad, h + 2 * kPad);
    big.setOffset(QPointF(kPad, kPad));
    drawFigure(big, f, c, o);
    clearStrays(big);
    if (const int n = big.faceCovered()) {
        losses().note(what, n, QStringLiteral("pixels of the cue over her face"));
    }
    if (hem) {
        checkHem(what, big, f, o);
    }
    if (const int n = hairLikeDress(big)) {
        losses().note(what, n, QStringLiteral("hair pixels against a top or skirt of nearly their own lightness"));
    }
    Canvas cv(w, h);
    int lost = 0;
    QRect box;
    for (int y = 0; y < big.height(); ++y) {
        for (int x = 0; x < big.width(); ++x) {
            if (!big.opaque(x, y)) {
                continue;
            }
            const int cx = x - kPad;
            const int cy = y - kPad;
            if (cy >= ground) {
                continue;  // under the floor
            }
            if (cx < 1 || cy < 1 || cx > w - 2) {
                ++lost;
            }
            box |= QRect(cx, cy, 1, 1);
            cv.set(cx, cy, Rgb{qRed(big.argb(x, y)), qGreen(big.argb(x, y)), qBlue(big.argb(x, y))}, big.material(x, y));
        }
    }
    if (lost > 0) {
        losses().add(what, lost, box);
    }
    return cv;
}

Canvas cell(const QString& what, const Figure& f, const Character& c, const Outfit& o, bool hem = true) {
    return drawCell(what, f, c, o, kCellW, kCellH, static_cast<int>(kGround), hem);
}

void writeSheet(Output& out, const QString& name, const Canvas& sheet, bool mask) {
    out.write(name, sheet.image(kArtScale));
    if (mask) {
        out.write(name + QStringLiteral("-mask"), sheet.mask(kArtScale));
    }
}

QString outfitWord(const Outfit& o, bool walk) {
    if (walk && QString::fromLatin1(o.id) == QStringLiteral("classic")) {
        return QStringLiteral("casual");
    }
    return QString::fromLatin1(o.id);
}

void moodSheet(Output& out, const QString& name, Free who, const Character& c, const Outfit& o, bool mask) {
    Canvas sheet(kCellW * 4, kCellH);
    for (int mood = 0; mood < 4; ++mood) {
        sheet.paste(cell(QStringLiteral("%1 mood %2").arg(name).arg(mood), moodFigure(who, mood), c, o), mood * kCellW, 0);
    }
    writeSheet(out, name, sheet, mask);
}

// In a side frame the legs may show only below the hem: a thigh beside the skirt, above its
// hem, is a leg drawn over where the skirt should be. Counts such leg pixels.
int legsAboveHem(const Canvas& cv) {
    int hem = cv.height();  // the highest of the skirt's lowest rows
    bool skirt = false;
    for (int x = 0; x < cv.width(); ++x) {
        for (int y = cv.height() - 1; y >= 0; --y) {
            if (cv.material(x, y) == Material::Skirt) {
                hem = std::min(hem, y);
                skirt = true;
                break;
            }
        }
    }
    int count = 0;
    for (int y = 0; skirt && y < hem - 1; ++y) {
        for (int x = 0; x < cv.width(); ++x) {
            count += cv.material(x, y) == Material::Leg;
        }
    }
    return count;
}

void walkSheet(Output& out, const QString& name, Walk heading, const Outfit& o) {
    Canvas sheet(kCellW * 8, kCellH);
    for (int frame = 0; frame < 8; ++frame) {
        const QString what = QStringLiteral("%1 frame %2").arg(name).arg(frame);
        const Canvas cv = cell(what, walkFigure(heading, frame), vessa(), o);
        if (heading == Walk::Side) {
            if (const int n = legsAboveHem(cv)) {
                losses().note(what, n, QStringLiteral("leg pixels above the hem"));
            }
        }
        sheet.paste(cv, frame * kCellW, 0);
    }
    writeSheet(out, name, sheet, true);
}

// Motion cells are 352 × 560 pixels with the 256 × 512 picture at (48, 48).
void motionSheet(Output& out, const QString& name, Motion motion, const Outfit& o) {
    const int cw = 88;
    const int ch = 140;
    const int off = 12;
    Canvas sheet(cw * 8, ch);
    for (int frame = 0; frame < 8; ++frame) {
        const QString what = QStringLiteral("%1 frame %2").arg(name).arg(frame);
        if (frame == 0) {
            Canvas cv(cw, ch);
            cv.paste(cell(what, moodFigure(Free::Vessa, 0), vessa(), o), off, off);
            sheet.paste(cv, 0, 0);
        } else {
            Figure f = motionFigure(motion, frame);
            f.shift(QPointF(off, off));
            sheet.paste(drawCell(what, f, vessa(), o, cw, ch, off + static_cast<int>(kGround)), frame * cw, 0);
        }
    }
    writeSheet(out, name, sheet, true);
}

// The tray heads: four 18 × 18 heads, one per mood, drawn for the tray at two picture pixels
// per art pixel.
void menuSheet(Output& out, const QString& name, const Character& c, const Outfit& o) {
    Canvas sheet(18 * 4, 18);
    for (int mood = 0; mood < 4; ++mood) {
        Canvas cv(18, 18);
        drawFigure(cv, menuFigure(c, mood), c, o);
        if (const int n = cv.featuresCovered()) {
            losses().note(QStringLiteral("%1 mood %2").arg(name).arg(mood), n, QStringLiteral("pixels of the cue over her eyes, brows or mouth"));
        }
        sheet.paste(cv, mood * 18, 0);
    }
    out.write(name, sheet.image(2));
}

// Composes a premium sheet: each pose drawn as pixel art on the picture's 4-pixel grid, in the
// room its rectangle leaves in the picture, then painted into the sheet so that the program's
// nearest sampling gives back exactly that art. A pose that would reach outside its room fails
// the run: poses are drawn to fit, never cut.
QImage premiumSheet(const Premium& p) {
    QImage sheet(p.width, p.height, QImage::Format_ARGB32);
    sheet.fill(0);
    for (int pose = 0; pose < 4; ++pose) {
        const QString what = QStringLiteral("premium %1 pose %2").arg(p.id).arg(pose);
        const PoseGeometry g = PoseGeometry::of(p, pose);
        const std::vector<bool> room = drawableArtPixels(p, pose);
        auto drawable = [&](int x, int y) { return x >= 0 && y >= 0 && x < kCellW && y < kCellH && room[static_cast<std::size_t>(y) * kCellW + x]; };
        PremiumPlace place;
        const QPointF corner = g.toPicture(p.poses[static_cast<std::size_t>(pose)].rect.topLeft());
        place.origin = corner / kArtScale;
        place.k = g.tw / g.source.width() / kArtScale;
        // The ground: the lowest row whose middle is drawable; the top: the highest such row;
        // the room's right edge: the last drawable column of the body's rows.
        const int mid = static_cast<int>((corner.x() + g.tw / 2.0) / kArtScale);
        int ground = kCellH - 1;
        while (ground > 0 && !drawable(mid, ground - 1)) {
            --ground;
        }
        int top = 0;
        while (top < kCellH && !drawable(mid, top)) {
            ++top;
        }
        int right = kCellW;
        for (int y = top + (ground - top) / 3; y < ground; ++y) {
            int x = mid;
            while (drawable(x, y)) {
                ++x;
            }
            right = std::min(right, x);
        }
        place.ground = ground;
        place.top = top;
        place.right = right;
        Canvas big(kCellW + 2 * kPad, kCellH + 2 * kPad);
        big.setOffset(QPointF(kPad, kPad));
        const Figure figure = premiumFigure(p, pose, place);
        drawFigure(big, figure, p.look, p.outfit);
        clearStrays(big);
        tidyPremium(big, p.look);
        if (const int n = big.faceCovered()) {
            losses().note(what, n, QStringLiteral("pixels of the cue over her face"));
        }
        checkHem(what, big, figure, p.outfit);
        if (const int n = hairLikeDress(big)) {
            losses().note(what, n, QStringLiteral("hair pixels against a top or skirt of nearly their own lightness"));
        }
        Canvas cv(kCellW, kCellH);
        int lost = 0;
        QRect box;
        for (int y = 0; y < big.height(); ++y) {
            for (int x = 0; x < big.width(); ++x) {
                if (!big.opaque(x, y)) {
                    continue;
                }
                const int cx = x - kPad;
                const int cy = y - kPad;
                if (cy >= ground) {
                    continue;  // under the floor
                }
                if (!drawable(cx, cy)) {
                    if (qEnvironmentVariableIsSet("PELLWICK_ARTGEN_WHY")) {
                        std::fprintf(stderr, "%s: %d,%d material %d\n", qPrintable(what), cx, cy, static_cast<int>(big.material(x, y)));
                    }
                    ++lost;
                    box |= QRect(cx, cy, 1, 1);
                    continue;
                }
                cv.set(cx, cy, Rgb{qRed(big.argb(x, y)), qGreen(big.argb(x, y)), qBlue(big.argb(x, y))}, big.material(x, y));
            }
        }
        if (lost > 0) {
            losses().add(what + QStringLiteral(" (outside the room its rectangle leaves)"), lost, box);
        }
        const QImage picture = cv.image(kArtScale);
        if (qEnvironmentVariableIsSet("PELLWICK_ARTGEN_DEBUG")) {
            picture.save(QStringLiteral("%1/premium-%2-pose%3.png").arg(qEnvironmentVariable("PELLWICK_ARTGEN_DEBUG"), p.id).arg(pose));
        }
        paintPose(sheet, p, pose, picture);
        if (composedPicture(sheet, p, pose) != picture) {
            losses().note(what, 1, QStringLiteral("picture that the program's sampling would not give back"));
        }
    }
    return sheet;
}

void premiumFiles(Output& out, const Premium& p) {
    const QImage sheet = premiumSheet(p);
    // The verifier accepts only sheets inside its byte window. Pixel art compresses very well, so
    // the encoding is chosen in a fixed order (8 then 16 bits per channel at the fastest zlib
    // level, which also packs least, then the palette picture stored without compression) until
    // one lands inside the window: the same pixels always give the same bytes.
    QByteArray bytes;
    bool inside = false;
    const std::pair<QImage, int> ladder[] = {{sheet, 1}, {sheet.convertToFormat(QImage::Format_RGBA64), 1}, {paletted(sheet), 0}};
    for (const auto& [candidate, level] : ladder) {
        bytes = encodePng(candidate, level);
        inside = bytes.size() > kMinBytes && bytes.size() <= kMaxBytes;
        if (inside) {
            break;
        }
    }
    if (!inside) {
        std::fprintf(stderr, "pellwick_artgen: premium sheet %s is %lld bytes, outside the accepted window\n", qPrintable(p.id),
                     static_cast<long long>(bytes.size()));
        out.fail();
    }
    const QString base = QStringLiteral("premium-") + p.id;
    out.store(base + QStringLiteral("-sprites-v3"), sheet, bytes);
    out.store(base + QStringLiteral("-sprites-v2"), sheet, bytes);
    out.digest(p.id, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    out.write(base + QStringLiteral("-preview"), sheet.copy(p.poses[0].rect.toRect()));
}

std::vector<std::function<void(Output&)>> jobs() {
    std::vector<std::function<void(Output&)>> list;
    for (const Outfit& o : wardrobe()) {
        const QString id = QString::fromLatin1(o.id);
        const bool classic = id == QStringLiteral("classic");
        list.push_back([&o, id, classic](Output& out) {
            moodSheet(out, classic ? QStringLiteral("thermal-muse-sprites-v2") : QStringLiteral("thermal-muse-outfit-%1-v1").arg(id), Free::Vessa,
                      vessa(), o, true);
        });
        list.push_back([&o](Output& out) { walkSheet(out, QStringLiteral("thermal-muse-walk-%1-v1").arg(outfitWord(o, true)), Walk::Side, o); });
        list.push_back([&o](Output& out) {
            walkSheet(out, QStringLiteral("thermal-muse-walkfront-%1-v1").arg(outfitWord(o, true)), Walk::Front, o);
        });
        list.push_back([&o](Output& out) {
            walkSheet(out, QStringLiteral("thermal-muse-walkback-%1-v1").arg(outfitWord(o, true)), Walk::Back, o);
        });
        const QString suffix = classic ? QString() : QStringLiteral("-") + id;
        list.push_back([&o, suffix](Output& out) {
            motionSheet(out, QStringLiteral("thermal-muse-motion-wave%1-v1").arg(suffix), Motion::Wave, o);
        });
        list.push_back([&o, suffix](Output& out) {
            motionSheet(out, QStringLiteral("thermal-muse-motion-stretch%1-v1").arg(suffix), Motion::Stretch, o);
        });
        list.push_back([&o, id](Output& out) {
            for (HeldPose pose : {HeldPose::Crouch, HeldPose::Lie, HeldPose::Shower, HeldPose::Cat}) {
                // Lying on her front, her legs rise behind her: no hem to read along them.
                Canvas cv = cell(QStringLiteral("pose %1 %2").arg(poseName(pose), id), poseFigure(pose), vessa(), o, pose != HeldPose::Lie);
                writeSheet(out, QStringLiteral("thermal-muse-pose-%1-%2-v1").arg(poseName(pose), id), cv, true);
            }
        });
    }
    list.push_back([](Output& out) {
        moodSheet(out, QStringLiteral("thermal-muse-dark-sprites-v2"), Free::Orla, orla(), orlaDress(), false);
        menuSheet(out, QStringLiteral("thermal-muse-menu-icons-v1"), vessa(), wardrobe().front());
        menuSheet(out, QStringLiteral("thermal-muse-dark-menu-icons-v1"), orla(), orlaDress());
        out.write(QStringLiteral("thermal-muse-props-v1"), propsCanvas().image(8));
        out.write(QStringLiteral("pellwick-lavender-app-icon-v1"), appIconCanvas().image(4));
        for (const auto& [name, cv] : symbolCanvases()) {
            out.write(QStringLiteral("pellwick-symbol-%1-v1").arg(name), cv.image(1));
        }
    });
    for (const Premium& p : premiums()) {
        list.push_back([&p](Output& out) { premiumFiles(out, p); });
        list.push_back([&p](Output& out) { menuSheet(out, QStringLiteral("premium-%1-menu-icons-v1").arg(p.id), p.look, p.outfit); });
    }
    return list;
}

bool writeIfChanged(const QString& path, const QByteArray& bytes) {
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) {
        return true;
    }
    existing.close();
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool writeDigests(const Output& out, const QString& headerPath) {
    QByteArray text;
    QByteArray header =
        "// Generated by pellwick_artgen: the SHA-256 digests of the premium sheets it drew.\n"
        "#pragma once\n\n"
        "namespace pellwick {\n\n"
        "struct PremiumSheetDigest {\n"
        "    const char* character;\n"
        "    const char* sha256;\n"
        "};\n\n"
        "inline constexpr PremiumSheetDigest kPremiumSheetDigests[] = {\n";
    for (const auto& [character, hex] : out.digests()) {
        text += character.toLatin1() + ' ' + hex + '\n';
        header += "    {\"" + character.toLatin1() + "\", \"" + hex + "\"},\n";
    }
    header += "};\n\n}  // namespace pellwick\n";
    bool ok = writeIfChanged(out.dir() + QStringLiteral("/premium-sprites-sha256.txt"), text);
    if (!headerPath.isEmpty()) {
        ok = writeIfChanged(headerPath, header) && ok;
    }
    return ok;
}

void writeContactSheet(const Output& out, const QString& path) {
    const std::vector<Written> all = out.written();
    const int tile = 200;
    const int label = 28;
    const int columns = 10;
    std::vector<const Written*> shown;
    for (const Written& w : all) {
        shown.push_back(&w);
    }
    const int rows = (static_cast<int>(shown.size()) + columns - 1) / columns;
    QImage sheet(columns * tile, rows * (tile + label), QImage::Format_ARGB32);
    sheet.fill(QColor(58, 62, 78));
    QPainter painter(&sheet);
    QFont font;
    font.setPixelSize(10);
    painter.setFont(font);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Written& w = *shown[i];
        const int cx = static_cast<int>(i % columns) * tile;
        const int cy = static_cast<int>(i / columns) * (tile + label);
        // Checks behind the picture show its transparency.
        for (int y = 0; y < tile; y += 10) {
            for (int x = 0; x < tile; x += 10) {
                painter.fillRect(cx + x, cy + y, 10, 10, ((x + y) / 10) % 2 ? QColor(92, 96, 112) : QColor(80, 84, 100));
            }
        }
        const QImage& img = w.thumb;
        if (!img.isNull()) {
            const double k = std::min(static_cast<double>(tile - 4) / img.width(), static_cast<double>(tile - 4) / img.height());
            const QSize size(std::max(1, static_cast<int>(img.width() * k)), std::max(1, static_cast<int>(img.height() * k)));
            const QImage small = img.scaled(size, Qt::IgnoreAspectRatio, k < 1 ? Qt::SmoothTransformation : Qt::FastTransformation);
            painter.drawImage(cx + (tile - size.width()) / 2, cy + (tile - size.height()) / 2, small);
        }
        painter.setPen(QColor(236, 236, 244));
        QString name = w.name;
        name.remove(QStringLiteral("thermal-muse-"));
        painter.drawText(QRect(cx + 2, cy + tile, tile - 4, label), Qt::AlignHCenter | Qt::TextWrapAnywhere,
                         QStringLiteral("%1 %2x%3").arg(name).arg(img.width()).arg(img.height()));
    }
    painter.end();
    sheet.save(path);
}

}  // namespace

int main(int argc, char** argv) {
    QString outDir;
    QString header;
    QString contact;
    int threads = static_cast<int>(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const QString next = i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString();
        if (a == QStringLiteral("--out") && !next.isEmpty()) {
            outDir = next;
            ++i;
        } else if (a == QStringLiteral("--digest-header") && !next.isEmpty()) {
            header = next;
            ++i;
        } else if (a == QStringLiteral("--contact-sheet") && !next.isEmpty()) {
            contact = next;
            ++i;
        } else if (a == QStringLiteral("--jobs") && !next.isEmpty()) {
            threads = std::clamp(next.toInt(), 1, 64);
            ++i;
        } else {
            std::fprintf(stderr, "usage: pellwick_artgen --out DIR [--digest-header FILE] [--contact-sheet FILE] [--jobs N]\n");
            return 2;
        }
    }
    if (outDir.isEmpty()) {
        std::fprintf(stderr, "usage: pellwick_artgen --out DIR [--digest-header FILE] [--contact-sheet FILE] [--jobs N]\n");
        return 2;
    }
    std::unique_ptr<QGuiApplication> app;
    if (!contact.isEmpty()) {
        // Labels need fonts, which need an application; the offscreen platform needs no display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "pellwick_artgen: cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    // Build the shared catalogues before the workers read them.
    (void)wardrobe();
    (void)premiums();
    (void)vessa();
    (void)orla();
    (void)orlaDress();

    Output out(outDir, !contact.isEmpty());
    const auto work = jobs();
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < work.size(); i = next++) {
                work[i](out);
            }
        });
    }
    for (std::thread& t : pool) {
        t.join();
    }
    for (const QString& line : losses().lines) {
        std::fprintf(stderr, "pellwick_artgen: %s\n", qPrintable(line));
    }
    bool ok = !out.failed() && losses().lines.empty() && writeDigests(out, header);
    if (!contact.isEmpty()) {
        writeContactSheet(out, contact);
    }
    return ok ? 0 : 1;
}

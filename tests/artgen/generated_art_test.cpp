// Conformance of the generated pictures: names, sizes and cell grids, masks that match their
// sheets, figures on their ground line, anchors on the figure, premium rectangles, exclusions,
// byte window and digests, every picture pixel art on one grid of 4 × 4 pixels as the program
// composes it, cues that keep their places in a tray icon, figures that part from a dark and a
// light desktop, one waist for each free companion in every mood, and identical output from a
// second run.
#include "art/character_artwork_store.h"
#include "art/system_symbols.h"
#include "core/muse_character.h"
#include "core/thermal_mood.h"
#include "platform/resource_bundle.h"
#include "tray/menu_bar_status_label.h"
#include "generated_resources.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRectF>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

QString pathOf(const QString& name) {
    return resourcesDir() + QLatin1Char('/') + name + QStringLiteral(".png");
}

QImage load(const QString& name) {
    QImage img(pathOf(name));
    return img.isNull() ? img : img.convertToFormat(QImage::Format_ARGB32);
}

int opaqueCount(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            n += qAlpha(img.pixel(x, y)) > 0;
        }
    }
    return n;
}

bool opaqueAt(const QImage& img, double x, double y) {
    const int px = static_cast<int>(x);
    const int py = static_cast<int>(y);
    return img.valid(px, py) && qAlpha(img.pixel(px, py)) == 255;
}

const std::vector<std::string> kOutfits = {"classic", "coral", "navy", "campus", "lace", "knit", "nurse",
                                           "pleats", "teacher", "office", "attendant", "halter", "maid", "satin",
                                           "offshoulder", "lemon", "roselace", "velvet", "redcarpet", "champagne"};
const std::vector<std::string> kPoses = {"crouch", "lie", "shower", "cat"};

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QString moodSheet(const std::string& outfit) {
    return outfit == "classic" ? QStringLiteral("thermal-muse-sprites-v2") : QStringLiteral("thermal-muse-outfit-%1-v1").arg(q(outfit));
}

QString walkWord(const std::string& outfit) {
    return outfit == "classic" ? QStringLiteral("casual") : q(outfit);
}

QString motionSheet(const std::string& motion, const std::string& outfit) {
    return QStringLiteral("thermal-muse-motion-%1%2-v1").arg(q(motion), outfit == "classic" ? QString() : QStringLiteral("-") + q(outfit));
}

// Every recoloured sheet of the first companion, with its cell size.
struct Recoloured {
    QString name;
    QSize size;
    QSize cellSize;
    int figureBottom;  // the last row a figure reaches inside its cell
};

std::vector<Recoloured> recolouredSheets() {
    std::vector<Recoloured> list;
    for (const std::string& o : kOutfits) {
        list.push_back({moodSheet(o), {1024, 512}, {256, 512}, 503});
        for (const char* kind : {"walk", "walkfront", "walkback"}) {
            list.push_back({QStringLiteral("thermal-muse-%1-%2-v1").arg(QLatin1String(kind), walkWord(o)), {2048, 512}, {256, 512}, 503});
        }
        for (const char* m : {"wave", "stretch"}) {
            list.push_back({motionSheet(m, o), {2816, 560}, {352, 560}, 48 + 503});
        }
        for (const std::string& p : kPoses) {
            list.push_back({QStringLiteral("thermal-muse-pose-%1-%2-v1").arg(q(p), q(o)), {256, 512}, {256, 512}, 503});
        }
    }
    return list;
}

TEST(GeneratedArt, EveryRecolouredSheetHasItsSizeAndAMatchingMask) {
    for (const Recoloured& r : recolouredSheets()) {
        SCOPED_TRACE(r.name.toStdString());
        const QImage sheet = load(r.name);
        const QImage mask = load(r.name + QStringLiteral("-mask"));
        ASSERT_FALSE(sheet.isNull());
        ASSERT_FALSE(mask.isNull());
        EXPECT_EQ(sheet.size(), r.size);
        ASSERT_EQ(mask.size(), sheet.size());
        int hair = 0;
        int shoe = 0;
        bool strayWeight = false;
        for (int y = 0; y < sheet.height(); ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(sheet.constScanLine(y));
            const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            for (int x = 0; x < sheet.width(); ++x) {
                const bool weighted = qAlpha(m[x]) > 0 && (qRed(m[x]) > 0 || qGreen(m[x]) > 0);
                if (!weighted) {
                    continue;
                }
                // Weights only under opaque sheet pixels, and the mask pixel is fully opaque there.
                strayWeight = strayWeight || qAlpha(s[x]) != 255 || qAlpha(m[x]) != 255;
                hair += qRed(m[x]) > 0;
                shoe += qGreen(m[x]) > 0;
            }
        }
        EXPECT_FALSE(strayWeight);
        EXPECT_GT(hair, 0);
        EXPECT_GT(shoe, 0);
    }
}

TEST(GeneratedArt, EveryFigureStandsOnTheGroundLineOfItsCell) {
    for (const Recoloured& r : recolouredSheets()) {
        SCOPED_TRACE(r.name.toStdString());
        const QImage sheet = load(r.name);
        ASSERT_FALSE(sheet.isNull());
        ASSERT_EQ(sheet.width() % r.cellSize.width(), 0);
        for (int cx = 0; cx < sheet.width(); cx += r.cellSize.width()) {
            int lowest = -1;
            for (int y = 0; y < sheet.height(); ++y) {
                for (int x = cx; x < cx + r.cellSize.width(); ++x) {
                    if (qAlpha(sheet.pixel(x, y)) > 0) {
                        lowest = y;
                        break;
                    }
                }
            }
            EXPECT_EQ(lowest, r.figureBottom) << "cell at x " << cx;
        }
    }
    const QImage dark = load(QStringLiteral("thermal-muse-dark-sprites-v2"));
    ASSERT_EQ(dark.size(), QSize(1024, 512));
    for (int y = 504; y < 512; ++y) {
        for (int x = 0; x < dark.width(); ++x) {
            ASSERT_EQ(qAlpha(dark.pixel(x, y)), 0);
        }
    }
}

TEST(GeneratedArt, MotionFrameZeroIsTheCoolColumn) {
    for (const std::string& o : kOutfits) {
        const QImage mood = load(moodSheet(o));
        for (const char* m : {"wave", "stretch"}) {
            SCOPED_TRACE(o + " " + m);
            const QImage motion = load(motionSheet(m, o));
            ASSERT_FALSE(motion.isNull());
            EXPECT_EQ(motion.copy(48, 48, 256, 512), mood.copy(0, 0, 256, 512));
            // Above the picture the first cell is empty: frame 0 shows exactly the mood picture.
            QImage empty(352, 48, QImage::Format_ARGB32);
            empty.fill(0);
            EXPECT_EQ(motion.copy(0, 0, 352, 48), empty);
        }
    }
}

// A cell or rectangle whose edge carries an opaque pixel has cut its figure: arms and hems
// ending in a straight line without an outline.
int opaqueOnEdges(const QImage& sheet, const QRect& r, bool bottom) {
    int n = 0;
    for (int x = r.left(); x <= r.right(); ++x) {
        n += qAlpha(sheet.pixel(x, r.top())) > 0;
        n += bottom && qAlpha(sheet.pixel(x, r.bottom())) > 0;
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        n += qAlpha(sheet.pixel(r.left(), y)) > 0;
        n += qAlpha(sheet.pixel(r.right(), y)) > 0;
    }
    return n;
}

TEST(GeneratedArt, NoFigureTouchesTheEdgeOfItsCell) {
    std::vector<Recoloured> sheets = recolouredSheets();
    sheets.push_back({QStringLiteral("thermal-muse-dark-sprites-v2"), {1024, 512}, {256, 512}, 503});
    for (const Recoloured& r : sheets) {
        SCOPED_TRACE(r.name.toStdString());
        const QImage sheet = load(r.name);
        ASSERT_FALSE(sheet.isNull());
        for (int cx = 0; cx < sheet.width(); cx += r.cellSize.width()) {
            EXPECT_EQ(opaqueOnEdges(sheet, QRect(cx, 0, r.cellSize.width(), r.cellSize.height()), true), 0) << "cell at x " << cx;
        }
    }
}

struct FreeRig {
    const char* sheet;
    int pose;
    std::vector<QPointF> eyes;  // layout space
    QPointF hair;
    QPointF gesture;
};

TEST(GeneratedArt, FreeCompanionsAreDrawnWhereTheirRigsPointAt) {
    const std::vector<FreeRig> rigs = {
        {"thermal-muse-sprites-v2", 0, {{268, 125}, {309, 137}}, {177, 176}, {198, 92}},
        {"thermal-muse-sprites-v2", 1, {{207, 138}, {249, 126}}, {333, 198}, {289, 65}},
        {"thermal-muse-sprites-v2", 2, {}, {133, 198}, {335, 194}},
        {"thermal-muse-sprites-v2", 3, {}, {196, 226}, {393, 219}},
        {"thermal-muse-dark-sprites-v2", 0, {{322, 177}, {376, 186}}, {190, 340}, {255, 125}},
        {"thermal-muse-dark-sprites-v2", 1, {{282, 176}, {332, 192}}, {158, 344}, {375, 264}},
        {"thermal-muse-dark-sprites-v2", 2, {}, {107, 345}, {310, 187}},
        {"thermal-muse-dark-sprites-v2", 3, {{170, 187}, {224, 180}}, {310, 366}, {271, 265}},
    };
    const QImage vessaMask = load(QStringLiteral("thermal-muse-sprites-v2-mask"));
    for (const FreeRig& r : rigs) {
        SCOPED_TRACE(std::string(r.sheet) + " pose " + std::to_string(r.pose));
        const QImage sheet = load(QLatin1String(r.sheet));
        const double ox = 256.0 * r.pose;
        for (const QPointF& e : r.eyes) {
            EXPECT_TRUE(opaqueAt(sheet, ox + e.x() / 2, e.y() / 2));
        }
        EXPECT_TRUE(opaqueAt(sheet, ox + r.hair.x() / 2, r.hair.y() / 2));
        EXPECT_TRUE(opaqueAt(sheet, ox + r.gesture.x() / 2, r.gesture.y() / 2));
        if (std::string(r.sheet) == "thermal-muse-sprites-v2") {
            // The hair-sway centre lies on hair that recolours.
            EXPECT_GT(qRed(vessaMask.pixel(static_cast<int>(ox + r.hair.x() / 2), static_cast<int>(r.hair.y() / 2))), 0);
        }
    }
}

// What lies on the skirt's top edge in one mood's cell: the two art pixels above the edge, top
// down, that recur most often along it (the belt or the blouse, and the seam), whatever a hand
// or a lock of hair covers here and there.
std::pair<QRgb, QRgb> waistSeam(const QImage& sheet, int mood, QRgb skirt) {
    auto at = [&](int ax, int ay) { return sheet.pixel(mood * 256 + ax * 4 + 2, ay * 4 + 2); };
    // Below her collar, whose tie may share the skirt's colour, and above her hands.
    for (int ay = 52; ay + 6 < 128; ++ay) {
        bool found = false;
        for (int ax = 0; ax < 64 && !found; ++ax) {
            found = at(ax, ay) == skirt;
        }
        if (!found) {
            continue;
        }
        std::map<std::pair<QRgb, QRgb>, int> seams;
        for (int x = 0; x < 64; ++x) {
            int top = ay + 6;
            if (at(x, top) != skirt) {
                continue;
            }
            while (top > 2 && at(x, top - 1) == skirt) {
                --top;
            }
            if (qAlpha(at(x, top - 2)) == 255 && qAlpha(at(x, top - 1)) == 255) {
                ++seams[{at(x, top - 2), at(x, top - 1)}];  // not the skirt's flaring side
            }
        }
        std::pair<QRgb, QRgb> most{};
        int count = 0;
        for (const auto& [seam, n] : seams) {
            if (n > count) {
                most = seam;
                count = n;
            }
        }
        return most;
    }
    return {};
}

TEST(GeneratedArt, EachFreeCompanionWearsOneWaistInEveryMood) {
    // A strip of the top showing under the belt, or between blouse and skirt, in some moods and
    // not in others reads as a change of clothes.
    const std::vector<std::pair<const char*, QRgb>> sheets = {{"thermal-muse-sprites-v2", qRgb(64, 124, 210)},
                                                              {"thermal-muse-dark-sprites-v2", qRgb(112, 86, 178)}};
    for (const auto& [name, skirt] : sheets) {
        SCOPED_TRACE(name);
        const QImage sheet = load(QLatin1String(name));
        ASSERT_FALSE(sheet.isNull());
        const std::pair<QRgb, QRgb> cool = waistSeam(sheet, 0, skirt);
        ASSERT_NE(qAlpha(cool.first), 0);
        for (int mood = 1; mood < 4; ++mood) {
            const std::pair<QRgb, QRgb> seam = waistSeam(sheet, mood, skirt);
            EXPECT_EQ(seam.first, cool.first) << "mood " << mood;
            EXPECT_EQ(seam.second, cool.second) << "mood " << mood;
        }
    }
}

TEST(GeneratedArt, SmallSheetsHaveTheirGrids) {
    const QImage props = load(QStringLiteral("thermal-muse-props-v1"));
    EXPECT_EQ(props.size(), QSize(768, 256));
    for (int cell = 0; cell < 3; ++cell) {
        bool any = false;
        for (int y = 0; y < 256 && !any; ++y) {
            for (int x = cell * 256; x < cell * 256 + 256 && !any; ++x) {
                any = qAlpha(props.pixel(x, y)) > 0;
            }
        }
        EXPECT_TRUE(any) << "prop " << cell;
    }
    for (const char* name : {"thermal-muse-menu-icons-v1", "thermal-muse-dark-menu-icons-v1"}) {
        const QImage menu = load(QLatin1String(name));
        ASSERT_FALSE(menu.isNull()) << name;
        EXPECT_EQ(menu.width() % 4, 0);
        EXPECT_EQ(menu.width() / 4, menu.height()) << "square mood columns";
    }
    const QImage icon = load(QStringLiteral("pellwick-lavender-app-icon-v1"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.width(), icon.height());
}

struct PremiumPose {
    QRectF rect;
    QPointF eye1;
    QPointF eye2;
    QPointF hand;
    QPointF hair;
    std::vector<QRectF> exclusions;
};

struct PremiumSheet {
    const char* id;
    QSize size;
    std::vector<PremiumPose> poses;
    std::vector<QPointF> fan;
};

std::vector<PremiumSheet> premiumSheets() {
    return {
        {"lavender",
         {1536, 1024},
         {{{24, 8, 344, 1000}, {179, 102}, {218, 86}, {137, 164}, {302, 247}, {}},
          {{380, 132, 340, 870}, {540, 247}, {580, 224}, {674, 647}, {462, 397}, {}},
          {{738, 4, 316, 996}, {870, 87}, {908, 103}, {913, 38}, {989, 260}, {}},
          {{1056, 340, 476, 650}, {1242, 452}, {1284, 432}, {1410, 560}, {1174, 628}, {}}},
         {{1367, 466}, {1415, 472}, {1455, 492}, {1486, 532}, {1500, 576}, {1493, 622}, {1484, 646}, {1419, 610},
          {1416, 639}, {1407, 653}, {1381, 648}, {1361, 619}, {1358, 596}, {1364, 579}, {1375, 570}}},
        {"chestnut",
         {1774, 887},
         {{{75, 0, 280, 885}, {176, 101}, {213, 87}, {263, 183}, {132, 97}, {}},
          {{492, 85, 342, 796}, {651, 172}, {692, 186}, {588, 192}, {750, 204}, {}},
          {{881, 0, 330, 885}, {999, 87}, {1034, 97}, {1090, 174}, {1083, 75}, {}},
          {{1216, 255, 555, 610}, {1463, 374}, {1503, 350}, {1380, 435}, {1550, 456}, {}}},
         {{1340, 379}, {1380, 380}, {1416, 400}, {1442, 430}, {1454, 467}, {1443, 493}, {1370, 476}, {1365, 494},
          {1340, 509}, {1313, 510}, {1314, 478}, {1320, 452}, {1346, 440}}},
        {"rose",
         {1536, 1024},
         {{{40, 8, 332, 1008}, {188, 94}, {229, 104}, {273, 157}, {302, 250}, {}},
          {{412, 126, 330, 878}, {569, 226}, {620, 241}, {630, 290}, {463, 428}, {}},
          {{764, 4, 282, 1000}, {891, 103}, {937, 84}, {974, 214}, {822, 263}, {{1000, 812, 50, 130}}},
          {{1002, 291, 533, 660}, {1237, 419}, {1289, 392}, {1184, 498}, {1400, 534}, {{1002, 291, 47, 519}, {1002, 920, 30, 31}}}},
         {{1091, 490}, {1116, 462}, {1154, 442}, {1196, 437}, {1233, 449}, {1258, 474}, {1272, 509}, {1276, 550},
          {1191, 549}, {1192, 573}, {1184, 589}, {1168, 589}, {1142, 566}, {1139, 546}, {1147, 525}}},
    };
}

QImage premiumPicture(const PremiumSheet& p, std::size_t pose);

bool insideOutline(const std::vector<QPointF>& pts, QPointF p) {
    bool in = false;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const QPointF e = pts[i];
        const QPointF c = pts[j];
        if ((e.y() > p.y()) != (c.y() > p.y()) && p.x() < (p.y() - e.y()) * (c.x() - e.x()) / (c.y() - e.y()) + e.x()) {
            in = !in;
        }
    }
    return in;
}

TEST(GeneratedArt, PremiumFiguresFillTheirRectanglesAndKeepOutOfEachOther) {
    for (const PremiumSheet& p : premiumSheets()) {
        SCOPED_TRACE(p.id);
        const QString base = QStringLiteral("premium-%1").arg(QLatin1String(p.id));
        const QImage sheet = load(base + QStringLiteral("-sprites-v3"));
        ASSERT_EQ(sheet.size(), p.size);
        for (std::size_t i = 0; i < p.poses.size(); ++i) {
            SCOPED_TRACE("pose " + std::to_string(i));
            const PremiumPose& pose = p.poses[i];
            EXPECT_TRUE(opaqueAt(sheet, pose.eye1.x(), pose.eye1.y()));
            EXPECT_TRUE(opaqueAt(sheet, pose.eye2.x(), pose.eye2.y()));
            EXPECT_TRUE(opaqueAt(sheet, pose.hand.x(), pose.hand.y()));
            EXPECT_TRUE(opaqueAt(sheet, pose.hair.x(), pose.hair.y()));
            // In the picture the program composes, the feet stand on the floor line's last art
            // row: 8 rows of the layout's margin and at most one art pixel above the line.
            const QImage picture = premiumPicture(p, i);
            int lowest = -1;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    if (qAlpha(picture.pixel(x, y)) > 0) {
                        lowest = y;
                        break;
                    }
                }
            }
            EXPECT_GE(lowest, 496) << "the feet stand on the floor line";
            EXPECT_LE(lowest, 503);
            const QRect r = pose.rect.toRect();
            EXPECT_EQ(opaqueOnEdges(sheet, r, true), 0) << "the figure touches its rectangle's edge";
        }
        // Every opaque pixel belongs to exactly one rectangle and to no exclusion.
        int stray = 0;
        for (int y = 0; y < sheet.height(); ++y) {
            for (int x = 0; x < sheet.width(); ++x) {
                if (qAlpha(sheet.pixel(x, y)) == 0) {
                    continue;
                }
                const QPointF at(x + 0.5, y + 0.5);
                int owners = 0;
                bool excluded = false;
                for (const PremiumPose& pose : p.poses) {
                    owners += pose.rect.contains(at);
                    for (const QRectF& e : pose.exclusions) {
                        excluded = excluded || e.contains(at);
                    }
                }
                stray += owners != 1 || excluded;
            }
        }
        EXPECT_EQ(stray, 0);
        // The fan of pose 3 fills its outline; the hand holding it is inside it.
        ASSERT_FALSE(p.fan.empty());
        for (const QPointF& v : p.fan) {
            EXPECT_TRUE(opaqueAt(sheet, v.x(), v.y())) << v.x() << "," << v.y();
        }
        const QRectF box = [&] {
            QRectF b(p.fan.front(), p.fan.front());
            for (const QPointF& v : p.fan) {
                b = b.united(QRectF(v, v));
            }
            return b;
        }();
        int holes = 0;
        for (int y = static_cast<int>(box.top()); y <= static_cast<int>(box.bottom()); ++y) {
            for (int x = static_cast<int>(box.left()); x <= static_cast<int>(box.right()); ++x) {
                if (insideOutline(p.fan, QPointF(x + 0.5, y + 0.5)) && qAlpha(sheet.pixel(x, y)) != 255) {
                    ++holes;
                }
            }
        }
        EXPECT_EQ(holes, 0);
        EXPECT_TRUE(insideOutline(p.fan, p.poses[3].hand));
        // The preview is pose 0 at its own scale: the rectangle's size, eyes at the same place.
        const QImage preview = load(base + QStringLiteral("-preview"));
        const QRect r0 = p.poses[0].rect.toRect();
        EXPECT_EQ(preview.size(), r0.size());
        EXPECT_EQ(preview, sheet.copy(r0));
    }
}

// The layout of a premium pose in the 512 × 1024 layout space: every pose scaled so that its
// eyes are as far apart as those of the pose whose fitted face is smallest, standing on y 1008.
QRectF premiumDestination(const PremiumSheet& p, std::size_t pose) {
    auto fitted = [](const QRectF& r) { return std::min(992.0 / r.height(), 480.0 / r.width()); };
    auto eyes = [](const PremiumPose& q) { return std::hypot(q.eye2.x() - q.eye1.x(), q.eye2.y() - q.eye1.y()); };
    double m = 1e18;
    for (const PremiumPose& q : p.poses) {
        m = std::min(m, eyes(q) * fitted(q.rect));
    }
    const PremiumPose& q = p.poses[pose];
    const double s = m / eyes(q);
    const double w = q.rect.width() * s;
    const double h = q.rect.height() * s;
    return QRectF((512 - w) / 2, 1008 - h, w, h);
}

// The 256 × 512 picture the program composes from a premium sheet (or its preview, whose
// source is the whole image at pose 0's scale): the source rectangle scaled to tw × th by
// nearest sampling at pixel centres, copied in at the destination's corner, pixels whose sheet
// point lies in an exclusion left out.
// `scaleFirst` computes the sheet point as x + (c + 0.5) * (w / tw) instead of x + w * (c + 0.5) / tw:
// the same arithmetic in another order, which must pick the same pixels.
QImage composed(const QImage& sheet, const QRectF& source, const QRectF& dest, const std::vector<QRectF>& exclusions, bool scaleFirst = false) {
    const int tw = std::max(1, static_cast<int>(dest.width() * 0.5));
    const int th = std::max(1, static_cast<int>(dest.height() * 0.5));
    const int ox = static_cast<int>(dest.left() * 0.5);
    const int oy = static_cast<int>(dest.top() * 0.5);
    QImage out(256, 512, QImage::Format_ARGB32);
    out.fill(0);
    for (int r = 0; r < th; ++r) {
        for (int c = 0; c < tw; ++c) {
            const double px = source.left() + source.width() * c / tw;
            const double py = source.top() + source.height() * r / th;
            bool skip = false;
            for (const QRectF& e : exclusions) {
                skip = skip || (px >= e.left() && px < e.right() && py >= e.top() && py < e.bottom());
            }
            const int sx = static_cast<int>(std::floor(scaleFirst ? source.left() + (c + 0.5) * (source.width() / tw)
                                                                  : source.left() + source.width() * (c + 0.5) / tw));
            const int sy = static_cast<int>(std::floor(scaleFirst ? source.top() + (r + 0.5) * (source.height() / th)
                                                                  : source.top() + source.height() * (r + 0.5) / th));
            if (!skip && out.valid(c + ox, r + oy) && sheet.valid(sx, sy)) {
                out.setPixel(c + ox, r + oy, sheet.pixel(sx, sy));
            }
        }
    }
    return out;
}

QImage premiumPicture(const PremiumSheet& p, std::size_t pose) {
    const QImage sheet = load(QStringLiteral("premium-%1-sprites-v3").arg(QLatin1String(p.id)));
    const PremiumPose& q = p.poses[pose];
    return composed(sheet, q.rect, premiumDestination(p, pose), q.exclusions);
}

QImage premiumPreviewPicture(const PremiumSheet& p) {
    const QImage preview = load(QStringLiteral("premium-%1-preview").arg(QLatin1String(p.id)));
    return composed(preview, QRectF(0, 0, preview.width(), preview.height()), premiumDestination(p, 0), {});
}

// Aligned blocks of `grid` × `grid` pixels of the area that are not one colour, fully opaque or
// fully transparent: the pixels of pixel art drawn on that grid from the area's corner.
int offGrid(const QImage& img, const QRect& area, int grid) {
    int bad = 0;
    for (int by = area.top(); by + grid <= area.top() + area.height(); by += grid) {
        for (int bx = area.left(); bx + grid <= area.left() + area.width(); bx += grid) {
            const QRgb first = img.pixel(bx, by);
            bool ok = qAlpha(first) == 0 || qAlpha(first) == 255;
            for (int y = by; y < by + grid && ok; ++y) {
                for (int x = bx; x < bx + grid && ok; ++x) {
                    const QRgb p = img.pixel(x, y);
                    ok = qAlpha(first) == 0 ? qAlpha(p) == 0 : p == first;
                }
            }
            bad += !ok;
        }
    }
    return bad;
}

TEST(GeneratedArt, EveryPictureIsPixelArtOnTheFourPixelGrid) {
    // All five companions share one grid: every picture of 256 × 512 (the free mood columns, the
    // premium pictures as the program composes them from sheet and preview), every walk cell and
    // pose picture, and every motion frame (whose picture part starts at 48, 48, on the grid).
    struct Sheet {
        QString name;
        QSize cell;
    };
    std::vector<Sheet> sheets{{QStringLiteral("thermal-muse-dark-sprites-v2"), {256, 512}}};
    for (const Recoloured& r : recolouredSheets()) {
        sheets.push_back({r.name, r.cellSize});
    }
    for (const Sheet& s : sheets) {
        SCOPED_TRACE(s.name.toStdString());
        const QImage sheet = load(s.name);
        ASSERT_FALSE(sheet.isNull());
        for (int cx = 0; cx < sheet.width(); cx += s.cell.width()) {
            EXPECT_EQ(offGrid(sheet, QRect(QPoint(cx, 0), s.cell), 4), 0) << "cell at x " << cx;
        }
    }
    for (const PremiumSheet& p : premiumSheets()) {
        for (std::size_t pose = 0; pose < 4; ++pose) {
            SCOPED_TRACE(std::string(p.id) + " pose " + std::to_string(pose));
            const QImage picture = premiumPicture(p, pose);
            EXPECT_EQ(offGrid(picture, picture.rect(), 4), 0);
            const PremiumPose& q = p.poses[pose];
            const QImage sheet = load(QStringLiteral("premium-%1-sprites-v3").arg(QLatin1String(p.id)));
            EXPECT_EQ(composed(sheet, q.rect, premiumDestination(p, pose), q.exclusions, true), picture)
                << "the sheet holds each art pixel round the point sampled, whatever the order of the arithmetic";
            EXPECT_GT(opaqueCount(picture), 2000) << "a figure, not a few stray pixels";
        }
        SCOPED_TRACE(std::string(p.id) + " preview");
        const QImage preview = premiumPreviewPicture(p);
        EXPECT_EQ(offGrid(preview, preview.rect(), 4), 0);
        EXPECT_EQ(preview, premiumPicture(p, 0)) << "the preview is pose 0";
    }
    // The props are drawn on a grid of 8, the tray heads on a grid of 2.
    const QImage props = load(QStringLiteral("thermal-muse-props-v1"));
    EXPECT_EQ(offGrid(props, props.rect(), 8), 0);
    for (const char* name : {"thermal-muse-menu-icons-v1", "thermal-muse-dark-menu-icons-v1"}) {
        const QImage menu = load(QLatin1String(name));
        EXPECT_EQ(offGrid(menu, menu.rect(), 2), 0) << name;
    }
}

// The tray icon of a companion and mood, `size` pixels square, as the program draws it from the
// generated pictures: the menu sheet's column for the free companions, the head square of the
// composed picture for the premium ones, trimmed and shrunk by the tray's own painter.
QImage trayIcon(pellwick::MuseCharacter character, pellwick::ThermalMood mood, int size) {
    const pellwick::FolderResourceBundle bundle(resourcesDir());
    pellwick::CharacterArtworkStore artwork(bundle, [](pellwick::MuseCharacter) { return pellwick::PetOutfit::classic; }, [] { return pellwick::DressupLook(); });
    const pellwick::SystemSymbols symbols(bundle);
    const pellwick::MenuBarArtwork::Picture picture = pellwick::MenuBarArtwork::image(character, mood, artwork, bundle);
    return pellwick::TrayIconPainter::compose(pellwick::MenuBarContent::picture, picture, QString(), symbols, size).convertToFormat(QImage::Format_ARGB32);
}

TEST(GeneratedArt, EveryMoodsCueKeepsItsOwnPlaceInAnEighteenPixelIcon) {
    // The sparkle top right, the flush on the cheeks, the sweat drop at the left temple, the "!"
    // centred above the head: each in its colour in its own region, big enough to be told at a
    // glance, and little of it elsewhere.
    struct Cue {
        QRgb colour;
        QRect region;    // in the 18 × 18 icon
        bool upright;    // a sign at least 3 pixels across and 6 along
    };
    const Cue cues[4] = {{qRgb(255, 226, 60), QRect(10, 0, 8, 9), true},
                         {qRgb(255, 96, 140), QRect(0, 7, 18, 9), false},
                         {qRgb(90, 205, 255), QRect(0, 0, 7, 13), true},
                         {qRgb(236, 36, 52), QRect(5, 0, 8, 9), true}};
    auto near = [](QRgb p, QRgb c) {
        return qAlpha(p) > 200 && std::abs(qRed(p) - qRed(c)) <= 48 && std::abs(qGreen(p) - qGreen(c)) <= 48 && std::abs(qBlue(p) - qBlue(c)) <= 48;
    };
    for (pellwick::MuseCharacter companion : pellwick::MuseCharacters::allCases()) {
        for (pellwick::ThermalMood mood : pellwick::ThermalMoods::allCases()) {
            SCOPED_TRACE(pellwick::MuseCharacters::rawValue(companion).toStdString() + " mood " + std::to_string(pellwick::ThermalMoods::spriteIndex(mood)));
            const QImage icon = trayIcon(companion, mood, 18);
            ASSERT_EQ(icon.size(), QSize(18, 18));
            const Cue& cue = cues[pellwick::ThermalMoods::spriteIndex(mood)];
            int inside = 0;
            int outside = 0;
            QRect box;
            for (int y = 0; y < 18; ++y) {
                for (int x = 0; x < 18; ++x) {
                    if (!near(icon.pixel(x, y), cue.colour)) {
                        continue;
                    }
                    if (cue.region.contains(x, y)) {
                        ++inside;
                        box |= QRect(x, y, 1, 1);
                    } else {
                        ++outside;
                    }
                }
            }
            EXPECT_GE(inside, 12);
            EXPECT_LE(outside, inside / 3) << "the cue strays out of its region";
            if (cue.upright) {
                EXPECT_GE(std::min(box.width(), box.height()), 3) << "the cue is " << box.width() << " x " << box.height();
                EXPECT_GE(std::max(box.width(), box.height()), 6) << "the cue is " << box.width() << " x " << box.height();
            }
        }
    }
}

// WCAG contrast of two colours.
double contrast(QRgb a, QRgb b) {
    auto lum = [](QRgb c) {
        auto ch = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * ch(qRed(c)) + 0.7152 * ch(qGreen(c)) + 0.0722 * ch(qBlue(c));
    };
    const double la = lum(a);
    const double lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The share of a figure's edge where her outline pixel, or the one just inside it, differs from
// the desktop by 2:1 or more, with the figure laid over that desktop.
double partedEdge(const QImage& figure, QRgb desktop) {
    QImage over(figure.size(), QImage::Format_ARGB32_Premultiplied);
    over.fill(desktop);
    {
        QPainter painter(&over);
        painter.drawImage(0, 0, figure);
    }
    auto solid = [&](int x, int y) { return figure.valid(x, y) && qAlpha(figure.pixel(x, y)) >= 128; };
    int edge = 0;
    int parted = 0;
    for (int y = 0; y < figure.height(); ++y) {
        for (int x = 0; x < figure.width(); ++x) {
            if (!solid(x, y)) {
                continue;
            }
            const QPoint steps[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const QPoint& s : steps) {
                if (!solid(x + s.x(), y + s.y())) {
                    ++edge;
                    const bool own = contrast(over.pixel(x, y), desktop) >= 2.0;
                    const bool inner = solid(x - s.x(), y - s.y()) && contrast(over.pixel(x - s.x(), y - s.y()), desktop) >= 2.0;
                    parted += own || inner;
                    break;
                }
            }
        }
    }
    return edge == 0 ? 0.0 : static_cast<double>(parted) / edge;
}

TEST(GeneratedArt, EveryFigurePartsFromADarkAndALightDesktop) {
    // Shown at the floating companion's size at 100 %, one screen pixel per art pixel.
    std::vector<std::pair<std::string, QImage>> shown;
    std::vector<QString> sheets{QStringLiteral("thermal-muse-dark-sprites-v2")};
    for (const std::string& o : kOutfits) {
        sheets.push_back(moodSheet(o));
    }
    for (const QString& name : sheets) {
        const QImage sheet = load(name);
        for (int mood = 0; mood < 4; ++mood) {
            const QImage cell = sheet.copy(mood * 256, 0, 256, 512).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            shown.emplace_back(name.toStdString() + " mood " + std::to_string(mood), cell.scaled(64, 128, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        }
    }
    for (const PremiumSheet& p : premiumSheets()) {
        for (std::size_t pose = 0; pose < 4; ++pose) {
            const QImage picture = premiumPicture(p, pose).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            shown.emplace_back(std::string(p.id) + " pose " + std::to_string(pose), picture.scaled(64, 128, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        }
    }
    for (const auto& [what, figure] : shown) {
        SCOPED_TRACE(what);
        const QImage plain = figure.convertToFormat(QImage::Format_ARGB32);
        const double dark = partedEdge(plain, qRgb(0x1e, 0x1e, 0x1e));
        const double light = partedEdge(plain, qRgb(0xf0, 0xf0, 0xf0));
        EXPECT_GE(dark, 0.9) << "on a dark desktop";
        EXPECT_GE(light, 0.9) << "on a light desktop";
    }
}

// A premium picture at one pixel per art pixel: the middle of every 4 × 4 block.
QImage artPixels(const QImage& picture) {
    QImage out(picture.width() / 4, picture.height() / 4, QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = picture.pixel(x * 4 + 1, y * 4 + 1);
            out.setPixel(x, y, qAlpha(c) == 0 ? 0u : c);
        }
    }
    return out;
}

// The 4-connected parts of the pixels `member` picks, each a list of its pixels.
template <typename Pred>
std::vector<std::vector<QPoint>> parts(const QImage& img, Pred member) {
    std::vector<std::vector<QPoint>> found;
    std::vector<char> seen(static_cast<std::size_t>(img.width()) * img.height(), 0);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (seen[static_cast<std::size_t>(y) * img.width() + x] || !member(x, y)) {
                continue;
            }
            std::vector<QPoint> part{QPoint(x, y)};
            seen[static_cast<std::size_t>(y) * img.width() + x] = 1;
            for (std::size_t k = 0; k < part.size(); ++k) {
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = part[k] + step;
                    if (img.valid(q) && !seen[static_cast<std::size_t>(q.y()) * img.width() + q.x()] && member(q.x(), q.y())) {
                        seen[static_cast<std::size_t>(q.y()) * img.width() + q.x()] = 1;
                        part.push_back(q);
                    }
                }
            }
            found.push_back(std::move(part));
        }
    }
    return found;
}

QString at(const QPoint& p) {
    return QStringLiteral("art pixel (%1, %2)").arg(p.x()).arg(p.y());
}

TEST(GeneratedArt, PremiumPicturesHaveNoStrayPixelsAndNoPinholes) {
    // Leftovers of a drawing step read as dirt on the desktop: a piece of the figure that touches
    // nothing of her (the mood's cue excepted), a dark skin outline with no skin beside it (a limb
    // hidden under the clothes that still shows its edge), or a pinhole of background inside her.
    const QRgb cueInks[] = {qRgb(255, 226, 60), qRgb(255, 96, 140), qRgb(90, 205, 255), qRgb(236, 36, 52)};
    const QRgb skinEdge = qRgb(150, 84, 72);
    const QRgb skin[] = {qRgb(238, 180, 154), qRgb(252, 218, 194), qRgb(255, 236, 220)};
    for (const PremiumSheet& p : premiumSheets()) {
        for (std::size_t pose = 0; pose < 4; ++pose) {
            SCOPED_TRACE(std::string(p.id) + " pose " + std::to_string(pose));
            const QImage art = artPixels(premiumPicture(p, pose));
            auto opaque = [&](int x, int y) { return qAlpha(art.pixel(x, y)) != 0; };
            std::vector<std::vector<QPoint>> pieces = parts(art, opaque);
            ASSERT_FALSE(pieces.empty());
            std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
            for (std::size_t i = 1; i < pieces.size(); ++i) {
                const bool cue = std::any_of(pieces[i].begin(), pieces[i].end(), [&](const QPoint& q) {
                    return std::find(std::begin(cueInks), std::end(cueInks), art.pixel(q) | 0xff000000u) != std::end(cueInks);
                });
                EXPECT_TRUE(cue) << "a piece of " << pieces[i].size() << " pixels apart from her at " << at(pieces[i].front()).toStdString();
            }
            for (int y = 0; y < art.height(); ++y) {
                for (int x = 0; x < art.width(); ++x) {
                    if ((art.pixel(x, y) | 0xff000000u) != skinEdge || !opaque(x, y)) {
                        continue;
                    }
                    bool skinNear = false;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const QPoint q(x + dx, y + dy);
                            skinNear = skinNear || (art.valid(q) && opaque(q.x(), q.y()) &&
                                                    std::find(std::begin(skin), std::end(skin), art.pixel(q) | 0xff000000u) != std::end(skin));
                        }
                    }
                    EXPECT_TRUE(skinNear) << "a skin outline with no skin beside it at " << at(QPoint(x, y)).toStdString();
                }
            }
            for (const std::vector<QPoint>& hole : parts(art, [&](int x, int y) { return !opaque(x, y); })) {
                const bool open = std::any_of(hole.begin(), hole.end(), [&](const QPoint& q) {
                    return q.x() == 0 || q.y() == 0 || q.x() == art.width() - 1 || q.y() == art.height() - 1;
                });
                EXPECT_TRUE(open || hole.size() > 2) << "a pinhole of background inside her at " << at(hole.front()).toStdString();
            }
        }
    }
}

std::map<QString, QString> listedDigests() {
    std::map<QString, QString> digests;
    QFile file(resourcesDir() + QStringLiteral("/premium-sprites-sha256.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return digests;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2) {
            digests[QString::fromLatin1(parts[0])] = QString::fromLatin1(parts[1]);
        }
    }
    return digests;
}

TEST(GeneratedArt, PremiumSheetsFitTheByteWindowAndMatchTheirDigests) {
    const std::map<QString, QString> digests = listedDigests();
    QFile header(QStringLiteral(PELLWICK_ART_DIGEST_HEADER));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    const QByteArray headerText = header.readAll();
    for (const char* id : {"lavender", "chestnut", "rose"}) {
        SCOPED_TRACE(id);
        QFile file(pathOf(QStringLiteral("premium-%1-sprites-v3").arg(QLatin1String(id))));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_GT(bytes.size(), 100000);
        EXPECT_LE(bytes.size(), 4000000);
        const QString hex = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        ASSERT_EQ(hex.size(), 64);
        ASSERT_TRUE(digests.count(QLatin1String(id)));
        EXPECT_EQ(digests.at(QLatin1String(id)), hex);
        EXPECT_TRUE(headerText.contains(QByteArray("{\"") + id + "\", \"" + hex.toLatin1() + "\"}"));
    }
    EXPECT_EQ(digests.size(), 3u);
}

TEST(GeneratedArt, ASecondRunWritesTheSameFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess run;
    run.start(QStringLiteral(PELLWICK_ARTGEN_EXE), {QStringLiteral("--out"), dir.path(), QStringLiteral("--jobs"), QStringLiteral("3")});
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QStringList fresh = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QStringList built = QDir(resourcesDir()).entryList(QDir::Files, QDir::Name);
    built.removeAll(QStringLiteral("Silkscreen-Regular.ttf"));
    EXPECT_EQ(fresh.join(QLatin1Char(' ')).toStdString(), built.join(QLatin1Char(' ')).toStdString());
    for (const QString& name : fresh) {
        QFile a(dir.path() + QLatin1Char('/') + name);
        QFile b(resourcesDir() + QLatin1Char('/') + name);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_TRUE(a.readAll() == b.readAll()) << name.toStdString();
    }
}

}  // namespace

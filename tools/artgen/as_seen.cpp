#include "as_seen.h"

#include "companions.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace artgen {

namespace {

const Premium* premiumOf(const QString& companion) {
    for (const Premium& p : premiums()) {
        if (p.id == companion) {
            return &p;
        }
    }
    return nullptr;
}

double autoScale(const QRectF& r) {
    return std::min(992.0 / r.height(), 480.0 / r.width());
}

double eyeDistance(const PremiumPose& pp) {
    return std::hypot(pp.eye2.x() - pp.eye1.x(), pp.eye2.y() - pp.eye1.y());
}

// The scale that keeps the face the same size in every pose.
double fixedScale(const Premium& p, int pose) {
    double m = 1e18;
    for (const PremiumPose& pp : p.poses) {
        m = std::min(m, eyeDistance(pp) * autoScale(pp.rect));
    }
    return m / eyeDistance(p.poses[static_cast<std::size_t>(pose)]);
}

QRectF destination(const QRectF& source, double s) {
    const double w = source.width() * s;
    const double h = source.height() * s;
    return QRectF((512 - w) / 2, 1008 - h, w, h);
}

// The artwork store's composition: the cut is scaled as a premultiplied picture, then copied.
QImage compose(const QImage& sheet, const QRectF& source, const QRectF& dest, const std::vector<QRectF>& exclusions) {
    const QImage cut = sheet.copy(source.toAlignedRect().intersected(sheet.rect()));
    if (cut.isNull()) {
        return {};
    }
    const int tw = std::max(1, static_cast<int>(dest.width() * 0.5));
    const int th = std::max(1, static_cast<int>(dest.height() * 0.5));
    const QImage scaled = cut.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                              .scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QImage out(256, 512, QImage::Format_RGBA8888_Premultiplied);
    out.fill(Qt::transparent);
    const int ox = static_cast<int>(dest.left() * 0.5);
    const int oy = static_cast<int>(dest.top() * 0.5);
    for (int r = 0; r < th; ++r) {
        const int y = r + oy;
        if (y < 0 || y >= 512) {
            continue;
        }
        const double py = source.top() + source.height() * r / th;
        for (int c = 0; c < tw; ++c) {
            const int x = c + ox;
            if (x < 0 || x >= 256) {
                continue;
            }
            const double px = source.left() + source.width() * c / tw;
            bool skip = false;
            for (const QRectF& e : exclusions) {
                skip = skip || (px >= e.left() && px < e.right() && py >= e.top() && py < e.bottom());
            }
            if (!skip) {
                std::memcpy(out.scanLine(y) + static_cast<std::size_t>(x) * 4, scaled.constScanLine(r) + static_cast<std::size_t>(c) * 4, 4);
            }
        }
    }
    return out;
}

QString moodSheetName(const QString& companion) {
    return companion == QStringLiteral("midnight") ? QStringLiteral("thermal-muse-dark-sprites-v2") : QStringLiteral("thermal-muse-sprites-v2");
}

QImage load(const QString& resources, const QString& name) {
    return QImage(resources + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QPointF headCenter(const QString& companion, int mood) {
    if (const Premium* p = premiumOf(companion)) {
        const PremiumPose& pp = p->poses[static_cast<std::size_t>(mood)];
        const double s = fixedScale(*p, mood);
        const QRectF dest = destination(pp.rect, s);
        const QPointF mid = (pp.eye1 + pp.eye2) / 2;
        return dest.topLeft() + (mid - pp.rect.topLeft()) * s;
    }
    static const QPointF midnight[4] = {{350, 187}, {308, 188}, {255, 184}, {198, 188}};
    static const QPointF blonde[4] = {{285, 132}, {230, 135}, {250, 133}, {290, 147}};
    return companion == QStringLiteral("midnight") ? midnight[mood] : blonde[mood];
}

const QStringList& companions() {
    static const QStringList list{QStringLiteral("blonde"), QStringLiteral("midnight"), QStringLiteral("lavender"), QStringLiteral("chestnut"),
                                  QStringLiteral("rose")};
    return list;
}

QString displayName(const QString& companion) {
    static const std::map<QString, QString> names{{QStringLiteral("blonde"), QStringLiteral("Vessa")},
                                                  {QStringLiteral("midnight"), QStringLiteral("Orla")},
                                                  {QStringLiteral("lavender"), QStringLiteral("Brisa")},
                                                  {QStringLiteral("chestnut"), QStringLiteral("Ilka")},
                                                  {QStringLiteral("rose"), QStringLiteral("Tuva")}};
    return names.at(companion);
}

QImage smooth(const QImage& img, QSize size) {
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QImage composedPicture(const QString& resources, const QString& companion, int mood) {
    if (const Premium* p = premiumOf(companion)) {
        if (mood == 0) {
            const QImage preview = load(resources, QStringLiteral("premium-%1-preview").arg(companion));
            const QRectF source(0, 0, preview.width(), preview.height());
            return compose(preview, source, destination(source, fixedScale(*p, 0)), {});
        }
        const QImage sheet = load(resources, QStringLiteral("premium-%1-sprites-v3").arg(companion));
        const PremiumPose& pp = p->poses[static_cast<std::size_t>(mood)];
        return compose(sheet, pp.rect, destination(pp.rect, fixedScale(*p, mood)), pp.exclusions);
    }
    const QImage sheet = load(resources, moodSheetName(companion));
    const int cw = sheet.width() / 4;
    return compose(sheet, QRectF(mood * cw, 0, cw, sheet.height()), QRectF(0, 0, 512, 1024), {});
}

QImage trayPicture(const QString& resources, const QString& companion, int mood) {
    if (premiumOf(companion)) {
        const QImage picture = composedPicture(resources, companion, mood);
        const QPointF c = headCenter(companion, mood);
        return picture.copy(static_cast<int>((c.x() - 85) * 0.5), static_cast<int>((c.y() - 82) * 0.5), 85, 85);
    }
    const QImage menu =
        load(resources, companion == QStringLiteral("midnight") ? QStringLiteral("thermal-muse-dark-menu-icons-v1") : QStringLiteral("thermal-muse-menu-icons-v1"));
    const int w = menu.width() / 4;
    return menu.copy(mood * w, 0, w, menu.height());
}

QImage asSeenSheet(const QString& resources) {
    const int sizes[3] = {18, 22, 24};
    const int enlarge = 4;
    const int moodW = 18 + 22 + 24 + 4 * 6 + 18 * enlarge + 14;  // icons, gaps and the enlarged 18 px icon
    const int trayH = 24 + 18 * enlarge + 16;
    const int floatW = 134;
    const int floatH = 148 + 12;
    const int labelW = 70;
    const int blockH = 22 + trayH + floatH;
    const int width = labelW + std::max(2 * 4 * moodW, 8 * floatW) + 20;
    QImage sheet(width, 30 + blockH * static_cast<int>(companions().size()), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(46, 48, 58));
    QPainter painter(&sheet);
    QFont font;
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(QColor(236, 236, 244));
    painter.drawText(QRect(8, 4, width - 16, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("As seen: tray 18/22/24 px (and the 18 px icon enlarged 4x) on a light and a dark panel; floating "
                                    "companion 148 px high on a light and a dark desktop. Moods: cool, warm, hot, overload."));
    const QColor panels[2] = {QColor(236, 236, 236), QColor(36, 36, 40)};
    const QColor desktops[2] = {QColor(206, 218, 232), QColor(28, 32, 46)};
    for (int ci = 0; ci < static_cast<int>(companions().size()); ++ci) {
        const QString companion = companions()[ci];
        const int top = 30 + ci * blockH;
        painter.setPen(QColor(236, 236, 244));
        painter.drawText(QRect(8, top, labelW, 20), Qt::AlignLeft | Qt::AlignVCenter, displayName(companion));
        for (int dark = 0; dark < 2; ++dark) {
            const int px = labelW + dark * 4 * moodW;
            painter.fillRect(px, top + 22, 4 * moodW - 4, trayH, panels[dark]);
            for (int mood = 0; mood < 4; ++mood) {
                const QImage icon = trayPicture(resources, companion, mood);
                if (icon.isNull()) {
                    continue;
                }
                int x = px + mood * moodW + 6;
                for (int size : sizes) {
                    painter.drawImage(x, top + 22 + 4 + (24 - size) / 2, smooth(icon, QSize(size, size)));
                    x += size + 6;
                }
                const QImage small = smooth(icon, QSize(18, 18));
                painter.drawImage(x, top + 22 + 8, small.scaled(18 * enlarge, 18 * enlarge, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            }
        }
        for (int dark = 0; dark < 2; ++dark) {
            for (int mood = 0; mood < 4; ++mood) {
                const int fx = labelW + (dark * 4 + mood) * floatW;
                const int fy = top + 22 + trayH + 4;
                painter.fillRect(fx, fy, floatW - 4, 152, desktops[dark]);
                const QImage picture = composedPicture(resources, companion, mood);
                if (picture.isNull()) {
                    continue;
                }
                QImage shown;
                if (const Premium* p = premiumOf(companion)) {
                    // The presentation crop framed by its presentation size in the 124 × 148 canvas.
                    const PremiumPose& pp = p->poses[static_cast<std::size_t>(mood)];
                    const QRectF dest = destination(pp.rect, fixedScale(*p, mood)).adjusted(-8, -8, 8, 8).intersected(QRectF(0, 0, 512, 1024));
                    const QRectF half(dest.x() / 2, dest.y() / 2, dest.width() / 2, dest.height() / 2);
                    const QRect crop = half.toAlignedRect();
                    const double f = mood == 1 ? 0.9 : mood == 3 ? 0.82 : 1.0;
                    const double h = std::min(124.0 * crop.height() / crop.width(), f * 148.0);
                    const double w = crop.width() * h / crop.height();
                    shown = smooth(picture.copy(crop), QSize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))));
                } else {
                    shown = smooth(picture, QSize(74, 148));
                }
                painter.drawImage(fx + (floatW - 4 - shown.width()) / 2, fy + 2 + (148 - shown.height()) / 2, shown);
            }
        }
    }
    painter.end();
    return sheet;
}

}  // namespace artgen

#include "premium_sheet.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {

constexpr int kPictureW = 256;
constexpr int kPictureH = 512;

double fittedScale(const QRectF& r) {
    return std::min(992.0 / r.height(), 480.0 / r.width());
}

double eyeDistance(const PremiumPose& q) {
    return std::hypot(q.eye2.x() - q.eye1.x(), q.eye2.y() - q.eye1.y());
}

bool contains(const QRectF& r, double x, double y) {
    return x >= r.left() && x < r.right() && y >= r.top() && y < r.bottom();
}

// A sheet pixel that only this pose may paint: inside its rectangle and no other, not on the
// rectangle's edge, in no exclusion of any pose.
bool ownedBy(const Premium& p, int pose, int x, int y) {
    const QRect r = p.poses[static_cast<std::size_t>(pose)].rect.toRect();
    if (x <= r.left() || y <= r.top() || x >= r.right() || y >= r.bottom() || x >= p.width || y >= p.height) {
        return false;
    }
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    for (int other = 0; other < 4; ++other) {
        const PremiumPose& q = p.poses[static_cast<std::size_t>(other)];
        if (other != pose && contains(q.rect, cx, cy)) {
            return false;
        }
        for (const QRectF& e : q.exclusions) {
            if (contains(e, cx, cy)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

PoseGeometry PoseGeometry::of(const Premium& p, int pose) {
    double m = 1e18;
    for (const PremiumPose& q : p.poses) {
        m = std::min(m, eyeDistance(q) * fittedScale(q.rect));
    }
    const PremiumPose& q = p.poses[static_cast<std::size_t>(std::clamp(pose, 0, 3))];
    PoseGeometry g;
    g.source = q.rect;
    g.exclusions = q.exclusions;
    g.scale = m / eyeDistance(q);
    const double w = q.rect.width() * g.scale;
    const double h = q.rect.height() * g.scale;
    g.destination = QRectF((512 - w) / 2, 1008 - h, w, h);
    g.tw = std::max(1, static_cast<int>(g.destination.width() * 0.5));
    g.th = std::max(1, static_cast<int>(g.destination.height() * 0.5));
    g.ox = static_cast<int>(g.destination.left() * 0.5);
    g.oy = static_cast<int>(g.destination.top() * 0.5);
    return g;
}

std::optional<QPoint> PoseGeometry::sampled(int x, int y) const {
    const int c = x - ox;
    const int r = y - oy;
    if (c < 0 || r < 0 || c >= tw || r >= th) {
        return std::nullopt;
    }
    const double px = source.x() + source.width() * c / tw;
    const double py = source.y() + source.height() * r / th;
    for (const QRectF& e : exclusions) {
        if (contains(e, px, py)) {
            return std::nullopt;
        }
    }
    return QPoint(static_cast<int>(std::floor(source.x() + source.width() * (c + 0.5) / tw)),
                  static_cast<int>(std::floor(source.y() + source.height() * (r + 0.5) / th)));
}

QPointF PoseGeometry::toPicture(QPointF sheet) const {
    return QPointF(ox + (sheet.x() - source.x()) * tw / source.width(), oy + (sheet.y() - source.y()) * th / source.height());
}

std::vector<bool> drawableArtPixels(const Premium& p, int pose) {
    const PoseGeometry g = PoseGeometry::of(p, pose);
    std::vector<bool> ok(static_cast<std::size_t>(kPictureW / 4) * (kPictureH / 4), false);
    for (int by = 0; by < kPictureH / 4; ++by) {
        for (int bx = 0; bx < kPictureW / 4; ++bx) {
            bool all = true;
            for (int j = 0; j < 4 && all; ++j) {
                for (int i = 0; i < 4 && all; ++i) {
                    const std::optional<QPoint> s = g.sampled(bx * 4 + i, by * 4 + j);
                    all = s && ownedBy(p, pose, s->x(), s->y());
                }
            }
            ok[static_cast<std::size_t>(by) * (kPictureW / 4) + bx] = all;
        }
    }
    return ok;
}

void paintPose(QImage& sheet, const Premium& p, int pose, const QImage& picture) {
    const PoseGeometry g = PoseGeometry::of(p, pose);
    const QRect r = g.source.toRect();
    // Every owned sheet pixel takes the picture pixel whose sampling interval holds its centre:
    // the pixel the program samples lies well inside that interval, so rounding in another
    // order of the same arithmetic still lands on the same colour.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const int row = static_cast<int>(std::floor((y + 0.5 - g.source.y()) * g.th / g.source.height()));
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!ownedBy(p, pose, x, y)) {
                continue;
            }
            const int col = static_cast<int>(std::floor((x + 0.5 - g.source.x()) * g.tw / g.source.width()));
            const int px = col + g.ox;
            const int py = row + g.oy;
            if (col < 0 || row < 0 || col >= g.tw || row >= g.th || px < 0 || py < 0 || px >= kPictureW || py >= kPictureH) {
                continue;
            }
            const QRgb c = picture.pixel(px, py);
            sheet.setPixel(x, y, qAlpha(c) == 0 ? 0u : c);
        }
    }
    // And the sampled pixels themselves, exactly.
    for (int y = 0; y < kPictureH; ++y) {
        for (int x = 0; x < kPictureW; ++x) {
            const std::optional<QPoint> s = g.sampled(x, y);
            if (s && ownedBy(p, pose, s->x(), s->y())) {
                const QRgb c = picture.pixel(x, y);
                sheet.setPixel(s->x(), s->y(), qAlpha(c) == 0 ? 0u : c);
            }
        }
    }
}

QImage composedPicture(const QImage& sheet, const Premium& p, int pose) {
    const PoseGeometry g = PoseGeometry::of(p, pose);
    QImage out(kPictureW, kPictureH, QImage::Format_ARGB32);
    out.fill(0);
    for (int y = 0; y < kPictureH; ++y) {
        for (int x = 0; x < kPictureW; ++x) {
            const std::optional<QPoint> s = g.sampled(x, y);
            if (s && sheet.valid(s->x(), s->y())) {
                out.setPixel(x, y, sheet.pixel(s->x(), s->y()));
            }
        }
    }
    return out;
}

}  // namespace artgen

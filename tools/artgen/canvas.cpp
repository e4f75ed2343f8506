#include "canvas.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <map>

namespace artgen {

namespace {

int clampByte(double v) {
    if (!(v > 0)) {
        return 0;
    }
    if (v >= 255) {
        return 255;
    }
    return static_cast<int>(std::lround(v));
}

}  // namespace

Rgb mix(Rgb a, Rgb b, double t) {
    return {clampByte(a.r + (b.r - a.r) * t), clampByte(a.g + (b.g - a.g) * t), clampByte(a.b + (b.b - a.b) * t)};
}

Rgb scaled(Rgb c, double f) {
    return {clampByte(c.r * f), clampByte(c.g * f), clampByte(c.b * f)};
}

double relativeLuminance(Rgb c) {
    auto ch = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(c.r) + 0.7152 * ch(c.g) + 0.0722 * ch(c.b);
}

double luminance(Rgb c) {
    return (0.3 * c.r + 0.59 * c.g + 0.11 * c.b) / 255.0;
}

// An outline never sinks below a dusky violet, so that it still parts from a dark desktop
// while it stays a clear line on a light one.
Rgb outlineFloor(Rgb outline) {
    for (int i = 0; i < 12 && relativeLuminance(outline) < 0.09; ++i) {
        outline = mix(outline, Rgb{150, 132, 170}, 0.15);
    }
    return outline;
}

Tone Tone::of(Rgb mid) {
    // Shadows lean towards a cool violet, highlights towards a warm white: a common pixel-art ramp.
    Tone t;
    t.mid = mid;
    t.shadow = mix(scaled(mid, 0.74), Rgb{70, 50, 110}, 0.12);
    t.light = mix(mid, Rgb{255, 250, 235}, 0.42);
    t.outline = outlineFloor(mix(scaled(mid, 0.3), Rgb{30, 16, 40}, 0.45));
    return t;
}

Shape ellipse(QPointF c, double rx, double ry, double angle) {
    const double ca = std::cos(angle);
    const double sa = std::sin(angle);
    const double r = std::max(rx, ry);
    Shape s;
    s.inside = [=](double x, double y) {
        const double dx = x - c.x();
        const double dy = y - c.y();
        const double u = (dx * ca + dy * sa) / rx;
        const double v = (-dx * sa + dy * ca) / ry;
        return u * u + v * v <= 1.0;
    };
    s.x0 = c.x() - r;
    s.x1 = c.x() + r;
    s.y0 = c.y() - r;
    s.y1 = c.y() + r;
    return s;
}

Shape capsule(QPointF a, QPointF b, double ra, double rb) {
    Shape s;
    const double vx = b.x() - a.x();
    const double vy = b.y() - a.y();
    const double len2 = std::max(vx * vx + vy * vy, 1e-9);
    s.inside = [=](double x, double y) {
        double t = ((x - a.x()) * vx + (y - a.y()) * vy) / len2;
        t = std::clamp(t, 0.0, 1.0);
        const double px = a.x() + vx * t - x;
        const double py = a.y() + vy * t - y;
        const double r = ra + (rb - ra) * t;
        return px * px + py * py <= r * r;
    };
    const double r = std::max(ra, rb);
    s.x0 = std::min(a.x(), b.x()) - r;
    s.x1 = std::max(a.x(), b.x()) + r;
    s.y0 = std::min(a.y(), b.y()) - r;
    s.y1 = std::max(a.y(), b.y()) + r;
    return s;
}

bool insidePolygon(const std::vector<QPointF>& pts, QPointF p) {
    bool in = false;
    const std::size_t n = pts.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const QPointF& e = pts[i];
        const QPointF& c = pts[j];
        if ((e.y() > p.y()) != (c.y() > p.y())) {
            const double xCross = (p.y() - e.y()) * (c.x() - e.x()) / (c.y() - e.y()) + e.x();
            if (p.x() < xCross) {
                in = !in;
            }
        }
    }
    return in;
}

double edgeDistance(const std::vector<QPointF>& pts, QPointF p) {
    double best = 1e18;
    const std::size_t n = pts.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const QPointF a = pts[j];
        const QPointF b = pts[i];
        const double vx = b.x() - a.x();
        const double vy = b.y() - a.y();
        const double len2 = std::max(vx * vx + vy * vy, 0.0001);
        const double t = std::clamp(((p.x() - a.x()) * vx + (p.y() - a.y()) * vy) / len2, 0.0, 1.0);
        const double dx = a.x() + vx * t - p.x();
        const double dy = a.y() + vy * t - p.y();
        best = std::min(best, std::sqrt(dx * dx + dy * dy));
    }
    return best;
}

Shape polygon(std::vector<QPointF> points) {
    Shape s;
    s.x0 = s.y0 = 1e18;
    s.x1 = s.y1 = -1e18;
    for (const QPointF& p : points) {
        s.x0 = std::min(s.x0, p.x());
        s.y0 = std::min(s.y0, p.y());
        s.x1 = std::max(s.x1, p.x());
        s.y1 = std::max(s.y1, p.y());
    }
    s.inside = [pts = std::move(points)](double x, double y) { return insidePolygon(pts, QPointF(x, y)); };
    return s;
}

Shape grown(const std::vector<QPointF>& points, double r) {
    Shape s = polygon(points);
    s.x0 -= r;
    s.y0 -= r;
    s.x1 += r;
    s.y1 += r;
    s.inside = [pts = points, r](double x, double y) {
        const QPointF p(x, y);
        return insidePolygon(pts, p) || edgeDistance(pts, p) <= r;
    };
    return s;
}

Shape rect(double x0, double y0, double x1, double y1) {
    Shape s;
    s.x0 = x0;
    s.y0 = y0;
    s.x1 = x1;
    s.y1 = y1;
    s.inside = [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
    return s;
}

Shape unite(std::vector<Shape> parts) {
    Shape s;
    s.x0 = s.y0 = 1e18;
    s.x1 = s.y1 = -1e18;
    for (const Shape& p : parts) {
        s.x0 = std::min(s.x0, p.x0);
        s.y0 = std::min(s.y0, p.y0);
        s.x1 = std::max(s.x1, p.x1);
        s.y1 = std::max(s.y1, p.y1);
    }
    s.inside = [ps = std::move(parts)](double x, double y) {
        for (const Shape& p : ps) {
            if (x >= p.x0 - 1 && x <= p.x1 + 1 && y >= p.y0 - 1 && y <= p.y1 + 1 && p.inside(x, y)) {
                return true;
            }
        }
        return false;
    };
    return s;
}

Shape intersect(Shape a, Shape b) {
    Shape s;
    s.x0 = std::max(a.x0, b.x0);
    s.y0 = std::max(a.y0, b.y0);
    s.x1 = std::min(a.x1, b.x1);
    s.y1 = std::min(a.y1, b.y1);
    s.inside = [a = std::move(a), b = std::move(b)](double x, double y) { return a.inside(x, y) && b.inside(x, y); };
    return s;
}

Shape subtract(Shape a, Shape b) {
    Shape s;
    s.x0 = a.x0;
    s.y0 = a.y0;
    s.x1 = a.x1;
    s.y1 = a.y1;
    s.inside = [a = std::move(a), b = std::move(b)](double x, double y) { return a.inside(x, y) && !b.inside(x, y); };
    return s;
}

Canvas::Canvas(int width, int height)
    : w_(width), h_(height), px_(static_cast<std::size_t>(width) * height, 0u),
      mat_(static_cast<std::size_t>(width) * height, Material::None), base_(static_cast<std::size_t>(width) * height, 0u) {}

void Canvas::fill(const Shape& shape, const Paint& paint) {
    const double k = scale_;
    const int xa = std::max(0, static_cast<int>(std::floor(shape.x0 * k + offset_.x())) - 1);
    const int xb = std::min(w_ - 1, static_cast<int>(std::ceil(shape.x1 * k + offset_.x())) + 1);
    const int ya = std::max(0, static_cast<int>(std::floor(shape.y0 * k + offset_.y())) - 1);
    const int yb = std::min(h_ - 1, static_cast<int>(std::ceil(shape.y1 * k + offset_.y())) + 1);
    const auto& in = shape.inside;
    // One canvas pixel in figure units; bands are at least one canvas pixel wide.
    const double px = 1 / k;
    const double sw = std::max(paint.shadeWidth, px);
    for (int y = ya; y <= yb; ++y) {
        for (int x = xa; x <= xb; ++x) {
            const double sx = (x + 0.5 - offset_.x()) * px;
            const double sy = (y + 0.5 - offset_.y()) * px;
            if (!in(sx, sy)) {
                continue;
            }
            Rgb c = paint.tone.mid;
            const bool edge = paint.outline && (!in(sx - px, sy) || !in(sx + px, sy) || !in(sx, sy - px) || !in(sx, sy + px));
            // A dark colour gets a lighter rim just inside its outline, so that it still parts
            // from a dark desktop.
            const bool rim = paint.outline && !edge && (paint.rim || luminance(paint.tone.mid) < 0.32) &&
                             (!in(sx - 2 * px, sy) || !in(sx + 2 * px, sy) || !in(sx, sy - 2 * px) || !in(sx, sy + 2 * px));
            if (edge) {
                // Selective outline: the figure's silhouette keeps the dark line that parts it
                // from any desktop; where the shape meets another shape already drawn, its edge
                // is a darker shade of its own colour instead, so inner lines stay soft.
                const bool inner = (!in(sx - px, sy) && opaque(x - 1, y)) || (!in(sx + px, sy) && opaque(x + 1, y)) ||
                                   (!in(sx, sy - px) && opaque(x, y - 1)) || (!in(sx, sy + px) && opaque(x, y + 1));
                const bool outer = (!in(sx - px, sy) && !opaque(x - 1, y)) || (!in(sx + px, sy) && !opaque(x + 1, y)) ||
                                   (!in(sx, sy - px) && !opaque(x, y - 1)) || (!in(sx, sy + px) && !opaque(x, y + 1));
                // A hand raised over her face keeps the full dark line against the skin, hair and
                // features round it, or it melts into her cheek.
                auto head = [&](int nx, int ny) {
                    const Material m = material(nx, ny);
                    return m == Material::Skin || m == Material::Face || m == Material::Hair;
                };
                const bool onHead = paint.partFromHead && ((!in(sx - px, sy) && head(x - 1, y)) || (!in(sx + px, sy) && head(x + 1, y)) ||
                                                           (!in(sx, sy - px) && head(x, y - 1)) || (!in(sx, sy + px) && head(x, y + 1)));
                c = inner && !outer && !onHead ? mix(paint.tone.shadow, outlineFloor(paint.tone.outline), 0.55) : outlineFloor(paint.tone.outline);
            } else if (rim) {
                c = paint.tone.light;
            } else if (paint.shade && (!in(sx + sw, sy) || !in(sx + sw * 0.5, sy + sw))) {
                c = paint.tone.shadow;
            } else if ((paint.dither || dither_) && paint.shade && ((x + y) & 1) == 0 &&
                       (!in(sx + sw * 2, sy) || !in(sx + sw, sy + sw * 2))) {
                c = paint.tone.shadow;
            } else if (paint.highlight && (!in(sx - 2 * std::max(1.0, px), sy - std::max(1.0, px)) || !in(sx - std::max(1.0, px), sy - 2 * std::max(1.0, px)))) {
                c = paint.tone.light;
            } else if (paint.strands > 0 && ((x + y / 3) % paint.strands) == 0 && in(sx, sy + 2) && in(sx, sy - 2)) {
                c = paint.tone.shadow;
            }
            set(x, y, c, paint.material);
            if (!paint.keepBase) {
                setBase(x, y, paint.tone.mid);
            }
        }
    }
}

void Canvas::setBase(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) {
        return;
    }
    base_[static_cast<std::size_t>(y) * w_ + x] = (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | static_cast<std::uint32_t>(c.b);
}

Rgb Canvas::base(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) {
        return {};
    }
    const std::uint32_t v = base_[static_cast<std::size_t>(y) * w_ + x];
    return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff)};
}

void Canvas::set(int x, int y, Rgb c, Material m) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) {
        return;
    }
    const std::size_t i = static_cast<std::size_t>(y) * w_ + x;
    px_[i] = 0xff000000u | (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) |
             static_cast<std::uint32_t>(c.b);
    mat_[i] = m;
}

void Canvas::setFigure(double fx, double fy, Rgb c, Material m) {
    set(static_cast<int>(std::floor(fx * scale_ + offset_.x())), static_cast<int>(std::floor(fy * scale_ + offset_.y())), c, m);
}

void Canvas::clear(int x, int y) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) {
        return;
    }
    const std::size_t i = static_cast<std::size_t>(y) * w_ + x;
    px_[i] = 0;
    mat_[i] = Material::None;
}

bool Canvas::opaque(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) {
        return false;
    }
    return px_[static_cast<std::size_t>(y) * w_ + x] != 0;
}

Material Canvas::material(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) {
        return Material::None;
    }
    return mat_[static_cast<std::size_t>(y) * w_ + x];
}

std::uint32_t Canvas::argb(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) {
        return 0;
    }
    return px_[static_cast<std::size_t>(y) * w_ + x];
}

void Canvas::paste(const Canvas& other, int dx, int dy) {
    for (int y = 0; y < other.h_; ++y) {
        for (int x = 0; x < other.w_; ++x) {
            const int tx = x + dx;
            const int ty = y + dy;
            if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_ || !other.opaque(x, y)) {
                continue;
            }
            const std::size_t i = static_cast<std::size_t>(ty) * w_ + tx;
            px_[i] = other.argb(x, y);
            mat_[i] = other.material(x, y);
            base_[i] = other.base_[static_cast<std::size_t>(y) * other.w_ + x];
        }
    }
}

QImage Canvas::image(int scale) const {
    QImage img(w_ * scale, h_ * scale, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        const std::uint32_t* src = px_.data() + static_cast<std::size_t>(y / scale) * w_;
        for (int x = 0; x < img.width(); ++x) {
            line[x] = src[x / scale];
        }
    }
    return img;
}

QImage Canvas::mask(int scale) const {
    QImage img(w_ * scale, h_ * scale, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        const Material* src = mat_.data() + static_cast<std::size_t>(y / scale) * w_;
        for (int x = 0; x < img.width(); ++x) {
            const Material m = src[x / scale];
            line[x] = m == Material::Hair ? 0xffff0000u : m == Material::Shoe ? 0xff00ff00u : 0u;
        }
    }
    return img;
}

QImage paletted(const QImage& src) {
    if (src.format() != QImage::Format_ARGB32) {
        return src;
    }
    std::map<QRgb, int> index;
    for (int y = 0; y < src.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QRgb c = qAlpha(line[x]) == 0 ? 0u : line[x];
            if (index.emplace(c, 0).second && index.size() > 256) {
                return src;
            }
        }
    }
    QList<QRgb> table;
    int i = 0;
    for (auto& [colour, slot] : index) {
        slot = i++;
        table.append(colour);
    }
    QImage out(src.width(), src.height(), QImage::Format_Indexed8);
    out.setColorTable(table);
    for (int y = 0; y < src.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        uchar* dst = out.scanLine(y);
        for (int x = 0; x < src.width(); ++x) {
            const QRgb c = qAlpha(line[x]) == 0 ? 0u : line[x];
            dst[x] = static_cast<uchar>(index[c]);
        }
    }
    return out;
}

QByteArray encodePng(const QImage& image, int compression) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (compression >= 0) {
        // The PNG writer takes a quality and derives its zlib level as (100 - quality) * 9 / 91.
        const int level = std::clamp(compression, 0, 9);
        writer.setQuality(100 - (level * 91 + 8) / 9);
    }
    writer.write(compression >= 0 ? image : paletted(image));
    return bytes;
}

bool writePng(const QImage& image, const QString& path, int compression) {
    const QByteArray bytes = encodePng(image, compression);
    QFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    return file.write(bytes) == bytes.size();
}

}  // namespace artgen

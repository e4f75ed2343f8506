// The water drawn around the first companion in her shower pose, frame by frame, for the posed
// character view.
#include "art/shower_water.h"

#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace pellwick {

namespace {

constexpr double pi = 3.14159265358979323846;

QColor rgb(double r, double g, double b, double a = 1.0)
{
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            static_cast<float>(std::clamp(a, 0.0, 1.0)));
}

const QColor metal = rgb(0.48, 0.58, 0.66);
QColor water(double a) { return rgb(0.43, 0.75, 0.94, a); }
QColor handWater(double a) { return rgb(0.39, 0.72, 0.91, a); }
QColor white(double a) { return rgb(1, 1, 1, a); }

QLinearGradient gradient(QPointF from, QPointF to, std::initializer_list<QColor> colours)
{
    QLinearGradient g(from, to);
    const int n = static_cast<int>(colours.size());
    int i = 0;
    for (const QColor& c : colours)
        g.setColorAt(n == 1 ? 0.0 : static_cast<double>(i++) / (n - 1), c);
    return g;
}

QPen pen(const QBrush& brush, double width)
{
    QPen p(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    p.setMiterLimit(10);
    return p;
}

void stroke(QPainter& painter, const QPainterPath& path, const QBrush& brush, double width)
{
    painter.strokePath(path, pen(brush, width));
}

QPainterPath cubic(QPointF a, QPointF c1, QPointF c2, QPointF b)
{
    QPainterPath path(a);
    path.cubicTo(c1, c2, b);
    return path;
}

QPainterPath quad(QPointF a, QPointF c, QPointF b)
{
    QPainterPath path(a);
    path.quadTo(c, b);
    return path;
}

void fillEllipse(QPainter& painter, const QRectF& r, const QColor& c)
{
    QPainterPath path;
    path.addEllipse(r);
    painter.fillPath(path, c);
}

// Draws `draw` into its own layer, blurs it and lays it over the painter.
template <typename Draw>
void blurredLayer(QPainter& painter, QSizeF size, int radius, Draw draw)
{
    const int w = std::max(1, static_cast<int>(std::ceil(size.width())));
    const int h = std::max(1, static_cast<int>(std::ceil(size.height())));
    QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    ShowerGeometry::blur(layer, radius);
    painter.drawImage(QPointF(0, 0), layer);
}

void strokeStreams(QPainter& painter, const std::vector<ShowerGeometry::Stream>& streams, double hy, bool handheld)
{
    for (const auto& s : streams) {
        const QPainterPath path = cubic(s.start, s.control1, s.control2, s.end);
        if (handheld) {
            stroke(painter, path, gradient(s.start, s.end, {white(0.54), handWater(0.67), handWater(0.02)}), s.width);
        } else {
            stroke(painter, path,
                   gradient(QPointF(s.start.x(), hy), s.end, {white(0.36), water(s.alpha), water(0.025)}), s.width);
        }
        if (!s.hasDrop)
            continue;
        if (handheld)
            fillEllipse(painter, QRectF(s.dropCentre.x() - 0.8, s.dropCentre.y() - 1.4, 1.6, 2.8), white(s.dropOpacity));
        else
            fillEllipse(painter,
                        QRectF(s.dropCentre.x() - s.dropRadius, s.dropCentre.y() - 1.5 * s.dropRadius,
                               2 * s.dropRadius, 3 * s.dropRadius),
                        white(s.dropOpacity));
    }
}

struct Runnel {
    double x0, y0, x1, y1, x2, y2;
};

const Runnel runnels[10] = {
    {0.43, 0.145, 0.39, 0.185, 0.37, 0.22}, {0.54, 0.16, 0.56, 0.185, 0.55, 0.22}, {0.35, 0.25, 0.32, 0.29, 0.30, 0.32},
    {0.40, 0.29, 0.39, 0.33, 0.41, 0.36},   {0.67, 0.29, 0.68, 0.32, 0.67, 0.35},  {0.56, 0.405, 0.57, 0.44, 0.55, 0.46},
    {0.43, 0.515, 0.44, 0.55, 0.42, 0.58},  {0.62, 0.53, 0.60, 0.57, 0.59, 0.61},  {0.43, 0.65, 0.41, 0.69, 0.40, 0.72},
    {0.59, 0.68, 0.60, 0.72, 0.59, 0.75},
};

}  // namespace

namespace ShowerGeometry {

double frac(double x)
{
    if (!std::isfinite(x))
        return 0.0;
    const double f = x - std::floor(x);
    return f >= 1.0 ? 0.0 : f;
}

QPointF headPoint(QSizeF size, QPointF head)
{
    return QPointF(head.x() * size.width(), head.y() * size.height());
}

QRectF faceRect(QSizeF size, QPointF head)
{
    const QPointF h = headPoint(size, head);
    const double W = size.width(), H = size.height();
    return QRectF(h.x() - 0.09 * W, h.y() - 0.008 * H, 0.18 * W, 0.016 * H);
}

QRectF neckRect(QSizeF size, QPointF head)
{
    const QPointF h = headPoint(size, head);
    const double W = size.width(), H = size.height();
    return QRectF(h.x() - 0.017 * W, h.y() - 0.063 * H, 0.034 * W, 0.027 * H);
}

std::vector<Stream> overheadStreams(QSizeF size, QPointF head, double t, ShowerLayer layer)
{
    const double W = size.width(), H = size.height();
    const QPointF h = headPoint(size, head);
    const QRectF face = faceRect(size, head);
    std::vector<Stream> streams;
    for (int i = 0; i <= 12; ++i) {
        const double u = (i - 6) / 6.0;
        const bool outer = std::abs(u) > 0.48;
        if (outer != (layer == ShowerLayer::behind))
            continue;
        const double s = std::sin(1.17 * i + 2.1 * t);
        Stream st;
        st.index = i;
        st.outer = outer;
        st.start = QPointF(h.x() + 0.061 * u * W, face.bottom() + 2);
        const double k = outer ? 0.2 : 0.11;
        st.end = QPointF(h.x() + k * u * W + 0.006 * s * W, outer ? 0.8 * H : (0.23 + 0.27 * std::abs(u)) * H);
        st.control1 = QPointF(st.start.x() + 0.035 * u * W, 0.19 * H);
        st.control2 = QPointF(st.end.x() - 0.012 * u * W, 0.77 * st.end.y());
        st.alpha = outer ? 0.68 : 0.54;
        st.width = outer ? 2.0 : 1.6;
        if (outer) {
            const int c = i % 4;
            const double p = frac(t * (0.46 + 0.035 * c) + 0.137 * i);
            st.hasDrop = true;
            st.dropCentre = QPointF(st.start.x() + (st.end.x() - st.start.x()) * p * p, h.y() + (st.end.y() - h.y()) * p);
            st.dropRadius = p < 0.35 ? 0.8 : 1.1;
            st.dropOpacity = 0.34;
        }
        streams.push_back(st);
    }
    return streams;
}

std::vector<Stream> handheldStreams(QSizeF size, double t, ShowerLayer layer)
{
    const double W = size.width(), H = size.height();
    std::vector<Stream> streams;
    for (int i = 0; i <= 10; ++i) {
        const double u = (i - 5) / 5.0;
        const bool outer = std::abs(u) > 0.45;
        if (outer != (layer == ShowerLayer::behind))
            continue;
        Stream st;
        st.index = i;
        st.outer = outer;
        st.start = QPointF(0.685 * W + 0.038 * u * W, 0.23 * H);
        st.end = QPointF((0.38 + 0.095 * u) * W, (0.48 + 0.13 * std::abs(u)) * H);
        st.control1 = QPointF(st.start.x() - 0.07 * W, 0.28 * H);
        st.control2 = QPointF(st.end.x() + 0.025 * W, 0.43 * H);
        st.width = outer ? 1.9 : 1.25;
        st.alpha = 0.67;
        const int m = i % 3;
        const double p = frac(0.137 * i + t * (0.45 + 0.04 * m));
        st.hasDrop = true;
        st.dropCentre = st.start + (st.end - st.start) * p;
        st.dropRadius = 0.8;
        st.dropOpacity = 0.42 * (1 - p);
        streams.push_back(st);
    }
    return streams;
}

void paintOverhead(QPainter& painter, QSizeF size, double t, QPointF head, ShowerLayer layer)
{
    const double W = size.width(), H = size.height();
    const QPointF h = headPoint(size, head);
    const double hx = h.x(), hy = h.y();
    const QRectF F = faceRect(size, head);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    if (layer == ShowerLayer::behind) {
        blurredLayer(painter, size, 8, [&](QPainter& p) {
            for (int i = 0; i < 12; ++i) {
                const int m = i % 3;
                const double pr = frac(0.18 * i + t * (0.095 + 0.008 * m));
                const double y = (0.91 - 0.65 * pr) * H;
                const double sigma = i % 2 == 0 ? -1 : 1;
                const double d = sigma * W * (0.025 + 0.012 * std::sin(i + 0.7 * t));
                const double cx = hx + sigma * W * (0.27 + 0.035 * std::sin(2.3 * i + 0.32 * t));
                const QPainterPath path = cubic(QPointF(cx - d, y + 0.09 * H), QPointF(cx + 1.8 * d, y + 0.025 * H),
                                                QPointF(cx - 1.8 * d, y - 0.035 * H), QPointF(cx + d, y - 0.11 * H));
                const double a = 0.6 * std::sin(pi * pr);
                const QPointF g0(cx, y + 0.09 * H), g1(cx, y - 0.11 * H);
                stroke(p, path, gradient(g0, g1, {rgb(0.48, 0.77, 0.94, 0), rgb(0.48, 0.77, 0.94, 0.3 * a),
                                                  rgb(0.48, 0.77, 0.94, 0)}), 24);
                stroke(p, path, gradient(g0, g1, {white(0), white(0.95 * a), white(0)}), 13);
            }
            QPainterPath cone;
            cone.moveTo(hx - 0.045 * W, F.bottom());
            cone.lineTo(hx + 0.045 * W, F.bottom());
            cone.lineTo(hx + 0.2 * W, 0.83 * H);
            cone.lineTo(hx - 0.2 * W, 0.83 * H);
            cone.closeSubpath();
            p.fillPath(cone, gradient(QPointF(hx, hy), QPointF(hx, 0.85 * H), {water(0.19), white(0.055), white(0)}));
        });
        strokeStreams(painter, overheadStreams(size, head, t, layer), hy, false);
        fillEllipse(painter, QRectF(0.32 * W, 0.974 * H, 0.43 * W, 0.018 * H), water(0.19));
        for (int j = 0; j < 3; ++j) {
            const double q = frac(0.62 * t + j / 3.0);
            const double w = (0.1 + 0.15 * q) * W;
            const double cx = (j == 1 ? 0.62 : 0.46) * W;
            QPainterPath ripple;
            ripple.addEllipse(QRectF(cx - w / 2, 0.977 * H - 2, w, 4 + 4 * q));
            stroke(painter, ripple, water(0.42 * (1 - q)), 1.1);
        }
        painter.restore();
        return;
    }

    // In front: hose, neck, cap, face, nozzles, inner streams, steam, drops, runnels, splashes.
    const QPainterPath hose = cubic(QPointF(0.99 * W, -0.017 * H), QPointF(hx + 0.35 * W, -0.01 * H),
                                    QPointF(hx + 0.26 * W, hy - 0.075 * H), QPointF(hx + 0.005 * W, hy - 0.052 * H));
    stroke(painter, hose, rgb(0.32, 0.42, 0.52, 0.55), 6);
    stroke(painter, hose, gradient(QPointF(hx, 0), QPointF(W, 0), {rgb(0.55, 0.67, 0.74), rgb(0.95, 0.98, 1.0)}), 4.4);
    stroke(painter, hose, white(0.72), 1);

    const QRectF neck = neckRect(size, head);
    QPainterPath neckPath;
    neckPath.addRoundedRect(neck, 2, 2);
    painter.fillPath(neckPath, gradient(QPointF(neck.left(), hy), QPointF(neck.right(), hy), {metal, white(1), metal}));

    QPainterPath cap(QPointF(F.left() + 2, F.top()));
    cap.cubicTo(QPointF(hx - 0.082 * W, hy - 0.02 * H), QPointF(hx - 0.055 * W, hy - 0.036 * H),
                QPointF(hx - 0.032 * W, hy - 0.039 * H));
    cap.quadTo(QPointF(hx, hy - 0.049 * H), QPointF(hx + 0.032 * W, hy - 0.039 * H));
    cap.cubicTo(QPointF(hx + 0.055 * W, hy - 0.036 * H), QPointF(hx + 0.082 * W, hy - 0.02 * H),
                QPointF(F.right() - 2, F.top()));
    cap.closeSubpath();
    painter.fillPath(cap, gradient(QPointF(F.left(), hy), QPointF(F.right(), hy),
                                   {metal, rgb(0.97, 0.98, 1.0), rgb(0.62, 0.72, 0.79)}));
    stroke(painter, cap, rgb(0.48, 0.58, 0.66, 0.7), 0.9);

    QPainterPath facePath;
    facePath.addEllipse(F);
    painter.fillPath(facePath, gradient(QPointF(hx, F.top()), QPointF(hx, F.bottom()),
                                        {rgb(0.47, 0.58, 0.67), rgb(0.79, 0.88, 0.93)}));
    stroke(painter, facePath, metal, 0.9);
    for (int n = -4; n <= 4; ++n)
        fillEllipse(painter, QRectF(hx + 0.017 * n * W - 0.7, F.center().y() - 0.2, 1.4, 1.4), rgb(0.3, 0.45, 0.56, 0.8));

    strokeStreams(painter, overheadStreams(size, head, t, layer), hy, false);

    blurredLayer(painter, size, 4, [&](QPainter& p) {
        for (int j = 0; j < 4; ++j) {
            const double pr = frac(0.11 * t + 0.23 * j);
            const double y = (0.72 - 0.3 * pr) * H;
            const double sigma = j % 2 == 0 ? -1 : 1;
            const double x = hx + sigma * W * (0.22 + 0.025 * std::sin(0.5 * t + j));
            stroke(p, quad(QPointF(x - 9 * sigma, y + 0.05 * H), QPointF(x + 17 * sigma, y), QPointF(x + 9 * sigma, y - 0.06 * H)),
                   white(0.55 * std::sin(pi * pr)), 11);
        }
    });

    for (int j = 0; j < 9; ++j) {
        const int m = j % 3;
        const double pr = frac(0.17 * j + t * (0.57 + 0.08 * m));
        const double x = hx + 0.25 * (j - 4) * W * (0.075 + 0.09 * pr);
        const double y = (0.11 + 0.15 * pr) * H;
        const double r = 0.8 + 0.5 * (1 - pr);
        fillEllipse(painter, QRectF(x - r, y - 1.45 * r, 2 * r, 2.9 * r), water(0.4 * (1 - 0.7 * pr)));
    }

    for (int k = 0; k < 10; ++k) {
        const Runnel& rn = runnels[k];
        const QPointF p0(rn.x0 * W, rn.y0 * H), p1(rn.x1 * W, rn.y1 * H), p2(rn.x2 * W, rn.y2 * H);
        stroke(painter, quad(p0, p1, p2), gradient(p0, p2, {water(0.02), white(0.32), water(0.11), water(0)}), 0.95);
        const int m = k % 3;
        const double pr = frac(0.173 * k + t * (0.15 + 0.018 * m));
        const QPointF c = (1 - pr) * (1 - pr) * p0 + 2 * (1 - pr) * pr * p1 + pr * pr * p2;
        const double w = k <= 2 ? 2.2 : 2.6;
        const QRectF bead(c.x() - 0.5 * w, c.y() - 0.65 * w, w, 1.35 * w);
        fillEllipse(painter, bead, water(0.18));
        fillEllipse(painter, bead.adjusted(0.26 * w, 0.23 * w, -0.26 * w, -0.23 * w), white(0.58));
    }

    for (int n = 0; n < 18; ++n) {
        const int m = n % 3;
        const double pr = frac(0.137 * n + 1.8 * t);
        const double x = W * (0.39 + 0.155 * (std::sin(2.71 * n) + 1));
        const double y = 0.973 * H - H * (0.012 + 0.009 * m) * std::sin(pi * pr);
        const double r = 0.7 + 0.65 * (1 - pr);
        fillEllipse(painter, QRectF(x - r, y - r, 2 * r, 2 * r), water(0.52 * (1 - pr)));
    }
    painter.restore();
}

void paintHandheld(QPainter& painter, QSizeF size, double t, ShowerLayer layer)
{
    const double W = size.width(), H = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (layer == ShowerLayer::behind) {
        const QPainterPath hose = cubic(QPointF(1.04 * W, 0.76 * H), QPointF(0.75 * W, 0.8 * H),
                                        QPointF(0.98 * W, 0.39 * H), QPointF(0.74 * W, 0.265 * H));
        stroke(painter, hose, rgb(0.27, 0.4, 0.49, 0.45), 5);
        stroke(painter, hose, gradient(QPointF(0.72 * W, 0.2 * H), QPointF(W, 0.7 * H),
                                       {rgb(0.46, 0.6, 0.67), rgb(0.9, 0.96, 0.98), rgb(0.52, 0.66, 0.73)}), 3);
        blurredLayer(painter, size, 12, [&](QPainter& p) {
            for (int i = 0; i < 9; ++i) {
                const int m = i % 3;
                const double sigma = i % 2 == 0 ? -1 : 1;
                const double pr = frac(0.155 * i + t * (0.085 + 0.01 * m));
                const double x = (0.5 + 0.24 * sigma) * W + 0.025 * W * std::sin(i + 0.55 * t);
                const double y = (0.78 - 0.53 * pr) * H;
                const QPainterPath puff = quad(QPointF(x - 7 * sigma, y + 0.075 * H), QPointF(x + 22 * sigma, y),
                                               QPointF(x + 7 * sigma, y - 0.09 * H));
                const double a = 0.38 * std::sin(pi * pr);
                stroke(p, puff, rgb(0.4, 0.56, 0.68, 0.64 * a), 36);
                stroke(p, puff, white(1.15 * a), 20);
            }
        });
        fillEllipse(painter, QRectF(0.29 * W, 0.974 * H, 0.48 * W, 0.016 * H), handWater(0.19));
        for (int j = 0; j < 2; ++j) {
            const double q = frac(0.55 * t + 0.47 * j);
            const double w = (0.14 + 0.12 * q) * W;
            const double cx = (j == 0 ? 0.44 : 0.56) * W;
            QPainterPath ripple;
            ripple.addEllipse(QRectF(cx - w / 2, 0.98 * H - 2, w, 5));
            stroke(painter, ripple, handWater(0.36 * (1 - q)), 1);
        }
    }
    strokeStreams(painter, handheldStreams(size, t, layer), 0, true);
    painter.restore();
}

void blur(QImage& image, int radius)
{
    if (radius <= 0 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    // A box of width 2r'+1 applied three times approximates a Gaussian of standard deviation r/2.
    const int r = std::max(1, radius / 2);
    std::vector<uint32_t> line(static_cast<size_t>(std::max(w, h)));
    const auto pass = [&](auto get, auto set, int length) {
        for (int k = 0; k < length; ++k)
            line[static_cast<size_t>(k)] = get(k);
        long sum[4] = {0, 0, 0, 0};
        const auto add = [&](uint32_t px, int sign) {
            for (int c = 0; c < 4; ++c)
                sum[c] += sign * static_cast<long>((px >> (8 * c)) & 0xff);
        };
        for (int k = -r; k <= r; ++k)
            if (k >= 0 && k < length)
                add(line[static_cast<size_t>(k)], 1);
        const long span = 2 * r + 1;
        for (int k = 0; k < length; ++k) {
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
                out |= static_cast<uint32_t>(std::clamp(sum[c] / span, 0L, 255L)) << (8 * c);
            set(k, out);
            if (k + r + 1 < length)
                add(line[static_cast<size_t>(k + r + 1)], 1);
            if (k - r >= 0)
                add(line[static_cast<size_t>(k - r)], -1);
        }
    };
    for (int iteration = 0; iteration < 3; ++iteration) {
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
            pass([row](int k) { return row[k]; }, [row](int k, uint32_t v) { row[k] = v; }, w);
        }
        for (int x = 0; x < w; ++x)
            pass([&](int k) { return reinterpret_cast<const uint32_t*>(image.constScanLine(k))[x]; },
                 [&](int k, uint32_t v) { reinterpret_cast<uint32_t*>(image.scanLine(k))[x] = v; }, h);
    }
}

}  // namespace ShowerGeometry

double showerReferenceSeconds()
{
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch() - reference) / 1000.0;
}

ShowerWaterView::ShowerWaterView(Kind kind, ShowerLayer layer, QPointF head, QWidget* parent)
    : QWidget(parent), kind_(kind), layer_(layer), head_(head), time_(showerReferenceSeconds), timer_(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    timer_->setInterval(1000 / 24 + 1);  // no faster than 24 frames a second
    connect(timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void ShowerWaterView::setHead(QPointF head)
{
    head_ = head;
    update();
}

void ShowerWaterView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double t = time_ ? time_() : 0.0;
    if (kind_ == Kind::overhead)
        ShowerGeometry::paintOverhead(painter, QSizeF(size()), t, head_, layer_);
    else
        ShowerGeometry::paintHandheld(painter, QSizeF(size()), t, layer_);
}

void ShowerWaterView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    timer_->start();
}

void ShowerWaterView::hideEvent(QHideEvent* event)
{
    timer_->stop();
    QWidget::hideEvent(event);
}

}  // namespace pellwick

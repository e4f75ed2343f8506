// A small pixel-art canvas: shapes are filled on a coarse grid of art pixels with cel shading
// and a selective outline (dark round the silhouette, a darker shade of each colour inside),
// and every art pixel remembers what it is made of, so that the recolouring mask comes from
// the very same geometry as the picture.
#pragma once

#include <QImage>
#include <QPointF>

#include <cstdint>
#include <functional>
#include <vector>

namespace artgen {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

Rgb mix(Rgb a, Rgb b, double t);
Rgb scaled(Rgb c, double f);
double luminance(Rgb c);  // 0.3 r + 0.59 g + 0.11 b on 0..1, as the recolouring reads it
double relativeLuminance(Rgb c);  // of sRGB, as contrast ratios use it
Rgb outlineFloor(Rgb outline);

// What an art pixel is made of; the mask marks hair and shoes.
// Skirt and leg are told apart only for the generator's own checks; the mask ignores them.
// Face marks the eyes, brows, nose and mouth, Skin the face round them: no cue may cover either.
enum class Material : std::uint8_t { None = 0, Other = 1, Hair = 2, Shoe = 3, Skirt = 4, Leg = 5, Top = 6, Face = 7, Skin = 8 };

// The tones of one colour: outline, shadow, mid and light.
struct Tone {
    Rgb outline;
    Rgb shadow;
    Rgb mid;
    Rgb light;
    static Tone of(Rgb mid);
};

struct Shape {
    std::function<bool(double, double)> inside;
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
};

Shape ellipse(QPointF c, double rx, double ry, double angle = 0);
Shape capsule(QPointF a, QPointF b, double ra, double rb);
Shape polygon(std::vector<QPointF> points);
Shape rect(double x0, double y0, double x1, double y1);
Shape unite(std::vector<Shape> parts);
Shape intersect(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
// Points within `r` of the polygon's edges or inside it.
Shape grown(const std::vector<QPointF>& points, double r);
bool insidePolygon(const std::vector<QPointF>& points, QPointF p);
double edgeDistance(const std::vector<QPointF>& points, QPointF p);

struct Paint {
    Tone tone;
    Material material = Material::Other;
    bool outline = true;
    bool shade = true;
    bool highlight = false;
    double shadeWidth = 2;  // width of the shadow band on the side away from the light
    int strands = 0;        // hair: a darker strand every so many art pixels
    bool dither = false;    // a checkered band between shadow and mid tones
    bool keepBase = false;  // a detail on a shape: the pixels keep the middle tone of the shape below
    bool partFromHead = false;  // a hand over her face or hair: the full dark outline where it meets them
    bool rim = false;           // a lighter rim just inside the outline, whatever the colour
};

class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return w_; }
    int height() const { return h_; }

    // Shapes are given in figure coordinates; `offset` moves them on the canvas (whole art pixels).
    void setOffset(QPointF offset) { offset_ = offset; }
    // Fine art adds a checkered band between the shadow and mid tones of every shape.
    void setDither(bool on) { dither_ = on; }
    // Draws figure coordinates `k` times smaller or larger: the same drawing on a coarser grid.
    void setScale(double k) { scale_ = k; }
    double scale() const { return scale_; }
    QPointF offset() const { return offset_; }
    void fill(const Shape& shape, const Paint& paint);
    void set(int x, int y, Rgb c, Material m = Material::Other);
    void setFigure(double fx, double fy, Rgb c, Material m = Material::Other);  // figure coordinates
    void clear(int x, int y);
    bool opaque(int x, int y) const;
    Material material(int x, int y) const;
    // The middle tone of the shape that covers a pixel, whatever band of it the pixel shows.
    Rgb base(int x, int y) const;
    std::uint32_t argb(int x, int y) const;
    // Pixels of a mood's cue drawn over her face: over her eyes, brows or mouth (never allowed),
    // and over the skin round them (allowed only in a tray head, which has no room beside it).
    void noteCovered(Material m) {
        featuresCovered_ += m == Material::Face;
        skinCovered_ += m == Material::Skin;
    }
    int featuresCovered() const { return featuresCovered_; }
    int faceCovered() const { return featuresCovered_ + skinCovered_; }
    // Copies another canvas in at (dx, dy), opaque pixels only.
    void paste(const Canvas& other, int dx, int dy);

    // Each art pixel becomes a scale × scale block.
    QImage image(int scale) const;
    QImage mask(int scale) const;

private:
    int w_;
    int h_;
    QPointF offset_;
    bool dither_ = false;
    double scale_ = 1;
    int featuresCovered_ = 0;
    int skinCovered_ = 0;
    std::vector<std::uint32_t> px_;
    std::vector<Material> mat_;
    std::vector<std::uint32_t> base_;
    void setBase(int x, int y, Rgb c);
};

// The same picture as a palette image when it has at most 256 colours (the palette sorted, so
// the bytes depend only on the pixels); otherwise the picture itself.
QImage paletted(const QImage& src);

// Writes a picture as PNG: a palette image when it has at most 256 colours.
bool writePng(const QImage& image, const QString& path, int compression = -1);
QByteArray encodePng(const QImage& image, int compression = -1);

}  // namespace artgen

// The shared look of every window: named colours, the heading font rule, the colour that
// grades a CPU total, and the pixel-art frame (a rectangle whose corners are cut as square
// steps) used as a shape, a button and a panel background.
//
// Everything here is a pure value or function so the rules can be checked without a display;
// the widgets that draw with them live with the desktop code. Sizes are logical pixels.
#pragma once

#include "core/localization.h"
#include "core/muse_character.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>

class QPainter;

namespace pellwick {

class ResourceBundle;

// How a heading is set: the pixel font by family name, or the system font (empty family).
struct HeadingFontSpec {
    QString family;  // empty: the system font
    int pixelSize = 0;
    QFont::Weight weight = QFont::Normal;
    bool pixelFont = false;

    bool operator==(const HeadingFontSpec&) const = default;
};

namespace VelmTheme {

// An opaque sRGB colour from 0xRRGGBB (bits above 23 are ignored).
QColor color(std::uint32_t rgb);

// Palette tokens, built once on first use.
const QColor& ink();       // label of a normal button
const QColor& muted();
const QColor& accent();    // fill of a prominent button
const QColor& sky();
const QColor& paper();     // fill of a normal button; default panel fill
const QColor& lavender();
const QColor& mint();
const QColor& edge();      // outline of buttons and panels
const QColor& line();
const QColor& speech();
const QColor& cool();      // pressure colour from 100 to below 300
const QColor& calm();      // pressure colour below 100
const QColor& warm();      // pressure colour from 300 to below 600
const QColor& hot();       // pressure colour from 600, and for a value that is not a number
const QColor& ember();
const QColor& flame();
const QColor& soot();

// The colour that grades a total CPU value in percent (100 = one busy core). The bounds are
// fixed and do not follow the user's stage thresholds.
const QColor& pressureColor(double totalPercent);

// The pale card colour of a companion.
QColor characterTint(MuseCharacter character);

// The family name the pixel heading font is known by once registered.
const QString& pixelFontResourceName();  // "Silkscreen-Regular" (resource name, type "ttf")

// Pure rule: the pixel font for English when it is available, else the system font at
// demibold weight (Korean always uses the system font, which carries Hangul).
HeadingFontSpec headingSpec(int pixelSize, AppLanguage language, const QString& pixelFamily);

// Registers the pixel font of `bundle` with the application's font database and returns the
// family it registered, or an empty text when the file is missing or unusable. Needs a
// QGuiApplication.
QString registerPixelFont(const ResourceBundle& bundle);

// The pixel font family from the program's own resources, registered at most once per process.
// Empty when the font could not be registered, or before a QGuiApplication exists.
QString pixelFontFamily();

// The font a heading spec describes.
QFont font(const HeadingFontSpec& spec);

// The heading font at `pixelSize` for the current interface language; follows language
// changes for text laid out afterwards.
QFont heading(int pixelSize);

}  // namespace VelmTheme

// A rectangle whose four corners each lose a square notch of side `cut` (logical pixels).
struct VelmPixelShape {
    double cut = 4;

    VelmPixelShape() = default;
    explicit VelmPixelShape(double cutLength) : cut(cutLength) {}

    // The notch actually used in `rect`: `cut` limited to half the shorter side; a negative or
    // NaN cut counts as 0.
    double effectiveCut(const QRectF& rect) const;
    // The 12 corners of the outline, clockwise from the top edge's left end.
    std::array<QPointF, 12> points(const QRectF& rect) const;
    QPainterPath path(const QRectF& rect) const;
};

// Everything needed to draw a button in the house style, for one state of the button.
struct VelmButtonAppearance {
    QFont::Weight fontWeight = QFont::Medium;
    int fontPixelSize = 12;
    QMarginsF padding;  // around the label
    QColor textColor;
    QColor fill;
    QColor outline;
    double outlineWidth = 1;
    double cut = 3;
    double opacity = 1;  // of the whole button
};

struct VelmButtonStyle {
    bool prominent = false;

    VelmButtonStyle() = default;
    explicit VelmButtonStyle(bool isProminent) : prominent(isProminent) {}

    // Disabled wins over pressed: a disabled button never shows the pressed opacity.
    VelmButtonAppearance appearance(bool enabled, bool pressed) const;
    QFont labelFont() const;  // system font, 12 px, medium
};

// The panel background: a cut-4 shape filled with `fill`, outlined with `edge` at opacity 0.6.
struct VelmPanelStyle {
    QColor fill = VelmTheme::paper();
    double cut = 4;
    QColor outline = VelmTheme::edge();
    double outlineOpacity = 0.6;
    double outlineWidth = 1;

    VelmPanelStyle() = default;
    explicit VelmPanelStyle(QColor fillColour) : fill(std::move(fillColour)) {}
};

// Painting helpers (QPainter only, no widgets). The outline is drawn inside `rect` so that a
// widget's own bounds never clip half of it.
void paintPixelFrame(QPainter& painter, const QRectF& rect, double cut, const QColor& fill, const QColor& outline,
                     double outlineWidth, double outlineOpacity = 1);
void paintVelmPanel(QPainter& painter, const QRectF& rect, const VelmPanelStyle& style = VelmPanelStyle());
// Frame and label of a button; `text` is drawn as plain text with '&' marking a mnemonic.
void paintVelmButton(QPainter& painter, const QRectF& rect, const VelmButtonStyle& style, bool enabled, bool pressed,
                     const QString& text);

}  // namespace pellwick

// Small painted pieces shared by the companion pages: a clickable pixel-framed tile that
// reports the pointer entering and leaving it, the experience bar, status glyphs, a capsule
// badge, a colour swatch, thin dividers and plain-text labels in a fixed font.
#pragma once

#include "core/velm_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QWidget>

class QBoxLayout;
class QScrollArea;

namespace pellwick {

// The system font at a pixel size and weight.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// A plain-text label in `font`, coloured `color` when it is valid.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color = QColor(), QWidget* parent = nullptr);
// A page's vertical scroll area over the window's own background, holding `content`.
QScrollArea* pageScrollArea(QWidget* content, const QString& objectName);
// Gives a word-wrapped label of fixed width the height its text needs, so a layout that asks
// only for size hints never cuts its second line.
void fitWrappedHeight(QLabel* label);
// A one-pixel line in VelmTheme::line, horizontal.
QWidget* dividerLine(QWidget* parent = nullptr);

// A button drawn as a pixel frame around whatever its layout holds. Its fill and outline are
// set by the page; `hoverChanged` follows the pointer entering and leaving, enabled or not.
class PixelTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit PixelTile(QWidget* parent = nullptr);

    void setFrame(double cut, const QColor& fill, const QColor& outline, double outlineWidth, double outlineOpacity = 1);
    // No frame at all (a plain row).
    void setFrameless();
    double outlineWidth() const { return outlineWidth_; }
    const QColor& fill() const { return fill_; }
    const QColor& outline() const { return outline_; }
    double outlineOpacity() const { return outlineOpacity_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void hoverChanged(bool inside);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    bool framed_ = true;
    double cut_ = 4;
    QColor fill_ = Qt::transparent;
    QColor outline_;
    double outlineWidth_ = 1;
    double outlineOpacity_ = 1;
};

// The experience bar: paper, the accent part for the fraction, an edge outline; 10 high.
class XpBar : public QWidget {
    Q_OBJECT
public:
    explicit XpBar(QWidget* parent = nullptr);
    void setFraction(double fraction);
    double fraction() const { return fraction_; }
    // The share of the bar drawn: the fraction held within 0 ... 1; 0 for NaN.
    static double shownFraction(double fraction);

    QSize sizeHint() const override { return QSize(60, 10); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
};

// A small pixel glyph: a ticked or empty box, a seal with a tick, a lock, a gift.
class GlyphView : public QWidget {
    Q_OBJECT
public:
    enum class Glyph { checkedBox, emptyBox, seal, lock, gift };

    GlyphView(Glyph glyph, const QColor& color, int side, QWidget* parent = nullptr);
    void setGlyph(Glyph glyph, const QColor& color);
    Glyph glyph() const { return glyph_; }
    const QColor& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    QColor color_;
};

// White text on a filled capsule.
class CapsuleBadge : public QWidget {
    Q_OBJECT
public:
    CapsuleBadge(const QString& text, const QFont& font, const QColor& fill, int horizontalPadding,
                 int verticalPadding, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // Invisible but keeping its place (and hidden from screen readers).
    void setShown(bool shown);
    bool isShown() const { return shown_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor fill_;
    int hPad_;
    int vPad_;
    bool shown_ = true;
};

// A colour sample: a filled circle with a thin edge.
class SwatchView : public QWidget {
    Q_OBJECT
public:
    SwatchView(const QColor& color, int side, QWidget* parent = nullptr);
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }
    const QColor& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    double opacity_ = 1;
};

}  // namespace pellwick

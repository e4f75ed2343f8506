// The small painted pieces the companion pages share (tiles, bars, badges, swatches, labels).
#include "settings_window/companion_page_parts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace pellwick {

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    return label;
}

QScrollArea* pageScrollArea(QWidget* content, const QString& objectName)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    // The house style sheet leaves scroll areas marked clear without a background of their own.
    scroll->setProperty("velmClear", true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(content);
    // setWidget turns background filling back on for both, which paints the default grey.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

void fitWrappedHeight(QLabel* label)
{
    const int height = label->heightForWidth(label->maximumWidth() < QWIDGETSIZE_MAX ? label->maximumWidth() : label->width());
    if (height > 0 && label->height() != height)
        label->setFixedHeight(height);
}

QWidget* dividerLine(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, VelmTheme::line());
    line->setPalette(palette);
    line->setAccessibleName(QString());
    return line;
}

// ---- PixelTile ----

PixelTile::PixelTile(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    outline_ = VelmTheme::edge();
}

void PixelTile::setFrame(double cut, const QColor& fill, const QColor& outline, double outlineWidth,
                         double outlineOpacity)
{
    framed_ = true;
    cut_ = cut;
    fill_ = fill;
    outline_ = outline;
    outlineWidth_ = outlineWidth;
    outlineOpacity_ = outlineOpacity;
    update();
}

void PixelTile::setFrameless()
{
    framed_ = false;
    update();
}

QSize PixelTile::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize(20, 20);
}

QSize PixelTile::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(0, 0);
}

bool PixelTile::event(QEvent* event)
{
    // Before the button's own handling: a disabled (locked) tile still reports the pointer,
    // so a locked colour can be tried on.
    if (event->type() == QEvent::Enter)
        emit hoverChanged(true);
    else if (event->type() == QEvent::Leave)
        emit hoverChanged(false);
    return QAbstractButton::event(event);
}

void PixelTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (framed_)
        paintPixelFrame(painter, QRectF(rect()), cut_, fill_, outline_, outlineWidth_, outlineOpacity_);
}

// ---- XpBar ----

XpBar::XpBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(10);
    setMinimumWidth(20);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double XpBar::shownFraction(double fraction)
{
    if (!std::isfinite(fraction))
        return std::isinf(fraction) && fraction > 0 ? 1.0 : 0.0;
    return std::clamp(fraction, 0.0, 1.0);
}

void XpBar::setFraction(double fraction)
{
    if (fraction_ == fraction)
        return;
    fraction_ = fraction;
    update();
}

void XpBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF all(rect());
    painter.fillRect(all, VelmTheme::paper());
    painter.fillRect(QRectF(all.left(), all.top(), all.width() * shownFraction(fraction_), all.height()),
                     VelmTheme::accent());
    painter.setPen(QPen(VelmTheme::edge(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
}

// ---- GlyphView ----

GlyphView::GlyphView(Glyph glyph, const QColor& color, int side, QWidget* parent)
    : QWidget(parent), glyph_(glyph), color_(color)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphView::setGlyph(Glyph glyph, const QColor& color)
{
    if (glyph_ == glyph && color_ == color)
        return;
    glyph_ = glyph;
    color_ = color;
    update();
}

void GlyphView::paintEvent(QPaintEvent*)
{
    // Drawn on a 12 × 12 grid of whole cells so every glyph stays pixel-sharp.
    QPainter painter(this);
    const int cell = std::max(1, std::min(width(), height()) / 12);
    const int ox = (width() - cell * 12) / 2;
    const int oy = (height() - cell * 12) / 2;
    auto fill = [&](int x, int y, int w, int h) { painter.fillRect(ox + x * cell, oy + y * cell, w * cell, h * cell, color_); };
    auto tick = [&](bool light) {
        const QColor ink = light ? QColor(Qt::white) : color_;
        auto dot = [&](int x, int y) { painter.fillRect(ox + x * cell, oy + y * cell, cell, cell, ink); };
        dot(3, 6); dot(4, 7); dot(5, 8); dot(6, 7); dot(7, 6); dot(8, 5); dot(9, 4);
        dot(3, 5); dot(4, 6); dot(5, 7); dot(6, 6); dot(7, 5); dot(8, 4); dot(9, 3);
    };
    switch (glyph_) {
    case Glyph::checkedBox:
        fill(1, 1, 10, 10);
        tick(true);
        break;
    case Glyph::emptyBox:
        fill(1, 1, 10, 1); fill(1, 10, 10, 1); fill(1, 1, 1, 10); fill(10, 1, 1, 10);
        break;
    case Glyph::seal:
        fill(3, 0, 6, 12); fill(0, 3, 12, 6); fill(1, 1, 10, 10);
        tick(true);
        break;
    case Glyph::lock:
        fill(3, 1, 6, 1); fill(3, 1, 1, 5); fill(8, 1, 1, 5);
        fill(2, 5, 8, 6);
        painter.fillRect(ox + 5 * cell, oy + 7 * cell, 2 * cell, 2 * cell, QColor(255, 255, 255, 200));
        break;
    case Glyph::gift:
        fill(1, 4, 10, 2); fill(2, 6, 8, 5);
        fill(3, 1, 2, 2); fill(7, 1, 2, 2); fill(5, 3, 2, 1);
        painter.fillRect(ox + 5 * cell, oy + 4 * cell, 2 * cell, 7 * cell, QColor(255, 255, 255, 190));
        break;
    }
}

// ---- CapsuleBadge ----

CapsuleBadge::CapsuleBadge(const QString& text, const QFont& font, const QColor& fill, int horizontalPadding,
                           int verticalPadding, QWidget* parent)
    : QWidget(parent), text_(text), fill_(fill), hPad_(horizontalPadding), vPad_(verticalPadding)
{
    setFont(font);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void CapsuleBadge::setText(const QString& text)
{
    if (text_ == text)
        return;
    text_ = text;
    if (shown_)
        setAccessibleName(text);
    updateGeometry();
    update();
}

void CapsuleBadge::setShown(bool shown)
{
    if (shown_ == shown)
        return;
    shown_ = shown;
    setAccessibleName(shown ? text_ : QString());
    update();
}

QSize CapsuleBadge::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text_) + 2 * hPad_, metrics.height() + 2 * vPad_);
}

void CapsuleBadge::paintEvent(QPaintEvent*)
{
    if (!shown_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.setPen(Qt::white);
    painter.drawText(r, Qt::AlignCenter, text_);
}

// ---- SwatchView ----

SwatchView::SwatchView(const QColor& color, int side, QWidget* parent) : QWidget(parent), color_(color)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SwatchView::setOpacity(double opacity)
{
    if (opacity_ == opacity)
        return;
    opacity_ = opacity;
    update();
}

void SwatchView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    painter.setBrush(color_);
    QColor edge = VelmTheme::edge();
    edge.setAlphaF(0.5);
    painter.setPen(QPen(edge, 1));
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace pellwick

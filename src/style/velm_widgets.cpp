// The house-style push button and panel background, for the control style, the CPU panel and
// the settings pages.
#include "style/velm_widgets.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace pellwick {

VelmButton::VelmButton(const QString& text, QWidget* parent) : VelmButton(text, VelmButtonStyle(), parent) {}

VelmButton::VelmButton(const QString& text, VelmButtonStyle style, QWidget* parent)
    : QPushButton(text, parent), style_(style)
{
    setFont(style_.labelFont());
}

void VelmButton::setButtonStyle(VelmButtonStyle style)
{
    style_ = style;
    updateGeometry();
    update();
}

QSize VelmButton::sizeHint() const
{
    const VelmButtonAppearance a = style_.appearance(true, false);
    const QFontMetrics metrics(style_.labelFont());
    const QSize textSize = metrics.size(Qt::TextShowMnemonic, text());
    const int w = textSize.width() + static_cast<int>(std::ceil(a.padding.left() + a.padding.right()));
    const int h = textSize.height() + static_cast<int>(std::ceil(a.padding.top() + a.padding.bottom()));
    return {w, h};
}

QSize VelmButton::minimumSizeHint() const
{
    return sizeHint();
}

void VelmButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintVelmButton(painter, QRectF(rect()), style_, isEnabled(), isDown(), text());
}

VelmPanel::VelmPanel(QWidget* parent) : QWidget(parent) {}

VelmPanel::VelmPanel(const QColor& fill, QWidget* parent) : QWidget(parent), style_(fill) {}

void VelmPanel::setFill(const QColor& fill)
{
    style_.fill = fill;
    update();
}

void VelmPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintVelmPanel(painter, QRectF(rect()), style_);
}

}  // namespace pellwick

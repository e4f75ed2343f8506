// The house look of Qt's standard controls: text styles, the palette, the one style sheet and the
// label marks it reads, for every window of the program.
#include "style/velm_control_style.h"

#include <QApplication>
#include <QEvent>
#include <QFocusFrame>
#include <QFontDatabase>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>

#include <algorithm>

namespace pellwick {

namespace {

QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

// How the ring sits: outside the control by the outset, above the widgets around it, parented
// to the nearest scroll area's viewport or the window, so it moves with the control and is
// clipped where the control scrolls out of view.
class FocusRingStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin)
            return VelmControlStyle::focusRingOutset;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override
    {
        if (hint == SH_FocusFrame_AboveWidget)
            return 1;
        if (hint == SH_FocusFrame_Mask)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

QStyle* focusRingStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new FocusRingStyle;
        style->setParent(qApp);
    }
    return style;
}

// The ring itself: a pixel frame in the accent colour, drawn only where it stands.
class FocusRing : public QFocusFrame {
public:
    explicit FocusRing(QWidget* parent) : QFocusFrame(parent)
    {
        setObjectName(QString::fromLatin1(VelmControlStyle::focusRingName));
        setStyle(focusRingStyle());
        setAttribute(Qt::WA_NoSystemBackground);
        setAutoFillBackground(false);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintPixelFrame(painter, QRectF(rect()), 3, Qt::transparent, VelmTheme::accent(),
                        VelmControlStyle::focusRingWidth);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool handled = QFocusFrame::eventFilter(watched, event);
        // Qt's frame hides itself when its control is out of view as the focus arrives, and
        // moves, but never shows again, as the page then scrolls the control into view.
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && widget() &&
            widget()->isVisible() && parentWidget()) {
            const bool inView = parentWidget()->rect().intersects(geometry());
            if (inView != isVisible())
                setVisible(inView);
        }
        return handled;
    }
};

// One window's ring: it follows the focus while the keyboard moves it there, and leaves with a
// click, as the focus then shows itself (a field's caret, a pressed control).
class FocusRingFollower : public QObject {
public:
    explicit FocusRingFollower(QWidget* window) : QObject(window), window_(window)
    {
        setObjectName(QStringLiteral("velm-focus-ring-follower"));
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    }

private:
    void follow(QWidget* now)
    {
        if (!window_)
            return;
        const bool here = now && now->window() == window_ && now != window_;
        // Qt marks a window once the keyboard has moved its focus and keeps the mark; a focus
        // that a press of the pointer brought takes it off again.
        if (here && QGuiApplication::mouseButtons() != Qt::NoButton)
            window_->setAttribute(Qt::WA_KeyboardFocusChange, false);
        const bool byKeyboard = window_->testAttribute(Qt::WA_KeyboardFocusChange);
        if (!here || !byKeyboard || !(now->focusPolicy() & Qt::TabFocus)) {
            if (ring_)
                ring_->setWidget(nullptr);
            return;
        }
        if (!ring_)
            ring_ = new FocusRing(window_);
        ring_->setWidget(now);
    }

    QPointer<QWidget> window_;
    QPointer<FocusRing> ring_;
};

}  // namespace

QFont VelmControlStyle::font(VelmTextStyle style)
{
    QFont f = QApplication::font();
    switch (style) {
    case VelmTextStyle::body:
        f.setPixelSize(13);
        break;
    case VelmTextStyle::headline:
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        break;
    case VelmTextStyle::callout:
        f.setPixelSize(12);
        break;
    case VelmTextStyle::caption:
        f.setPixelSize(11);
        break;
    case VelmTextStyle::caption2:
        f.setPixelSize(10);
        break;
    }
    return f;
}

QFont VelmControlStyle::monospaced(int pixelSize)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(std::max(1, pixelSize));
    return f;
}

QPalette VelmControlStyle::palette()
{
    QPalette p;
    const QColor white(Qt::white);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, VelmTheme::sky());
        p.setColor(group, QPalette::WindowText, disabled ? VelmTheme::muted() : VelmTheme::ink());
        p.setColor(group, QPalette::Base, white);
        p.setColor(group, QPalette::AlternateBase, VelmTheme::paper());
        p.setColor(group, QPalette::Text, disabled ? VelmTheme::muted() : VelmTheme::ink());
        p.setColor(group, QPalette::Button, VelmTheme::paper());
        p.setColor(group, QPalette::ButtonText, disabled ? VelmTheme::muted() : VelmTheme::ink());
        p.setColor(group, QPalette::Highlight, VelmTheme::accent());
        p.setColor(group, QPalette::HighlightedText, white);
        p.setColor(group, QPalette::ToolTipBase, VelmTheme::speech());
        p.setColor(group, QPalette::ToolTipText, VelmTheme::ink());
        p.setColor(group, QPalette::PlaceholderText, VelmTheme::muted());
        p.setColor(group, QPalette::Link, VelmTheme::accent());
        p.setColor(group, QPalette::Mid, VelmTheme::line());
        p.setColor(group, QPalette::Dark, VelmTheme::edge());
        p.setColor(group, QPalette::Light, white);
    }
    return p;
}

const QString& VelmControlStyle::styleSheet()
{
    static const QString sheet = [] {
        const QString ink = hex(VelmTheme::ink());
        const QString muted = hex(VelmTheme::muted());
        const QString accent = hex(VelmTheme::accent());
        const QString sky = hex(VelmTheme::sky());
        const QString paper = hex(VelmTheme::paper());
        const QString edge = hex(VelmTheme::edge());
        const QString line = hex(VelmTheme::line());
        const QString lavender = hex(VelmTheme::lavender());
        const QString speech = hex(VelmTheme::speech());
        QString s;
        s += QStringLiteral("QDialog, QMessageBox { background: %1; color: %2; }\n").arg(sky, ink);
        s += QStringLiteral("QDialog[velmPaper=\"true\"] { background: %1; }\n").arg(paper);
        // A label's colour is its palette's: the window's ink, or the colour a view gave it (an
        // accent line, a tier's title). A colour here would paint over every one of them.
        s += QStringLiteral("QLabel { background: transparent; }\n");
        s += QStringLiteral("QLabel[velmSecondary=\"true\"] { color: %1; }\n").arg(muted);
        s += QStringLiteral("QToolTip { color: %1; background: %2; border: 1px solid %3; padding: 3px; }\n")
                 .arg(ink, speech, edge);
        s += QStringLiteral(
                 "QComboBox { background: %1; color: %2; border: 1px solid %3; padding: 3px 6px 3px 8px;"
                 " min-height: 18px; }\n"
                 "QComboBox:hover { background: %4; }\n"
                 "QComboBox:disabled { color: %6; }\n"

                 "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
                 " selection-background-color: %5; selection-color: white; outline: none; }\n")
                 .arg(paper, ink, edge, lavender, accent, muted);
        s += QStringLiteral(
                 "QLineEdit { background: white; color: %1; border: 1px solid %2; padding: 3px 6px;"
                 " selection-background-color: %3; selection-color: white; }\n"
                 "QLineEdit:focus { border: 1px solid %3; }\n"
                 "QLineEdit[velmInvalid=\"true\"] { color: #d0312d; }\n")
                 .arg(ink, edge, accent);
        s += QStringLiteral(
                 "QSlider::groove:horizontal { height: 4px; background: %1; margin: 0 2px; }\n"
                 "QSlider::sub-page:horizontal { height: 4px; background: %2; margin: 0 2px; }\n"
                 "QSlider::handle:horizontal { width: 10px; margin: -6px 0; background: %3;"
                 " border: 1px solid %4; }\n")
                 .arg(line, accent, paper, edge);
        s += QStringLiteral(
                 "QScrollBar:vertical { width: 8px; background: transparent; margin: 2px; }\n"
                 "QScrollBar::handle:vertical { background: %1; min-height: 24px; }\n"
                 "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }\n"
                 "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }\n")
                 .arg(line);
        // The keyboard's focus shows as the ring around a button, never as a mark inside it.
        s += QStringLiteral(
                 ".QPushButton { background: %1; color: %2; border: 1px solid %3; padding: 4px 14px;"
                 " outline: none; }\n"
                 ".QPushButton:hover { background: %4; }\n"
                 ".QPushButton:default { background: %5; color: white; }\n"
                 ".QPushButton[velmBorderless=\"true\"] { background: transparent; border: none; color: %5;"
                 " padding: 2px 4px; }\n"
                 ".QPushButton[velmBorderless=\"true\"]:hover { text-decoration: underline; }\n")
                 .arg(paper, ink, edge, lavender, accent);
        s += QStringLiteral("QAbstractScrollArea[velmClear=\"true\"] { background: transparent; border: none; }\n");
        return s;
    }();
    return sheet;
}

void VelmControlStyle::apply(QWidget* window)
{
    if (!window)
        return;
    window->setPalette(palette());
    window->setFont(font(VelmTextStyle::body));
    window->setStyleSheet(styleSheet());
    if (!window->findChild<QObject*>(QStringLiteral("velm-focus-ring-follower"), Qt::FindDirectChildrenOnly))
        new FocusRingFollower(window);
}

QLabel* VelmControlStyle::label(const QString& text, VelmTextStyle style, bool secondary, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(font(style));
    if (secondary)
        l->setProperty("velmSecondary", true);
    return l;
}

void VelmControlStyle::repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void VelmControlStyle::setSecondary(QWidget* widget, bool secondary)
{
    if (!widget || widget->property("velmSecondary").toBool() == secondary)
        return;
    widget->setProperty("velmSecondary", secondary);
    repolish(widget);
}

void VelmControlStyle::addPickerEntry(QComboBox* picker, const QString& text, const QVariant& value)
{
    picker->addItem(text, value);
}

void VelmControlStyle::selectPickerValue(QComboBox* picker, const QVariant& value)
{
    int found = -1;
    for (int i = 0; i < picker->count(); ++i) {
        const QVariant entry = picker->itemData(i);
        if (!entry.isValid())
            continue;
        const bool same = (entry.typeId() == QMetaType::Double && value.typeId() == QMetaType::Double)
                              ? entry.toDouble() == value.toDouble()
                              : entry == value;
        if (same) {
            found = i;
            break;
        }
    }
    const QSignalBlocker block(picker);
    picker->setCurrentIndex(found);
}

}  // namespace pellwick

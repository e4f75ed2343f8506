// The house look of the standard controls: the style sheet and the painted controls, for every
// window of the program.
#include "style/velm_control_style.h"

#include "core/outside_text.h"
#include "style/velm_widgets.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace pellwick {

namespace {

QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

// 12 x 12 pixel pictures of the symbols; '#' is drawn.
using Glyph = std::array<const char*, 12>;

const std::map<QString, Glyph>& glyphs()
{
    static const std::map<QString, Glyph> table = {
        {QStringLiteral("general"),
         {"............", ".###........", "############", ".###........", "............", ".......###..",
          "############", ".......###..", "............", "....###.....", "############", "....###....."}},
        {QStringLiteral("companions"),
         {"############", "#..........#", "#...####...#", "#...####...#", "#...####...#", "#....##....#",
          "#..######..#", "#.########.#", "#.########.#", "#.########.#", "#..........#", "############"}},
        {QStringLiteral("growth"),
         {".....##.....", ".....##.....", "....####....", "############", ".##########.", "..########..",
          "...######...", "...######...", "..###..###..", "..##....##..", ".##......##.", "............"}},
        {QStringLiteral("dressup"),
         {"...##..##...", ".####..####.", "############", "############", "#.########.#", "..########..",
          "..########..", "..########..", "..########..", "..########..", "..########..", "............"}},
        {QStringLiteral("ignored"),
         {"##..........", ".##.........", "..######....", "..###...##..", ".#..##.#..#.", "#...####...#",
          "#...#####..#", ".#...##.###.", "..##....###.", "....####..##", "...........#", "............"}},
        {QStringLiteral("rules"),
         {"############", "#..........#", "#.....##...#", "#....##....#", "#...##.....#", "#..######..#",
          "#.....##...#", "#....##....#", ".#..##....#.", "..#......#..", "...#....#...", "....####...."}},
        {QStringLiteral("shield"),
         {"############", "#..........#", "#..........#", "#..........#", "#..........#", "#..........#",
          "#..........#", "#..........#", ".#........#.", "..#......#..", "...#....#...", "....####...."}},
        {QStringLiteral("trash"),
         {"....####....", "############", "............", ".##########.", ".#.#.##.#.#.", ".#.#.##.#.#.",
          ".#.#.##.#.#.", ".#.#.##.#.#.", ".#.#.##.#.#.", ".#.#.##.#.#.", ".##########.", "............"}},
        {QStringLiteral("check-seal"),
         {"....####....", "..########..", ".##########.", ".#######..#.", "#######..###", "##.###..####",
          "##..#..#####", "###...######", "####.#######", ".##########.", "..########..", "....####...."}},
        {QStringLiteral("exclamation"),
         {"....####....", "..########..", ".####..####.", ".####..####.", "#####..#####", "#####..#####",
          "#####..#####", "#####..#####", ".##########.", ".####..####.", "..########..", "....####...."}},
        {QStringLiteral("arrow-down-line"),
         {".....##.....", ".....##.....", ".....##.....", ".....##.....", "..#..##..#..", "..##.##.##..",
          "...######...", "....####....", ".....##.....", "............", "############", "############"}},
        {QStringLiteral("arrow-up-right"),
         {"....########", ".......#####", "......######", ".....###.###", "....###..###", "...###...###",
          "..###.....##", ".###........", "###.........", "##..........", "............", "............"}},
        {QStringLiteral("close"),
         {"##........##", "###......###", ".###....###.", "..###..###..", "...######...", "....####....",
          "....####....", "...######...", "..###..###..", ".###....###.", "###......###", "##........##"}},
    };
    return table;
}

// A thin line in VelmTheme::line between form rows.
class SeparatorLine : public QWidget {
public:
    explicit SeparatorLine(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), VelmTheme::line());
    }
};

// A small square button of the stepper, drawn as a pixel frame with a − or + made of pixels.
class StepperButton : public QAbstractButton {
public:
    StepperButton(int sign, QWidget* parent) : QAbstractButton(parent), sign_(sign)
    {
        setFocusPolicy(Qt::StrongFocus);
        setAutoRepeat(true);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {24, 20}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!isEnabled())
            p.setOpacity(0.4);
        const QColor fill = isDown() ? VelmTheme::lavender() : VelmTheme::paper();
        paintPixelFrame(p, QRectF(rect()), 2, fill, hasFocus() ? VelmTheme::accent() : VelmTheme::edge(), 1);
        const QPoint c = rect().center();
        p.fillRect(QRect(c.x() - 4, c.y() - 1, 9, 2), VelmTheme::ink());
        if (sign_ > 0)
            p.fillRect(QRect(c.x() - 1, c.y() - 4, 2, 9), VelmTheme::ink());
    }

private:
    int sign_;
};

// One segment of a segmented picker.
class SegmentButton : public QAbstractButton {
public:
    SegmentButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setText(text);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(VelmControlStyle::font(VelmTextStyle::callout));
    }
    QSize sizeHint() const override
    {
        const QSize t = QFontMetrics(font()).size(Qt::TextSingleLine, text());
        return {t.width() + 22, t.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!isEnabled())
            p.setOpacity(0.45);
        const bool on = isChecked();
        const QRectF r = QRectF(rect());
        p.fillRect(r, on ? VelmTheme::accent() : VelmTheme::paper());
        p.setPen(QPen(hasFocus() ? VelmTheme::accent() : VelmTheme::edge(), 1));
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        p.setPen(on ? QColor(Qt::white) : VelmTheme::ink());
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

}  // namespace

// ---- VelmControlStyle ----------------------------------------------------------------------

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
        s += QStringLiteral("QLabel { color: %1; background: transparent; }\n").arg(ink);
        s += QStringLiteral("QLabel[velmSecondary=\"true\"] { color: %1; }\n").arg(muted);
        s += QStringLiteral("QToolTip { color: %1; background: %2; border: 1px solid %3; padding: 3px; }\n")
                 .arg(ink, speech, edge);
        s += QStringLiteral(
                 "QComboBox { background: %1; color: %2; border: 1px solid %3; padding: 3px 6px 3px 8px;"
                 " min-height: 18px; }\n"
                 "QComboBox:hover { background: %4; }\n"
                 "QComboBox:focus { border: 1px solid %5; }\n"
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
                 " border: 1px solid %4; }\n"
                 "QSlider::handle:horizontal:focus { border: 1px solid %2; }\n")
                 .arg(line, accent, paper, edge);
        s += QStringLiteral(
                 "QScrollBar:vertical { width: 8px; background: transparent; margin: 2px; }\n"
                 "QScrollBar::handle:vertical { background: %1; min-height: 24px; }\n"
                 "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }\n"
                 "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }\n")
                 .arg(line);
        s += QStringLiteral(
                 ".QPushButton { background: %1; color: %2; border: 1px solid %3; padding: 4px 14px; }\n"
                 ".QPushButton:hover { background: %4; }\n"
                 ".QPushButton:default { background: %5; color: white; }\n"
                 ".QPushButton:focus { border: 1px solid %5; }\n"
                 ".QPushButton[velmBorderless=\"true\"] { background: transparent; border: none; color: %5;"
                 " padding: 2px 4px; }\n"
                 ".QPushButton[velmBorderless=\"true\"]:hover { text-decoration: underline; }\n"
                 ".QPushButton[velmBorderless=\"true\"]:focus { border: 1px dotted %5; }\n")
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

static void repolish(QWidget* widget)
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

QPixmap VelmControlStyle::symbol(const QString& name, const QColor& color, int pixelSize)
{
    const auto it = glyphs().find(name);
    if (it == glyphs().end() || pixelSize <= 0)
        return {};
    const int factor = std::max(1, pixelSize / 12);
    const int side = std::max(pixelSize, 12);
    const int offset = (side - 12 * factor) / 2;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    for (int y = 0; y < 12; ++y) {
        const char* row = it->second[static_cast<size_t>(y)];
        for (int x = 0; x < 12 && row[x]; ++x) {
            if (row[x] == '#')
                p.fillRect(offset + x * factor, offset + y * factor, factor, factor, color);
        }
    }
    return pixmap;
}

QIcon VelmControlStyle::symbolIcon(const QString& name, const QColor& color, int pixelSize)
{
    QIcon icon;
    icon.addPixmap(symbol(name, color, pixelSize), QIcon::Normal);
    QColor faded = color;
    faded.setAlphaF(0.4f);
    icon.addPixmap(symbol(name, faded, pixelSize), QIcon::Disabled);
    return icon;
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

// ---- VelmSwitch ----------------------------------------------------------------------------

VelmSwitch::VelmSwitch(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    VelmSwitch::setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
}

void VelmSwitch::setText(const QString& title)
{
    QAbstractButton::setText(title);
    setShortcut(QKeySequence());
}

void VelmSwitch::setTitleFont(const QFont& font)
{
    setFont(font);
    updateGeometry();
}

void VelmSwitch::setTitleWraps(bool wraps)
{
    wraps_ = wraps;
    // A fixed height would hold the switch at one line whatever its title needs.
    QSizePolicy policy(QSizePolicy::Expanding, wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

namespace {

// The title's room beside the pill: the pill at the trailing edge, 12 points between them.
int titleWidth(int switchWidth)
{
    return std::max(switchWidth - VelmSwitch::trackWidth - 1 - 12, 1);
}

// Lays the title out in lines of at most `width`, breaking between words where it can and
// inside a word only where the word alone is wider than a line. Returns the number of lines.
int layOutTitle(QTextLayout& layout, int width, int lineHeight)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, lines * lineHeight));
        ++lines;
    }
    layout.endLayout();
    return std::max(lines, 1);
}

}  // namespace

int VelmSwitch::wrappedHeight(const QString& title, const QFont& font, int width)
{
    if (title.isEmpty())
        return trackHeight + 6;
    const QFontMetrics metrics(font);
    const int room = titleWidth(width);
    int lines = 1;
    if (metrics.horizontalAdvance(title) > room) {
        QTextLayout layout(title, font);
        lines = layOutTitle(layout, room, metrics.height());
    }
    return std::max(lines * metrics.height(), trackHeight) + 6;
}

bool VelmSwitch::hasHeightForWidth() const
{
    return wraps_;
}

int VelmSwitch::heightForWidth(int width) const
{
    return wraps_ ? wrappedHeight(text(), font(), width) : sizeHint().height();
}

QSize VelmSwitch::sizeHint() const
{
    const QSize t = text().isEmpty() ? QSize(0, 0) : QFontMetrics(font()).size(Qt::TextSingleLine, text());
    return {t.width() + (t.width() > 0 ? 16 : 0) + trackWidth + 2, std::max(t.height(), trackHeight) + 6};
}

QSize VelmSwitch::minimumSizeHint() const
{
    return {trackWidth + 2, trackHeight + 6};
}

bool VelmSwitch::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void VelmSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF track(width() - trackWidth - 1, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const bool on = isChecked();
    paintPixelFrame(p, track, 3, on ? VelmTheme::accent() : VelmTheme::line(),
                    hasFocus() ? VelmTheme::accent() : VelmTheme::edge(), 1);
    const double knob = trackHeight - 6;
    const QRectF knobRect(on ? track.right() - 3 - knob : track.left() + 3, track.top() + 3, knob, knob);
    paintPixelFrame(p, knobRect, 2, VelmTheme::paper(), on ? VelmTheme::accent() : VelmTheme::edge(), 1);
    if (!text().isEmpty()) {
        p.setPen(VelmTheme::ink());
        p.setFont(font());
        const QRect textRect(0, 0, titleWidth(width()), height());
        const QFontMetrics metrics(font());
        if (wraps_) {
            QTextLayout layout(text(), font());
            const int lines = layOutTitle(layout, textRect.width(), metrics.height());
            layout.draw(&p, QPointF(0, (height() - lines * metrics.height()) / 2));
        } else {
            const QString shown = metrics.elidedText(text(), Qt::ElideRight, textRect.width());
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
    }
}

// ---- VelmStepper ---------------------------------------------------------------------------

VelmStepper::VelmStepper(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    minus_ = new StepperButton(-1, this);
    plus_ = new StepperButton(+1, this);
    layout->addWidget(label_);
    layout->addStretch(1);
    layout->addWidget(minus_);
    layout->addWidget(plus_);
    layout->setSpacing(2);
    connect(minus_, &QAbstractButton::clicked, this, [this] { press(-1); });
    connect(plus_, &QAbstractButton::clicked, this, [this] { press(+1); });
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        minus_->setObjectName(name + QStringLiteral("-decrement"));
        plus_->setObjectName(name + QStringLiteral("-increment"));
    });
    refreshButtons();
}

double VelmStepper::stepped(double value, int direction, double minimum, double maximum, double step)
{
    if (!std::isfinite(value))
        return direction < 0 ? minimum : maximum;
    const double next = value + (direction < 0 ? -step : step);
    return std::clamp(next, minimum, maximum);
}

void VelmStepper::setRange(double minimum, double maximum, double step)
{
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    step_ = step > 0 ? step : 1;
    refreshButtons();
}

void VelmStepper::setValue(double value)
{
    value_ = value;
    refreshButtons();
}

void VelmStepper::setText(const QString& text)
{
    label_->setText(text);
    minus_->setAccessibleName(text + QStringLiteral(" −"));
    plus_->setAccessibleName(text + QStringLiteral(" +"));
}

QString VelmStepper::text() const
{
    return label_->text();
}

void VelmStepper::setTextFont(const QFont& font)
{
    label_->setFont(font);
}

void VelmStepper::press(int direction)
{
    const double next = stepped(value_, direction, minimum_, maximum_, step_);
    if (next == value_)
        return;
    value_ = next;
    refreshButtons();
    emit valueStepped(value_);
}

void VelmStepper::refreshButtons()
{
    minus_->setEnabled(stepped(value_, -1, minimum_, maximum_, step_) != value_);
    plus_->setEnabled(stepped(value_, +1, minimum_, maximum_, step_) != value_);
}



// ---- VelmSegmentedPicker -------------------------------------------------------------------

VelmSegmentedPicker::VelmSegmentedPicker(QWidget* parent) : QWidget(parent)
{
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        for (int i = 0; i < count(); ++i)
            segments_[static_cast<size_t>(i)]->setObjectName(name + QLatin1Char('-') + QString::number(i));
    });
}

int VelmSegmentedPicker::addSegment(const QString& text, const QVariant& value)
{
    const int index = count();
    auto* button = new SegmentButton(text, this);
    button->setAccessibleName(text);
    if (!objectName().isEmpty())
        button->setObjectName(objectName() + QLatin1Char('-') + QString::number(index));
    layout_->addWidget(button);
    segments_.push_back(button);
    values_.push_back(value);
    connect(button, &QAbstractButton::clicked, this, [this, index] {
        setCurrentIndex(index);
        emit activated(index);
    });
    if (current_ < 0)
        setCurrentIndex(0);
    return index;
}

QVariant VelmSegmentedPicker::currentValue() const
{
    return current_ >= 0 ? values_[static_cast<size_t>(current_)] : QVariant();
}

void VelmSegmentedPicker::setCurrentIndex(int index)
{
    current_ = (index >= 0 && index < count()) ? index : -1;
    for (int i = 0; i < count(); ++i)
        segments_[static_cast<size_t>(i)]->setChecked(i == current_);
}

QAbstractButton* VelmSegmentedPicker::segment(int index) const
{
    return (index >= 0 && index < count()) ? segments_[static_cast<size_t>(index)] : nullptr;
}



// ---- VelmElidedLabel -----------------------------------------------------------------------

VelmElidedLabel::VelmElidedLabel(const QString& text, QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setText(text);
}

void VelmElidedLabel::setText(const QString& text)
{
    text_ = text;
    setToolTip(OutsideText::toolTip(text));
    setAccessibleName(text);
    updateGeometry();
    update();
}

QString VelmElidedLabel::shownText() const
{
    QString single = text_;
    single.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QFontMetrics(font()).elidedText(single, Qt::ElideMiddle, width());
}

void VelmElidedLabel::setSecondary(bool secondary)
{
    secondary_ = secondary;
    update();
}

QSize VelmElidedLabel::sizeHint() const
{
    const QFontMetrics m(font());
    return {std::min(m.horizontalAdvance(text_), 400), m.height()};
}

QSize VelmElidedLabel::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).height()};
}

void VelmElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(secondary_ ? VelmTheme::muted() : VelmTheme::ink());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

// ---- VelmFormSection -----------------------------------------------------------------------

VelmFormSection::VelmFormSection(const QString& header, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!header.isEmpty()) {
        header_ = VelmControlStyle::label(header, VelmTextStyle::caption, true, this);
        QFont f = header_->font();
        f.setWeight(QFont::DemiBold);
        header_->setFont(f);
        header_->setContentsMargins(4, 0, 0, 0);
        layout->addWidget(header_);
    }
    body_ = new VelmPanel(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(1, 2, 1, 2);
    bodyLayout_->setSpacing(0);
    layout->addWidget(body_);
}

QWidget* VelmFormSection::newRow()
{
    if (rows_++ > 0) {
        auto* sep = new SeparatorLine(body_);
        sep->setContentsMargins(12, 0, 0, 0);
        auto* holder = new QWidget(body_);
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(12, 0, 12, 0);
        h->addWidget(sep);
        bodyLayout_->addWidget(holder);
    }
    auto* row = new QWidget(body_);
    bodyLayout_->addWidget(row);
    return row;
}

QWidget* VelmFormSection::addRow(QWidget* content)
{
    QWidget* row = newRow();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 7, 12, 7);
    content->setParent(row);
    h->addWidget(content);
    return row;
}

QWidget* VelmFormSection::addRow(const QString& label, QWidget* content)
{
    QWidget* row = newRow();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 7, 12, 7);
    QLabel* l = VelmControlStyle::label(label, VelmTextStyle::body, false, row);
    h->addWidget(l);
    h->addStretch(1);
    content->setParent(row);
    h->addWidget(content);
    if (content->accessibleName().isEmpty())
        content->setAccessibleName(label);
    l->setBuddy(content);
    return row;
}

// ---- VelmFormPage / VelmScrollList ---------------------------------------------------------

static void makeClear(QScrollArea* area, QWidget* content)
{
    area->setProperty("velmClear", true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    area->setWidget(content);
    content->setAttribute(Qt::WA_TranslucentBackground, false);
    content->setStyleSheet(QStringLiteral("background: transparent;"));
}

QScrollArea* VelmControlStyle::scrolling(QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    makeClear(area, content);
    return area;
}

VelmFormPage::VelmFormPage(QWidget* parent) : QScrollArea(parent)
{
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("form-content"));
    layout_ = new QVBoxLayout(content_);
    layout_->setContentsMargins(22, 16, 22, 22);
    layout_->setSpacing(18);
    layout_->addStretch(1);
    makeClear(this, content_);
}

VelmFormSection* VelmFormPage::addSection(const QString& header)
{
    auto* section = new VelmFormSection(header, content_);
    layout_->insertWidget(layout_->count() - 1, section);
    return section;
}

QLabel* VelmFormPage::addFootnote(const QString& text)
{
    QLabel* l = VelmControlStyle::label(text, VelmTextStyle::caption, true, content_);
    l->setWordWrap(true);
    l->setContentsMargins(4, 0, 4, 0);
    layout_->insertWidget(layout_->count() - 1, l);
    return l;
}

VelmScrollList::VelmScrollList(QWidget* parent) : QScrollArea(parent)
{
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    rows_ = new QVBoxLayout;
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(8);
    outer->addLayout(rows_);
    outer->addStretch(1);
    makeClear(this, content);
}

// ---- VelmSheet / VelmAlert -----------------------------------------------------------------

VelmSheet::VelmSheet(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    setWindowModality(Qt::WindowModal);
    VelmControlStyle::apply(this);
}

void VelmSheet::setPaperBackground()
{
    setProperty("velmPaper", true);
    repolish(this);
}

VelmAlert::VelmAlert(const QString& title, const QString& text, QWidget* parent) : QMessageBox(parent)
{
    setTextFormat(Qt::PlainText);
    setWindowTitle(title);
    setText(title);
    setInformativeText(text);
    // The informative line guesses its format from the text; it may carry outside text.
    if (auto* informative = findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    VelmControlStyle::apply(this);
}

}  // namespace pellwick

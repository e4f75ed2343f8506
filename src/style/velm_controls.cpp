// The painted controls of the house look: switch, stepper, segmented picker, elided line, form
// sections and pages, scroll lists, sheet and alert.
#include "style/velm_controls.h"

#include "core/outside_text.h"
#include "style/velm_control_style.h"
#include "style/velm_widgets.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellwick {

namespace {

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
        paintPixelFrame(p, QRectF(rect()), 2, fill, VelmTheme::edge(), 1);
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
        p.setPen(QPen(VelmTheme::edge(), 1));
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        p.setPen(on ? QColor(Qt::white) : VelmTheme::ink());
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

}  // namespace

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
    paintPixelFrame(p, track, 3, on ? VelmTheme::accent() : VelmTheme::line(), VelmTheme::edge(), 1);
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
    VelmControlStyle::repolish(this);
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

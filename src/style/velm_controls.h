// The house's painted controls, where Qt has no match or its own would not look the part: the
// switch, the stepper, the segmented picker, the elided line, the grouped form section and page,
// the clear scroll list and scroll area, the sheet and the alert. The settings window, its pages
// and the welcome window build their forms from these; every text set on them is plain text.
#pragma once

#include "core/velm_theme.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QVariant>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace pellwick {

namespace VelmControlStyle {

// A frameless, see-through scroll area around `content` (vertical scrolling only): a window
// whose design size does not fit the screen scrolls its content in one.
QScrollArea* scrolling(QWidget* content, QWidget* parent = nullptr);

}  // namespace VelmControlStyle


// An on/off switch drawn as a pill with a knob, its title on the leading side and the pill at
// the trailing edge, so a form row reads "title .......... (o )". Checkable; `toggled`
// follows a click, Space, or setChecked.
class VelmSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit VelmSwitch(const QString& title = QString(), QWidget* parent = nullptr);

    void setTitleFont(const QFont& font);
    // The title is drawn as written: an '&' in it (a rule's title is an executable's name)
    // gives the switch no keyboard shortcut, as QAbstractButton::setText would.
    void setText(const QString& title);
    // A title too long for one line wraps onto further lines (between words where it can)
    // instead of being cut short; the switch grows as tall as its title.
    void setTitleWraps(bool wraps);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // The height of a wrapping switch of `width` with this title and font, without making one.
    static int wrappedHeight(const QString& title, const QFont& font, int width);

    static constexpr int trackWidth = 34;
    static constexpr int trackHeight = 18;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool wraps_ = false;
};

// A label followed by a pair of − / + buttons. A press moves the value one step and clamps it
// into the range; a button whose press could not move the value is disabled. The value is not
// rounded to the step. `valueStepped` is emitted only for presses, never for setValue.
// The buttons are named after the stepper: "<name>-decrement" and "<name>-increment".
class VelmStepper : public QWidget {
    Q_OBJECT
public:
    explicit VelmStepper(QWidget* parent = nullptr);

    void setRange(double minimum, double maximum, double step);
    void setValue(double value);
    double value() const { return value_; }
    void setText(const QString& text);
    QString text() const;
    void setTextFont(const QFont& font);

    QAbstractButton* decrementButton() const { return minus_; }
    QAbstractButton* incrementButton() const { return plus_; }

    // The value one press gives from `value` in direction `direction` (-1 or +1).
    static double stepped(double value, int direction, double minimum, double maximum, double step);

signals:
    void valueStepped(double value);

private:
    void press(int direction);
    void refreshButtons();

    QLabel* label_;
    QAbstractButton* minus_;
    QAbstractButton* plus_;
    double minimum_ = 0;
    double maximum_ = 100;
    double step_ = 1;
    double value_ = 0;
};

// A row of joined segments of which exactly one is chosen. Segment buttons are named
// "<name>-<index>".
class VelmSegmentedPicker : public QWidget {
    Q_OBJECT
public:
    explicit VelmSegmentedPicker(QWidget* parent = nullptr);

    int addSegment(const QString& text, const QVariant& value = QVariant());
    int count() const { return static_cast<int>(segments_.size()); }
    int currentIndex() const { return current_; }
    QVariant currentValue() const;
    void setCurrentIndex(int index);  // emits nothing
    QAbstractButton* segment(int index) const;

signals:
    void activated(int index);

private:
    QHBoxLayout* layout_;
    std::vector<QAbstractButton*> segments_;
    std::vector<QVariant> values_;
    int current_ = -1;
};

// One line of plain text shortened in the middle when it does not fit; its full text is its
// tool tip. It never asks for more width than it gets.
class VelmElidedLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit VelmElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    // What is drawn at the current width.
    QString shownText() const;
    void setSecondary(bool secondary);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool secondary_ = false;
};

// A grouped form section: an optional header above a pale rounded panel whose rows are
// separated by thin lines.
class VelmFormSection : public QWidget {
    Q_OBJECT
public:
    explicit VelmFormSection(const QString& header = QString(), QWidget* parent = nullptr);

    // A full-width row.
    QWidget* addRow(QWidget* content);
    // A labelled row: `label` on the leading side, `content` at the trailing edge.
    QWidget* addRow(const QString& label, QWidget* content);

    QLabel* header() const { return header_; }

private:
    QWidget* newRow();

    QLabel* header_ = nullptr;
    QWidget* body_;
    QVBoxLayout* bodyLayout_;
    int rows_ = 0;
};

// A vertically scrolling page of form sections over the window's background.
class VelmFormPage : public QScrollArea {
    Q_OBJECT
public:
    explicit VelmFormPage(QWidget* parent = nullptr);

    VelmFormSection* addSection(const QString& header = QString());
    // A free-standing caption under the last section.
    QLabel* addFootnote(const QString& text);
    QWidget* content() const { return content_; }

private:
    QWidget* content_;
    QVBoxLayout* layout_;
};

// A scroll area with no frame and a clear background, for lists on a page.
class VelmScrollList : public QScrollArea {
    Q_OBJECT
public:
    explicit VelmScrollList(QWidget* parent = nullptr);
    QVBoxLayout* rows() const { return rows_; }

private:
    QVBoxLayout* rows_;
};

// A sheet: a modal dialog over its parent window in the house look. Escape and the window's
// close button both reject it.
class VelmSheet : public QDialog {
    Q_OBJECT
public:
    explicit VelmSheet(QWidget* parent = nullptr);

    // The sheet on the paper colour instead of the window's sky.
    void setPaperBackground();
};

// An alert in the house look (a QMessageBox whose texts are plain text).
class VelmAlert : public QMessageBox {
    Q_OBJECT
public:
    VelmAlert(const QString& title, const QString& text, QWidget* parent = nullptr);
};

}  // namespace pellwick

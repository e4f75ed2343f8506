// The CPU panel's look in one place: its fonts, colours and the small painted controls
// (symbol buttons, dividers, the house-style alert) built over VelmTheme.
#pragma once

#include "core/velm_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QLabel;
class QMenu;

namespace pellwick {

namespace PanelStyle {
// The system font at `pixelSize` (the design's points at a device-pixel ratio of 1).
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospacedDigits(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont caption();   // 10 px
QFont callout();   // 12 px
QColor secondary();  // the dimmed text colour
// A label showing outside text as plain text in `font` and `color`.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
void setLabelColor(QLabel* label, const QColor& color);
// The house menu look (paper, edge, accent highlight) on a QMenu.
void styleMenu(QMenu* menu);
// A new menu in the house look: every menu of the program is made here.
QMenu* menu(QWidget* parent = nullptr);
}  // namespace PanelStyle

// A one-pixel horizontal line in VelmTheme::line(), inset on the leading side.
class PanelDivider : public QFrame {
    Q_OBJECT
public:
    explicit PanelDivider(int leadingInset = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int inset_;
};

// A borderless button showing one system symbol (or a short text), tinted by its state.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(QString symbol, int symbolSize, QSize frame, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    const QString& symbol() const { return symbol_; }
    void setColor(const QColor& color);

    QSize sizeHint() const override { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString symbol_;
    int symbolSize_;
    QSize frame_;
    QColor color_;
    bool hovered_ = false;
};

// A borderless text button (the footer's shortcuts).
class TextButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TextButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

// A modal alert of a window, in the house style: a title, a plain-text message and buttons.
// Escape, and closing it any other way, answers the cancel button when there is one.
class PanelAlert : public QDialog {
    Q_OBJECT
public:
    enum class Role { normal, destructive, cancel };
    struct Button {
        QString title;
        Role role = Role::normal;
        QString objectName;
        std::function<void()> action;
    };

    PanelAlert(const QString& title, const QString& message, std::vector<Button> buttons, QWidget* parent);

    // Opens window-modal over the parent's window, centred on it, without blocking, with no
    // taskbar or pager entry of its own. Once it has been answered or dismissed, the parent's
    // window takes the keyboard back.
    void present();
    // Renders its texts anew (a change of the interface language while it is open); the
    // buttons' titles in their order.
    void setTexts(const QString& title, const QString& message, const QStringList& buttonTitles);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void answer(int index);

    std::vector<Button> buttons_;
    QLabel* heading_ = nullptr;
    QLabel* body_ = nullptr;
    std::vector<QAbstractButton*> buttonWidgets_;
    bool answered_ = false;
};

}  // namespace pellwick

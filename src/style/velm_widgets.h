// Widgets drawn in the house style: a push button with the pixel frame and a panel background.
#pragma once

#include "core/velm_theme.h"

#include <QPushButton>
#include <QWidget>

namespace pellwick {

// A push button drawn with VelmButtonStyle. Its title follows QPushButton's rules: a single '&'
// marks a mnemonic, so text from outside the program must have its '&' doubled.
class VelmButton : public QPushButton {
    Q_OBJECT
public:
    explicit VelmButton(const QString& text = QString(), QWidget* parent = nullptr);
    VelmButton(const QString& text, VelmButtonStyle style, QWidget* parent = nullptr);

    void setButtonStyle(VelmButtonStyle style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VelmButtonStyle style_;
};

// A plain container whose background is the pixel panel.
class VelmPanel : public QWidget {
    Q_OBJECT
public:
    explicit VelmPanel(QWidget* parent = nullptr);
    explicit VelmPanel(const QColor& fill, QWidget* parent = nullptr);

    void setFill(const QColor& fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VelmPanelStyle style_;
};

}  // namespace pellwick

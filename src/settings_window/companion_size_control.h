// The desktop companion's size: a slider from 70 % to 200 % in steps of 5 %, the percentage
// shown, and a button back to 100 %. Every step goes straight into the settings store.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

namespace pellwick {

class AppSettings;

class CharacterSizeControl : public QWidget {
    Q_OBJECT
public:
    explicit CharacterSizeControl(AppSettings& settings, QWidget* parent = nullptr);

    // The whole percentage shown for a stored scale (clamped first, halves away from zero).
    static int percent(double scale);
    // The slider's position for a scale: twentieths of the clamped scale, 14 ... 40.
    static int sliderPosition(double scale);

    QSlider* slider() const { return slider_; }
    QLabel* percentLabel() const { return percent_; }
    QPushButton* resetButton() const { return reset_; }

private:
    void refresh();
    void retranslate();

    AppSettings& settings_;
    QLabel* title_;
    QLabel* percent_;
    QPushButton* reset_;
    QSlider* slider_;
    QLabel* note_;
};

}  // namespace pellwick

// The house look of Qt's standard controls, in one place: the text styles, the light palette and
// the one style sheet over the VelmTheme palette (pop-up pickers, text fields, sliders, scroll bars,
// tool tips, message boxes, push buttons), plain-text labels and the marks the sheet reads on them
// (dimmed, error), the keyboard's focus ring, and the pop-up picker's entries by value.
//
// A window calls VelmControlStyle::apply() once on its top-level widget; its pages and panels
// never restyle controls one by one. The painted controls are in velm_controls.h, the pixel
// symbols in velm_symbols.h.
#pragma once

#include "core/velm_theme.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace pellwick {

// The text styles a view asks for by name; sizes in logical pixels.
enum class VelmTextStyle { body, headline, callout, caption, caption2 };

namespace VelmControlStyle {

QFont font(VelmTextStyle style);
// A monospaced font whose digits line up, at `pixelSize`.
QFont monospaced(int pixelSize);

// The light palette every window uses, whatever the desktop's colour scheme.
QPalette palette();
// The one style sheet for Qt's standard controls.
const QString& styleSheet();
// Palette, style sheet and body font on a top-level widget (a window, a dialog), and the
// focus ring: wherever the keyboard moves the focus in that window, a ring in the accent
// colour stands around the focused control, just clear of it (not after a click).
void apply(QWidget* window);
// The ring's object name, its distance outside the control and its width, in pixels.
inline constexpr const char* focusRingName = "velm-focus-ring";
inline constexpr int focusRingOutset = 3;
inline constexpr int focusRingWidth = 2;

// A label of plain text in a text style; `secondary` dims it to VelmTheme::muted.
QLabel* label(const QString& text, VelmTextStyle style = VelmTextStyle::body, bool secondary = false,
              QWidget* parent = nullptr);
// Marks a label (or any widget with text) as dimmed after the fact.
void setSecondary(QWidget* widget, bool secondary);
// Has the style sheet read a widget again after a property its selectors test has changed.
void repolish(QWidget* widget);

// Adds an entry to a pop-up picker, standing for `value`.
void addPickerEntry(QComboBox* picker, const QString& text, const QVariant& value);
// Selects the entry whose value equals `value` (doubles compare as numbers); none selected
// when no entry has it. Emits no signal.
void selectPickerValue(QComboBox* picker, const QVariant& value);

}  // namespace VelmControlStyle

}  // namespace pellwick

// The "as seen" sheet: every companion and mood the way a user meets them, drawn from the
// written files with the program's own cuts and scalings: the tray icon at 18, 22 and 24 px on
// a light and a dark panel, and the floating companion at its 148 px height on a light and a
// dark desktop.
#pragma once

#include <QImage>
#include <QString>

namespace artgen {

// Reads the pictures from `resources` (the folder the generator just wrote).
QImage asSeenSheet(const QString& resources);

// The tray picture of a companion ("blonde", "midnight", "lavender", "chestnut", "rose") and a
// mood (0..3) before it is scaled to the panel: the menu sheet's column, or for the premium
// companions the 85 × 85 head square of the composed picture. Empty when a file is missing.
QImage trayPicture(const QString& resources, const QString& companion, int mood);

// The composed 256 × 512 picture of a companion and mood, as the artwork store makes it.
QImage composedPicture(const QString& resources, const QString& companion, int mood);

}  // namespace artgen

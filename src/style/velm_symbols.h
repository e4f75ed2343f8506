// The program's pixel-drawn symbols: 12 x 12 pictures (the settings pages' sidebar glyphs, the
// trash can, the seals, the arrows) scaled by whole numbers, for the settings window's sidebar and
// pages and the welcome window.
#pragma once

#include "core/velm_theme.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace pellwick {

namespace VelmControlStyle {

// A pixel-drawn symbol by name, in `color`, `pixelSize` square. Known names: "general",
// "companions", "growth", "dressup", "ignored", "rules" (the settings pages), "trash",
// "check-seal", "exclamation", "arrow-down-line", "arrow-up-right", "shield", "close".
// An unknown name gives an empty pixmap.
QPixmap symbol(const QString& name, const QColor& color, int pixelSize);
QIcon symbolIcon(const QString& name, const QColor& color = VelmTheme::ink(), int pixelSize = 16);

}  // namespace VelmControlStyle

}  // namespace pellwick

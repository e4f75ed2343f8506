// The tray item's picture: what the label shows (companion picture, percentage, both, or the
// CPU symbol when the user switched both off), the companion's small picture for the current
// stage, and the square icon composed from them at every tray size. A tray shows one square
// icon and no title, so the percentage is drawn into the icon in a small pixel font.
#pragma once

#include "core/muse_character.h"
#include "core/thermal_mood.h"

#include <QIcon>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

#include <vector>

namespace pellwick {

class CharacterArtworkStore;
class ResourceBundle;
class SystemSymbols;

enum class MenuBarContent { pictureAndPercentage, picture, percentage, cpuSymbol };

namespace MenuBarStatus {
// The total as a whole number and "%": rounded half away from zero, written without grouping.
// A value that is not a number counts as 0; a huge one is held at a million.
QString percentage(double totalCPU);
MenuBarContent content(bool showCharacter, bool showPercentage);
}  // namespace MenuBarStatus

namespace MenuBarArtwork {

// The picture of the label; `kind` says what stands in when there is none.
struct Picture {
    enum class Kind { picture, empty, cpuSymbol };
    Kind kind = Kind::cpuSymbol;
    QImage image;  // only for Kind::picture
};

// Column `mood` of a menu sheet of four equal columns: the width divided by 4 in whole pixels
// (the remainder never shows), the full height. Null when the sheet is narrower than 4 pixels.
QImage menuSheetColumn(const QImage& sheet, ThermalMood mood);
// The 85-pixel head square of a composed picture for a head centre, in the picture's pixels.
QRect premiumHeadSquare(QPointF headCenter);

// The premium companions' heads drawn for the tray: a sheet of four mood columns like the free
// pair's menu sheets, "premium-<raw value>-menu-icons-v1".
QString premiumHeadsResource(MuseCharacter character);
// Premium companions: the column of their tray heads; without that sheet the head square of
// the artwork store's picture (empty when the crop misses it; the CPU symbol when the store has
// none). Others: their menu sheet's column (the CPU symbol when the sheet is missing or
// unreadable).
Picture image(MuseCharacter character, ThermalMood mood, CharacterArtworkStore& artwork,
              const ResourceBundle& resources);

}  // namespace MenuBarArtwork

// Draws the tray icon. Pictures are trimmed to what they show and scaled by whole numbers
// (down by whole divisors first, averaging, when they are larger than the icon); digits are a built-in
// pixel font, light with a dark one-pixel outline, so that they read on light and dark panels.
namespace TrayIconPainter {

const std::vector<int>& sizes();  // 16, 22, 24, 32, 48

// One square image of `size` pixels. `picture` is the label's picture (null: nothing drawn),
// `cpuSymbol` the symbol mask used for MenuBarContent::cpuSymbol and for a picture that fell
// back to the symbol.
QImage compose(MenuBarContent content, const MenuBarArtwork::Picture& picture, const QString& percentage,
               const SystemSymbols& symbols, int size);
// The icon of a label: each size is drawn when it is first asked for (`symbols` must outlive
// the icon); it offers sizes().
QIcon icon(MenuBarContent content, const MenuBarArtwork::Picture& picture, const QString& percentage,
           const SystemSymbols& symbols);

// `text` (digits and '%') in the pixel font at whole `scale`, light on a dark outline; the
// image is the text's width + 2 by its height + 2. `large` picks the 5 × 7 glyphs over 3 × 5.
QImage pixelText(const QString& text, int scale, bool large = false);
// The picture trimmed to its visible pixels (in whole squares of its art) and scaled by whole
// numbers to fit `size`: down by averaging whole squares, up by repeating pixels. With
// `cropToArt`, pixel art at most 4 art pixels larger than the icon is shown at one icon pixel
// per art pixel with its edges trimmed instead.
QImage fittedPicture(const QImage& picture, int size, bool cropToArt = false);

}  // namespace TrayIconPainter

}  // namespace pellwick

// Loads sprite sheets from the bundle, recoloured for the worn hair and shoes through the
// sheet's mask ("<sheet>-mask": red = hair weight, green = shoe weight, premultiplied by the
// mask's alpha). Every failure gives a null picture or the plain sheet, never an error.
#pragma once

#include "growth/dressup_look.h"

#include <QImage>
#include <QString>

namespace pellwick {

class ResourceBundle;

namespace DressupTint {

// The sheet recoloured for the look; the plain sheet when the look is the default, when the
// mask is missing, of another size or unreadable; a null picture when the sheet is missing.
QImage loadSheet(const QString& resource, const DressupLook& look);
QImage loadSheet(const QString& resource, const ResourceBundle& bundle, const DressupLook& look);

// The recoloured sheet (premultiplied RGBA8888); null when the sizes differ or a picture
// cannot be read.
QImage apply(const QImage& sheet, const QImage& mask, const DressupLook& look);

}  // namespace DressupTint

}  // namespace pellwick

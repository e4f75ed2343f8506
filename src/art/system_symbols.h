// The interface symbols by the names the views use ("cpu", "gearshape.fill", "xmark", ...):
// one table from a symbol name to the 16 × 16 pixel mask the art generator draws for it.
// Masks are tinted to the colour of their place and scaled by whole numbers only, so they
// stay crisp.
#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <optional>

namespace pellwick {

class ResourceBundle;

// The picture's shape (its alpha) filled with one colour: a symbol's tint, a figure's silhouette.
QImage alphaFilled(const QImage& picture, const QColor& colour);

class SystemSymbols {
public:
    static constexpr int side = 16;  // the masks' size in pixels

    // The symbols of the program's own resources.
    static SystemSymbols& shared();
    explicit SystemSymbols(const ResourceBundle& resources);

    // Every symbol name the table knows, in table order.
    static const QStringList& names();
    // The resource (file stem, without ".png") drawn for `name`; nothing for an unknown name.
    static std::optional<QString> resourceName(const QString& name);

    // The mask in its own colour; a null picture for an unknown name or a missing file.
    QImage mask(const QString& name) const;

    // The symbol tinted `color`, at the largest whole multiple of 16 that fits into `pixels`
    // device pixels (at least 1), centred on a transparent square of `pixels`. A symbol that
    // cannot be loaded gives a transparent square, so a missing picture never breaks a layout.
    QImage image(const QString& name, const QColor& color, int pixels) const;
    // The same as a pixmap of `logicalSize` for a screen of `devicePixelRatio`.
    QPixmap pixmap(const QString& name, const QColor& color, int logicalSize, qreal devicePixelRatio = 1) const;
    // An icon with the normal and disabled looks at the usual sizes.
    QIcon icon(const QString& name, const QColor& color, const QColor& disabledColor = QColor()) const;

private:
    const ResourceBundle& resources_;
    mutable QHash<QString, QImage> cache_;
};

}  // namespace pellwick

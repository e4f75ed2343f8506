// Shared helpers of the art suites: one application object, synthetic sheets written into a
// temporary resources folder, and pixel reads.
#pragma once

#include "platform/resource_bundle.h"
#include "support/test_application.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <array>
#include <memory>

namespace pellwick::testing {

// The art suites draw widgets: their one application object is a QApplication.
inline void ensureWidgetsApplication()
{
    ensureApplication(ApplicationKind::widgets);
}

using Rgba = std::array<int, 4>;

inline Rgba pixel(const QImage& image, int x, int y)
{
    const QImage c = image.format() == QImage::Format_RGBA8888_Premultiplied
                         ? image
                         : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const uchar* p = c.constScanLine(y) + static_cast<size_t>(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

inline QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    image.fill(color);
    return image;
}

// The smallest rectangle holding every pixel with alpha above 0; empty when none.
inline QRect opaqueBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pixel(image, x, y)[3] > 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// A resources folder the tests fill with pictures.
class TempBundle {
public:
    TempBundle() : bundle_(dir_.path()) {}
    const FolderResourceBundle& bundle() const { return bundle_; }
    QString folder() const { return dir_.path(); }
    bool write(const QString& name, const QImage& image) const
    {
        return image.save(dir_.filePath(name + QStringLiteral(".png")), "PNG");
    }
    bool remove(const QString& name) const { return QDir(dir_.path()).remove(name + QStringLiteral(".png")); }

private:
    QTemporaryDir dir_;
    FolderResourceBundle bundle_;
};

// The generated resources of the build tree, when the build made them.
inline QString generatedResources()
{
    const QByteArray build = qgetenv("PELLWICK_BUILD_DIR");
    if (build.isEmpty())
        return QString();
    return QString::fromLocal8Bit(build) + QStringLiteral("/resources");
}

}  // namespace pellwick::testing

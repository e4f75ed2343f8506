// The interface symbols by name, tinted and scaled by whole numbers, for the CPU panel, its
// rows, the tray icon and the settings pages.
#include "art/system_symbols.h"

#include "platform/resource_bundle.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <utility>
#include <vector>

namespace pellwick {

namespace {

// Symbol name -> generated file stem (pellwick-symbol-<stem>-v1.png).
const std::vector<std::pair<QString, QString>>& table()
{
    static const std::vector<std::pair<QString, QString>> rows = {
        {QStringLiteral("cpu"), QStringLiteral("cpu")},
        {QStringLiteral("wind"), QStringLiteral("wind")},
        {QStringLiteral("xmark"), QStringLiteral("close")},
        {QStringLiteral("ellipsis"), QStringLiteral("ellipsis")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("ellipsis-circle")},
        {QStringLiteral("gearshape.fill"), QStringLiteral("gear")},
        {QStringLiteral("shield.fill"), QStringLiteral("shield")},
        {QStringLiteral("bolt.shield.fill"), QStringLiteral("bolt-shield-fill")},
        {QStringLiteral("bolt.shield"), QStringLiteral("bolt-shield")},
        {QStringLiteral("stop.circle"), QStringLiteral("stop-circle")},
        {QStringLiteral("exclamationmark.circle"), QStringLiteral("exclamationmark-circle")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("checkmark-seal-fill")},
        {QStringLiteral("checkmark.square.fill"), QStringLiteral("checkmark-square-fill")},
        {QStringLiteral("eye.slash"), QStringLiteral("eye-slash")},
        {QStringLiteral("person.crop.square"), QStringLiteral("person-crop-square")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("slider-horizontal-3")},
        {QStringLiteral("star.leadinghalf.filled"), QStringLiteral("star-leadinghalf-filled")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("arrow-up-right")},
        {QStringLiteral("arrow.down.to.line.compact"), QStringLiteral("arrow-down-to-line-compact")},
        {QStringLiteral("gift.fill"), QStringLiteral("gift")},
        {QStringLiteral("play.fill"), QStringLiteral("play")},
        {QStringLiteral("pause.fill"), QStringLiteral("pause")},
        {QStringLiteral("trash"), QStringLiteral("trash")},
        {QStringLiteral("lock.fill"), QStringLiteral("lock")},
        // Symbols of the program's own beyond the names above.
        {QStringLiteral("bolt"), QStringLiteral("bolt")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning")},
        {QStringLiteral("person.fill"), QStringLiteral("person")},
        {QStringLiteral("arrow.right"), QStringLiteral("arrow-right")},
        {QStringLiteral("arrow.left"), QStringLiteral("arrow-left")},
        {QStringLiteral("arrow.up"), QStringLiteral("arrow-up")},
        {QStringLiteral("arrow.down"), QStringLiteral("arrow-down")},
    };
    return rows;
}

}  // namespace

SystemSymbols& SystemSymbols::shared()
{
    static SystemSymbols symbols(FolderResourceBundle::shared());
    return symbols;
}

SystemSymbols::SystemSymbols(const ResourceBundle& resources) : resources_(resources) {}

const QStringList& SystemSymbols::names()
{
    static const QStringList list = [] {
        QStringList out;
        for (const auto& row : table())
            out.push_back(row.first);
        return out;
    }();
    return list;
}

std::optional<QString> SystemSymbols::resourceName(const QString& name)
{
    for (const auto& [symbol, stem] : table())
        if (symbol == name)
            return QStringLiteral("pellwick-symbol-%1-v1").arg(stem);
    return std::nullopt;
}

QImage SystemSymbols::mask(const QString& name) const
{
    if (const auto it = cache_.constFind(name); it != cache_.constEnd())
        return *it;
    QImage picture;
    if (const std::optional<QString> resource = resourceName(name)) {
        const QString path = resources_.path(*resource, QStringLiteral("png"));
        if (!path.isEmpty())
            picture = QImageReader(path).read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    cache_.insert(name, picture);
    return picture;
}

QImage alphaFilled(const QImage& picture, const QColor& colour)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), colour);
    return out;
}

QImage SystemSymbols::image(const QString& name, const QColor& color, int pixels) const
{
    pixels = std::max(1, pixels);
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QImage source = mask(name);
    if (source.isNull())
        return out;
    const int longest = std::max(source.width(), source.height());
    const int factor = std::max(1, pixels / std::max(1, longest));
    const QImage scaled =
        source.scaled(source.width() * factor, source.height() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QImage tinted = alphaFilled(scaled, color);
    QPainter p(&out);
    p.drawImage((pixels - tinted.width()) / 2, (pixels - tinted.height()) / 2, tinted);
    return out;
}

QPixmap SystemSymbols::pixmap(const QString& name, const QColor& color, int logicalSize, qreal devicePixelRatio) const
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const int pixels = std::max(1, static_cast<int>(std::clamp(logicalSize * ratio, 1.0, 4096.0)));
    QPixmap pm = QPixmap::fromImage(image(name, color, pixels));
    pm.setDevicePixelRatio(ratio);
    return pm;
}

QIcon SystemSymbols::icon(const QString& name, const QColor& color, const QColor& disabledColor) const
{
    QIcon out;
    const QColor disabled = disabledColor.isValid() ? disabledColor : QColor(color.red(), color.green(), color.blue(), 90);
    for (int size : {16, 24, 32, 48}) {
        out.addPixmap(QPixmap::fromImage(image(name, color, size)), QIcon::Normal);
        out.addPixmap(QPixmap::fromImage(image(name, disabled, size)), QIcon::Disabled);
    }
    return out;
}

}  // namespace pellwick

// A companion's still picture scaled by whole numbers without smoothing, for the settings
// window's companion pages.
#include "settings_window/pixel_art_view.h"

#include "art/picture_scaling.h"
#include "art/premium_character_art.h"
#include "art/static_character_artwork.h"
#include "art/system_symbols.h"
#include "core/whole_number.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellwick {

namespace {

// Shown where a picture cannot be loaded: a gray head and shoulders, so the frame never
// stands empty without a reason.
void paintPlaceholder(QPainter& painter, const QRectF& area)
{
    const double side = std::min(area.width(), area.height()) * 0.4;
    if (side <= 0)
        return;
    const QRectF box(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(128, 128, 128, 160));
    painter.drawEllipse(QRectF(box.center().x() - side * 0.18, box.top(), side * 0.36, side * 0.36));
    QPainterPath shoulders;
    shoulders.addRoundedRect(QRectF(box.left() + side * 0.1, box.top() + side * 0.45, side * 0.8, side * 0.55),
                             side * 0.2, side * 0.2);
    painter.drawPath(shoulders);
    painter.restore();
}

}  // namespace

PixelArtView::PixelArtView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PixelArtView::setSource(Source source, double artPixel)
{
    source_ = std::move(source);
    artPixel_ = artPixel;
    cachedKey_ = 0;
    update();
}

void PixelArtView::setSilhouette(bool silhouette)
{
    if (silhouette_ == silhouette)
        return;
    silhouette_ = silhouette;
    update();
}

void PixelArtView::setFigureMargins(const QMargins& margins)
{
    if (margins_ == margins)
        return;
    margins_ = margins;
    cachedKey_ = 0;
    update();
}

void PixelArtView::setOpacity(double opacity)
{
    if (opacity_ == opacity)
        return;
    opacity_ = opacity;
    update();
}

double PixelArtView::scaleFor(QSizeF figure, QSizeF area, double artPixel)
{
    if (figure.isEmpty() || area.isEmpty() || !(artPixel > 0) || !std::isfinite(artPixel))
        return 0;
    const double fit = std::min(area.width() / figure.width(), area.height() / figure.height());
    if (!std::isfinite(fit) || fit <= 0)
        return 0;
    // fit * artPixel is the most device pixels one art pixel may span; at least 1 and finite
    // here, so its floor is a whole number of pixels.
    const double perArtPixel = fit * artPixel;
    if (perArtPixel < 1)
        return fit;
    return std::floor(std::min(perArtPixel, 1e6)) / artPixel;
}

QRect PixelArtView::figureBounds(const QImage& picture)
{
    if (picture.isNull())
        return QRect();
    static QHash<qint64, QRect> known;
    if (const auto it = known.constFind(picture.cacheKey()); it != known.constEnd())
        return it.value();
    const QImage alpha = picture.convertToFormat(QImage::Format_Alpha8);
    int left = alpha.width(), right = -1, top = alpha.height(), bottom = -1;
    for (int y = 0; y < alpha.height(); ++y) {
        const uchar* row = alpha.constScanLine(y);
        for (int x = 0; x < alpha.width(); ++x) {
            if (row[x] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    const QRect bounds = right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    known.insert(picture.cacheKey(), bounds);
    return bounds;
}

double PixelArtView::artPixel(MuseCharacter character, ThermalMood mood)
{
    return StaticCharacterArtwork::artPixel(character, ThermalMoods::spriteIndex(mood));
}

void PixelArtView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage picture = source_ ? source_() : QImage();
    const QRect figure = figureBounds(picture);
    if (figure.isEmpty()) {
        scale_ = 0;
        target_ = QRect();
        painter.setOpacity(opacity_);
        paintPlaceholder(painter, QRectF(rect()));
        return;
    }

    const double ratio = devicePixelRatioF();
    const QSize device = WholeNumber::size(QSizeF(size()) * ratio);
    if (picture.cacheKey() != cachedKey_ || device != cachedSize_ || silhouette_ != cachedSilhouette_) {
        cachedKey_ = picture.cacheKey();
        cachedSize_ = device;
        cachedSilhouette_ = silhouette_;
        // The margins in whole device pixels; the figure fits and is centred between them.
        const auto whole = [ratio](int points) { return static_cast<int>(WholeNumber::rounded(points * ratio, 1e6)); };
        const QMargins margins(whole(margins_.left()), whole(margins_.top()), whole(margins_.right()),
                               whole(margins_.bottom()));
        const QSize area = device.shrunkBy(margins).expandedTo(QSize(0, 0));
        scale_ = scaleFor(QSizeF(figure.size()), QSizeF(area), artPixel_);
        cached_ = QPixmap();
        if (scale_ > 0) {
            const QSize scaled(std::max(1, static_cast<int>(std::lround(figure.width() * scale_))),
                               std::max(1, static_cast<int>(std::lround(figure.height() * scale_))));
            // A figure too large for whole pixels per art pixel (the premium companions') is
            // averaged down, never thinned out by keeping every n-th pixel.
            QImage art = PictureScaling::scaled(picture.copy(figure), scaled,
                                                PictureScaling::samplingFor(scale_, artPixel_));
            if (silhouette_)
                art = alphaFilled(art, Qt::black);
            cached_ = QPixmap::fromImage(art);
            cached_.setDevicePixelRatio(ratio);
            // Whole device pixels, so the art grid lands on the screen's grid.
            const int x = margins.left() + (area.width() - scaled.width()) / 2;
            const int y = margins.top() + (area.height() - scaled.height()) / 2;
            target_ = QRect(QPoint(x, y), scaled);
        }
    }
    if (cached_.isNull())
        return;
    painter.setOpacity(opacity_);
    painter.drawPixmap(QPointF(target_.x() / ratio, target_.y() / ratio), cached_);
}

}  // namespace pellwick

// A companion's still picture drawn the way pixel art must be: the figure (the picture's
// opaque part) scaled so that every art pixel covers the same whole number of screen pixels,
// the largest such size that fits inside the view's margins, centred there, with no smoothing. The picture comes from the
// artwork store's cache on each paint; the scaled copy is kept until the picture or the size
// changes, so a repaint never scales or decodes again.
#pragma once

#include "core/muse_character.h"
#include "core/thermal_mood.h"

#include <QImage>
#include <QMargins>
#include <QPixmap>
#include <QWidget>

#include <functional>

namespace pellwick {

class PixelArtView : public QWidget {
    Q_OBJECT
public:
    using Source = std::function<QImage()>;

    explicit PixelArtView(QWidget* parent = nullptr);

    // `artPixel`: how many picture pixels one art pixel of the picture spans.
    void setSource(Source source, double artPixel);
    // The figure filled with black (a shape not yet received).
    void setSilhouette(bool silhouette);
    void setOpacity(double opacity);
    // Room the figure keeps free inside the view, in points: above her head, so that nothing
    // she holds up or shows above it touches the frame's edge.
    void setFigureMargins(const QMargins& margins);
    const QMargins& figureMargins() const { return margins_; }
    bool silhouette() const { return silhouette_; }
    double opacity() const { return opacity_; }

    // Picture pixels to device pixels for a figure of `figure` picture pixels shown in `area`
    // device pixels: n / artPixel for the largest whole n >= 1 that fits; when even one device
    // pixel per art pixel does not fit, the largest scale that fits. 0 for an empty figure or
    // area, or an art pixel that is not a positive number.
    static double scaleFor(QSizeF figure, QSizeF area, double artPixel);
    // The smallest rectangle holding every pixel that is not fully transparent; kept per
    // picture for the life of the process (pictures come from a cache that keeps them too).
    static QRect figureBounds(const QImage& picture);
    // Picture pixels per art pixel of a companion's still picture in a mood.
    static double artPixel(MuseCharacter character, ThermalMood mood);

    // What the last paint drew (0 and empty while the picture could not be loaded).
    double shownScale() const { return scale_; }
    QRect shownTarget() const { return target_; }
    bool showsPicture() const { return scale_ > 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Source source_;
    double artPixel_ = 1;
    bool silhouette_ = false;
    double opacity_ = 1;
    QMargins margins_;

    qint64 cachedKey_ = 0;
    QSize cachedSize_;
    bool cachedSilhouette_ = false;
    QPixmap cached_;
    double scale_ = 0;
    QRect target_;
};

}  // namespace pellwick

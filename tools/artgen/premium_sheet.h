// How a premium pose on its sheet becomes the 256 × 512 picture, and back: the program cuts the
// pose's rectangle, scales it by nearest sampling at pixel centres and copies it into the
// picture (skipping pixels whose sheet point lies in an exclusion). The generator draws each
// pose as pixel art on the picture's grid of 4 × 4 pixels, then paints the sheet so that this
// sampling gives back exactly the art it drew.
#pragma once

#include "canvas.h"
#include "companions.h"

#include <QImage>
#include <QRectF>

#include <optional>
#include <vector>

namespace artgen {

// One pose of a premium sheet as the program places it in the picture.
struct PoseGeometry {
    QRectF source;     // sheet pixels
    QRectF destination;  // layout units (512 × 1024)
    double scale = 1;  // sheet pixels to layout units, the same face size in every pose
    int tw = 1;        // the scaled bitmap, picture pixels
    int th = 1;
    int ox = 0;  // where its top-left corner lands in the picture
    int oy = 0;
    std::vector<QRectF> exclusions;

    static PoseGeometry of(const Premium& p, int pose);
    // The sheet pixel that picture pixel (x, y) takes, or none when the scaled bitmap does not
    // reach it or its sheet point lies in an exclusion.
    std::optional<QPoint> sampled(int x, int y) const;
    // Sheet point to picture pixels (fractional), the inverse of the sampling.
    QPointF toPicture(QPointF sheet) const;
};

// The art pixels (64 × 128, each 4 × 4 picture pixels) where a pose may draw: every picture
// pixel of the block is covered by the scaled bitmap, samples a sheet pixel that belongs to this
// pose's rectangle alone, clear of its edges and of every exclusion.
std::vector<bool> drawableArtPixels(const Premium& p, int pose);

// Paints `picture` (256 × 512, the pose drawn on the 4-pixel grid) into the sheet: every sheet
// pixel of the rectangle that belongs to it alone takes the picture pixel whose sampling interval
// holds its centre, so the program's sampling reads back exactly the picture's pixels.
void paintPose(QImage& sheet, const Premium& p, int pose, const QImage& picture);

// The picture the program composes from a sheet for a pose (nearest sampling), for checks.
QImage composedPicture(const QImage& sheet, const Premium& p, int pose);

}  // namespace artgen

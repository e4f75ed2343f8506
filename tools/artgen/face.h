// The face of every companion, drawn from small hand-placed pixel maps: eyes of her own shape
// for each mood (an iris of two tones under a heavy lash, with a highlight), brows that carry
// the mood, a hint of a nose, a mouth per mood and the flush of the warm mood. The maps stay
// upright whatever the tilt of her head; only where they sit follows it.
#pragma once

#include "canvas.h"
#include "figure.h"

#include <QPointF>

namespace artgen {

// Where a face sits: the midpoint between the eyes, the directions across and down the face,
// the face's half width, and the size of one map pixel in art pixels.
struct FaceFrame {
    QPointF m;
    QPointF across{1, 0};
    QPointF down{0, 1};
    double half = 9;
    bool side = false;  // seen from the side: one eye, the features towards `facing`
    int facing = 1;
    int unit = 1;
    bool glasses = false;  // thin frames round both eyes, drawn after them
    int mouthDrop = 0;     // the mouth this many art pixels lower than where it would sit
};

void drawFaceFeatures(Canvas& cv, const Figure& f, const Character& c, const FaceFrame& frame);

}  // namespace artgen

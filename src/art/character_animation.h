// A procedural way to animate a still companion picture: a small rig (eye lines, a hair-sway
// region, a gesture region, an optional hand-held fan) drives a pixel warp that turns one
// figure into 15 frames of 256 × 512 (rest, two blinks, twelve gesture frames), and a timing
// function picks the frame for a moment of an 8-second cycle. Outlines and transparency never
// move: only colour inside the opaque figure does.
#pragma once

#include "art/premium_character_art.h"
#include "core/muse_character.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace pellwick {

struct FanMotion {
    std::vector<QPointF> polygon;  // layout space
    QPointF pivot;
    double feather = 0;   // width of the fade-in band along the outline
    double radians = 0;   // rotation at full phase

    static FanMotion make(MuseCharacter character, const SpritePoseLayout& layout);
    bool contains(QPointF p) const;       // even-odd rule
    double edgeDistance(QPointF p) const;
    QPointF sourcePoint(QPointF p, double phase, double strength) const;
};

struct CharacterRig {
    struct Eye {
        double x = 0, y = 0, slope = 0;
    };

    std::vector<Eye> eyes;
    QPointF hair;
    QPointF gesture;
    QSizeF gestureRadius;
    QPointF gestureShift;
    double motionLimit = 600;
    std::optional<FanMotion> fanMotion;
    std::optional<QPointF> protectedFace;

    // Rig of a free companion; `dark` is the second companion's art, `pose` the sheet column.
    static CharacterRig make(bool dark, int pose);
    static CharacterRig premium(MuseCharacter character, int pose);
};

namespace CharacterAnimation {
inline constexpr int frameCount = 15;
inline constexpr int width = 256;
inline constexpr int height = 512;

// The frame (0 to 14) for a time in seconds; 0 when not enabled.
int frame(double time, bool enabled, bool dark = false);
// Up to 15 frames; empty when the figure cannot be cut from the sheet.
std::vector<QImage> frames(const QImage& sheet, bool dark, int pose, const std::optional<CharacterRig>& rigOverride = std::nullopt,
                           double intensity = 1.0, const std::optional<SpritePoseLayout>& layout = std::nullopt);
}  // namespace CharacterAnimation

}  // namespace pellwick

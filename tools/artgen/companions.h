// The five companions, Vessa's wardrobe and every pose they are drawn in.
#pragma once

#include "figure.h"

#include <QRectF>
#include <QString>

#include <array>
#include <vector>

namespace artgen {

// Free sheets: a 256 × 512 picture is 64 × 128 art pixels of 4 × 4; feet stand on row 126.
inline constexpr int kArtScale = 4;
inline constexpr int kCellW = 64;
inline constexpr int kCellH = 128;
inline constexpr double kGround = 126;

enum class Free { Vessa, Orla };
enum class HeldPose { Crouch, Lie, Shower, Cat };
enum class Walk { Side, Front, Back };
enum class Motion { Wave, Stretch };

const Character& vessa();
const Character& orla();
const std::vector<Outfit>& wardrobe();  // in catalogue order, `classic` first
const Outfit& orlaDress();

Figure moodFigure(Free who, int mood);
Figure walkFigure(Walk heading, int frame);
Figure poseFigure(HeldPose pose);
Figure motionFigure(Motion motion, int frame);  // frame 0 is the cool figure
Figure menuFigure(const Character& who, int mood);  // a head for an 18 × 18 tray icon

QString poseName(HeldPose pose);

// Premium companions: their sheets, rectangles and anchors.
struct PremiumPose {
    QRectF rect;  // sheet pixels
    QPointF eye1;
    QPointF eye2;
    QPointF hand;
    QPointF hair;
    std::vector<QRectF> exclusions;
};

// How a premium pose holds the body: standing, leaning on one leg, kneeling, bent forward
// with the hands towards the knees, crouching low with her knees bent and a hand on a knee,
// or sitting on the floor.
enum class Posture { Stand, Lean, Kneel, Bend, Crouch, Sit };

// What a premium companion does with her free arm when calm, so that each stands her own way:
// the other hand holds the elbow of the arm raised to her face, rests on her hip, or is tucked
// behind her back.
enum class Idle { HoldElbow, HandOnHip, BehindBack };

struct Premium {
    QString id;
    int width = 0;
    int height = 0;
    Character look;
    Outfit outfit;
    std::array<PremiumPose, 4> poses;
    std::array<Posture, 4> postures{Posture::Stand, Posture::Crouch, Posture::Stand, Posture::Sit};
    std::vector<QPointF> fan;  // pose 3's fan outline, sheet pixels
    double head = 1.35;        // the head's size against the free companions', same eyes
    Idle idle = Idle::HoldElbow;
};

const std::vector<Premium>& premiums();

// Where a premium pose lands in the picture's art pixels (64 × 128): the pose rectangle's
// top-left corner, art pixels per sheet pixel, and the room its figure may take.
struct PremiumPlace {
    QPointF origin;
    double k = 0.125;
    double ground = 125;  // the art row just below the feet
    double top = 1;       // the highest art row the figure may reach
    double right = 63;    // the art column just right of the room
};

// The figure of a premium pose in the picture's art pixels.
Figure premiumFigure(const Premium& p, int pose, const PremiumPlace& place);

}  // namespace artgen

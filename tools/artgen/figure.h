// A companion's figure: a few joints and a face, drawn as pixel art in her colours and outfit.
// Every length derives from the distance between the eyes, so the same code draws all five
// companions in one pixel-art language, their tray heads and the application icon.
#pragma once

#include "canvas.h"

#include <QRectF>

#include <optional>
#include <vector>

namespace artgen {

enum class View { Front, Side, Back };
enum class Eyes { Open, Happy, Closed, Squeeze, Tired };
enum class Mouth { Smile, Open, Flat, Wavy, Cat, None, Grin, Pant, Shout };
// The one bold sign of a mood, big enough to survive a tray icon: a sparkle when calm, a flush
// when warm, a bright sweat drop when hot, a red "!" with steam when overloaded.
enum class Cue { None, Sparkle, Flush, Sweat, Alarm };
enum class Hand { Open, Peace, Paw, Hidden };
enum class HairKind { TwinTails, LongStraight, LongWavy, Bob };
enum class Collar { None, Round, Sailor, Shirt, Ruffle, Halter, Vneck };

// The eyes that make a face her own.
enum class EyeShape { Big, Round, Narrow, Sleepy, Cat };
// What she wears in her hair.
enum class Accessory { None, Bow, Headband, Flower };

struct Character {
    EyeShape eyeShape = EyeShape::Big;
    bool freckles = false;
    bool fang = false;
    HairKind hair = HairKind::TwinTails;
    Tone hairTone;
    Rgb eye;
    Rgb ribbon;
    bool ribbons = false;
    Tone skin;
    Accessory accessory = Accessory::None;
    Rgb accessoryColour;
    // Her top ends under her belt, or is tucked into her skirt: no strip of it shows between
    // the two, whatever the pose.
    bool tuckedTop = false;
    // A shadow this many art pixels wide down the side of each leg away from the light (0: the
    // default, too narrow to show inside a leg's outline).
    double legShade = 0;
    // A hem that curves down a little towards the middle, as cloth falls round the legs,
    // instead of a straight line.
    bool softHem = false;
    // Her face keeps its full dark outline against her hair down to a narrower chin.
    bool jawLine = false;
    double chinTaper = 0.62;  // how much narrower than her cheeks her chin is, 0 to 1
    int featureDrop = 0;      // her eyes, brows, nose and mouth sit this many art pixels lower
    int mouthDrop = 0;        // and her mouth this many more
};

struct Outfit {
    const char* id = "";
    Rgb top;
    Rgb skirt;
    Rgb accent;
    Rgb shoe;
    std::optional<Rgb> legs;  // tights or stockings; bare legs otherwise
    bool legRim = false;      // dark tights keep a lighter rim inside their outline, on both legs
    bool socks = false;       // white ankle socks on bare legs
    int sleeves = 1;          // 0 straps, 1 short, 2 elbow, 3 long
    double hem = 1.0;         // skirt hem: 0 hips, 1 knee, 2 ankle
    double flare = 1.0;
    bool pants = false;
    bool dress = false;  // top and skirt are one piece
    Collar collar = Collar::Round;
    bool apron = false;
    bool belt = false;
    bool scallops = false;
    bool pleats = false;
    bool dots = false;
    bool stripes = false;
    bool buttons = false;
    bool tie = false;
    bool cap = false;
    bool headband = false;
    bool glasses = false;
    bool jacket = false;  // open jacket or cardigan in the accent colour
    bool sparkles = false;
    bool boots = false;
    bool scarf = false;
    bool sash = false;
    // Silhouettes beyond the plain A-line skirt.
    int tiers = 1;             // ruffled tiers, each a step wider than the one above
    bool mermaid = false;      // fitted to the knees, flaring below them
    bool ball = false;         // a full skirt that swells out from the waist
    bool offShoulder = false;  // bare shoulders above a ruffled band
    bool puff = false;         // round puffed sleeves
};

struct Arm {
    QPointF shoulder;
    QPointF elbow;
    QPointF hand;
    bool front = true;
    bool late = false;  // drawn after the head: a hand on the hair or beside the face
    double lateFrom = 0.6;  // how far from the elbow to the hand the part drawn late starts
    bool raised = false;  // with `late`: the whole arm lifted over her hair, not just the hand
    Hand kind = Hand::Open;
};

struct Leg {
    QPointF hip;
    QPointF knee;
    QPointF ankle;
    int toe = 0;  // -1 toes to the left, +1 to the right, 0 towards the viewer
    bool front = true;
    bool far = false;  // the leg further from the viewer, a shade darker
};

struct Figure {
    View view = View::Front;
    int facing = 1;  // side view: +1 looks right
    double d = 5;    // eye distance in art pixels: sets the size of the eyes
    double headScale = 1;  // the head (face, hair, cues) in eye distances times this
    double b = 5;    // body unit in art pixels: sets the size of the body
    QPointF eye1;    // the viewer's left eye
    QPointF eye2;
    Eyes eyes = Eyes::Open;
    Mouth mouth = Mouth::Smile;
    bool blush = false;
    bool sweat = false;
    bool dizzy = false;
    bool catEars = false;
    Cue cue = Cue::None;
    double roof = 1;
    double hairSpread = 1;
    std::optional<QPointF> clip;  // a crescent hair clip
    std::vector<QPointF> catTail;  // a cat's tail, drawn behind her  // narrows long hair below the shoulders  // the highest row the cues may reach
    std::optional<double> crownTop;  // the top of the hair, when it must reach a given row
    QPointF neck;                    // base of the neck, between the shoulders
    QPointF waist;
    QPointF hip;
    double shoulderHalf = 7;
    double waistHalf = 4.5;
    double hipHalf = 6.5;
    Arm arm[2];  // 0: the viewer's left, 1: the viewer's right
    Leg leg[2];
    double hairEnd = 0;     // how far below the eyes long hair falls, in eye distances
    double tailLength = 7.5;  // twin tails end this far below the eyes, in eye distances
    double tailSpring = 2.25;  // how far out from her head the tails spring, in eye distances
    double tailSway = 0;       // both tails' tips swing this far to the viewer's right, in eye distances
    double tailFlare = 0;      // and this far out from her sides
    bool levelBows = false;    // her ribbons sit level, whatever the tilt of her head
    bool legsFront = false;   // crouching: the knees come in front of the body
    bool tailsFront = false;  // twin tails fall in front of the arms
    double spread = 1.0;      // widens the skirt (sitting: it spreads over the knees)
    bool hemToFloor = false;  // sitting on the floor: a skirt longer than the knees pools there
    bool plumbSkirt = false;  // standing still, her skirt hangs straight down from her waist
    bool feetPeek = false;    // kneeling or sitting on the floor: only her shoes show, over the hem
    bool lap = false;         // sitting with her legs folded to one side: the skirt drapes her thighs
    bool handsBesideFeatures = false;  // a hand in front of her face stops short of her eyes, brows and mouth
    std::vector<QPointF> hairAnchors;
    bool lockStrands = false;  // long hair and locks parted by strand lines, not flat clumps
    std::vector<QPointF> fan;  // a folding fan's outline, drawn over the hand holding it
    bool trayHead = false;     // an 18 × 18 tray head: each cue in its fixed corner of the icon
    QRectF room{1, 1, 62, 124};  // where the cues may go

    // Moves every point of the figure.
    void shift(QPointF by);
};

// How far below the eyes her chin sits, in head units: low eyes in a round face, the head about
// a quarter of her standing height.
inline constexpr double kChinDrop = 2.0;
// How far her hair rises above the middle of her head, in head units: a full, round crown.
inline constexpr double kCapRise = 1.8;

// The colours of the mood cues, as the tests look for them.
inline constexpr Rgb kCueSparkle{255, 226, 60};
inline constexpr Rgb kCueFlush{255, 96, 140};
inline constexpr Rgb kCueSweat{90, 205, 255};
inline constexpr Rgb kCueAlarm{236, 36, 52};

// The face and cue of a mood (0 cool .. 3 overload).
void moodFace(Figure& f, int mood);

// Limb geometry: the elbow (or knee) that joins a at b with two segments of lengths l1, l2,
// bending to the side `bend` (+1 or -1).
QPointF joint(QPointF a, QPointF b, double l1, double l2, int bend);

void drawFigure(Canvas& canvas, const Figure& f, const Character& c, const Outfit& o);

// Where the skirt of a drawn figure ends on her legs, found in the canvas along each leg from
// the hip (0) past the knee (1) to the ankle (2), the mean of both legs; -1 where that cannot be
// read: trousers, a side view, or bare knees drawn in front of a short skirt.
double hemOnLegs(const Canvas& canvas, const Figure& f, const Outfit& o);

// A standing figure from its eyes, ground line, the centre of its feet and its two hands.
struct Stance {
    QPointF eye1;
    QPointF eye2;
    double ground = 126;  // the row just below the feet
    double centreX = 32;
    QPointF handL;
    QPointF handR;
    int bendL = 1;  // +1 bends the left elbow outwards when the hand hangs down
    int bendR = -1;
    double feetApart = 1.0;
    double lean = 0;      // extra horizontal shift of the hips, in art pixels
    double headLift = 0;  // shortens the neck (a shrug)
    double body = 0;      // body unit, the eye distance when 0
    double headScale = 1;  // a bigger head sits on a neck that starts lower
    // Where the waist, the hips and the knees sit between the shoulders (0) and the ground (1).
    double waistAt = 0.27;
    double hipAt = 0.38;
    double kneeAt = 0.7;
};
Figure standing(const Stance& s);

}  // namespace artgen

#include "companions.h"

#include <cmath>

namespace artgen {

namespace {

const double kPi = 3.14159265358979323846;

Tone skinTone() {
    return Tone{Rgb{150, 84, 72}, Rgb{238, 180, 154}, Rgb{252, 218, 194}, Rgb{255, 236, 220}};
}

Outfit make(const char* id, Rgb top, Rgb skirt, Rgb accent, Rgb shoe) {
    Outfit o;
    o.id = id;
    o.top = top;
    o.skirt = skirt;
    o.accent = accent;
    o.shoe = shoe;
    return o;
}

// Tops and skirts part from her golden hair by 1.5:1 or more wherever it falls on them; the
// generator refuses a figure where they do not.
std::vector<Outfit> buildWardrobe() {
    std::vector<Outfit> w;
    {
        Outfit o = make("classic", Rgb{250, 250, 244}, Rgb{64, 124, 210}, Rgb{230, 90, 100}, Rgb{176, 102, 70});
        o.collar = Collar::Shirt;
        o.sleeves = 1;
        o.hem = 0.9;
        o.belt = true;
        o.tie = true;
        o.socks = true;
        w.push_back(o);
    }
    {
        // A warm orange coral, far from the halter's deep wine red.
        Outfit o = make("coral", Rgb{216, 78, 56}, Rgb{216, 78, 56}, Rgb{255, 240, 220}, Rgb{230, 150, 120});
        // A short, swinging strap dress: nothing like the classic's shirt and straight skirt.
        o.dress = true;
        o.collar = Collar::Round;
        o.sleeves = 0;
        o.hem = 0.75;
        o.flare = 1.7;
        o.scallops = true;
        w.push_back(o);
    }
    {
        Outfit o = make("navy", Rgb{248, 248, 252}, Rgb{46, 62, 120}, Rgb{46, 62, 120}, Rgb{60, 70, 120});
        o.socks = true;
        o.collar = Collar::Sailor;
        o.tie = true;
        o.pleats = true;
        o.hem = 0.85;
        w.push_back(o);
    }
    {
        Outfit o = make("campus", Rgb{252, 250, 244}, Rgb{150, 60, 64}, Rgb{222, 196, 140}, Rgb{120, 70, 50});
        o.collar = Collar::Shirt;
        o.jacket = true;
        o.sleeves = 3;
        o.stripes = true;
        o.hem = 0.85;
        o.legs = Rgb{60, 60, 80};
        w.push_back(o);
    }
    {
        Outfit o = make("lace", Rgb{252, 252, 252}, Rgb{252, 252, 252}, Rgb{220, 220, 236}, Rgb{230, 220, 210});
        o.dress = true;
        o.collar = Collar::Ruffle;
        o.sleeves = 1;
        o.hem = 1.6;
        o.scallops = true;
        o.tiers = 3;
        o.puff = true;
        o.flare = 1.3;
        w.push_back(o);
    }
    {
        Outfit o = make("knit", Rgb{222, 208, 248}, Rgb{120, 116, 140}, Rgb{236, 226, 250}, Rgb{130, 100, 140});
        // A long sweater over a slim pencil skirt, where the pleats outfit flares.
        o.collar = Collar::Round;
        o.sleeves = 3;
        o.hem = 1.35;
        o.flare = 0.2;
        w.push_back(o);
    }
    {
        Outfit o = make("nurse", Rgb{252, 252, 255}, Rgb{252, 252, 255}, Rgb{250, 170, 190}, Rgb{240, 236, 236});
        o.dress = true;
        o.collar = Collar::Shirt;
        o.cap = true;
        o.buttons = true;
        o.belt = true;
        o.hem = 1.0;
        o.legs = Rgb{246, 240, 236};
        o.flare = 0.25;
        o.sleeves = 1;
        w.push_back(o);
    }
    {
        Outfit o = make("pleats", Rgb{255, 246, 236}, Rgb{250, 204, 214}, Rgb{250, 200, 210}, Rgb{220, 150, 150});
        o.collar = Collar::Ruffle;
        o.pleats = true;
        o.hem = 1.25;
        o.flare = 1.4;
        w.push_back(o);
    }
    {
        Outfit o = make("teacher", Rgb{250, 250, 250}, Rgb{52, 52, 62}, Rgb{150, 150, 168}, Rgb{70, 50, 50});
        o.collar = Collar::Shirt;
        o.jacket = true;
        o.sleeves = 3;
        o.glasses = true;
        o.hem = 1.1;
        o.flare = 0.3;
        o.legs = Rgb{80, 70, 78};
        w.push_back(o);
    }
    {
        // A white blazer over a pale blue shirt and charcoal trousers: nothing like the nurse's
        // white dress and stockings.
        Outfit o = make("office", Rgb{206, 224, 246}, Rgb{62, 64, 80}, Rgb{250, 250, 246}, Rgb{40, 36, 44});
        o.collar = Collar::Vneck;
        o.jacket = true;
        o.sleeves = 3;
        o.pants = true;
        o.buttons = true;
        w.push_back(o);
    }
    {
        Outfit o = make("attendant", Rgb{64, 112, 188}, Rgb{50, 90, 160}, Rgb{240, 220, 120}, Rgb{60, 80, 130});
        o.collar = Collar::Vneck;
        o.scarf = true;
        o.cap = true;
        o.sleeves = 3;
        o.hem = 1.05;
        o.flare = 0.4;
        o.buttons = true;
        o.legs = Rgb{236, 214, 200};
        w.push_back(o);
    }
    {
        Outfit o = make("halter", Rgb{150, 16, 50}, Rgb{150, 16, 50}, Rgb{255, 236, 240}, Rgb{120, 16, 40});
        o.dress = true;
        o.collar = Collar::Halter;
        o.sleeves = 0;
        o.hem = 1.2;
        o.dots = true;
        w.push_back(o);
    }
    {
        Outfit o = make("maid", Rgb{46, 42, 58}, Rgb{46, 42, 58}, Rgb{250, 250, 250}, Rgb{60, 40, 50});
        o.dress = true;
        o.collar = Collar::Shirt;
        o.apron = true;
        o.headband = true;
        o.sleeves = 2;
        o.hem = 1.35;
        o.scallops = true;
        o.legs = Rgb{250, 250, 250};
        w.push_back(o);
    }
    {
        // A bright midnight blue that flares to mid-calf, where the velvet is a black gown fitted
        // to the knees.
        Outfit o = make("satin", Rgb{48, 70, 168}, Rgb{48, 70, 168}, Rgb{170, 200, 250}, Rgb{40, 40, 90});
        o.dress = true;
        o.collar = Collar::Vneck;
        o.sleeves = 0;
        o.hem = 1.55;
        o.sash = true;
        o.flare = 1.3;
        w.push_back(o);
    }
    {
        // A white ruffled top on bare shoulders over a long, tiered sky-blue skirt: where the
        // classic is a short, darker blue skirt under a shirt, and the lace dress all white.
        Outfit o = make("offshoulder", Rgb{252, 250, 246}, Rgb{178, 216, 248}, Rgb{255, 255, 255}, Rgb{210, 190, 170});
        o.collar = Collar::None;
        o.sleeves = 0;
        o.hem = 1.6;
        o.scallops = true;
        o.offShoulder = true;
        o.tiers = 2;
        o.top = Rgb{252, 250, 246};
        w.push_back(o);
    }
    {
        Outfit o = make("lemon", Rgb{252, 226, 90}, Rgb{252, 226, 90}, Rgb{255, 255, 255}, Rgb{236, 170, 60});
        o.dress = true;
        // A short skater sundress, where the off-shoulder dress falls in long tiers.
        o.collar = Collar::Round;
        o.sleeves = 0;
        o.hem = 0.7;
        o.flare = 1.8;
        o.dots = true;
        o.belt = true;
        w.push_back(o);
    }
    {
        Outfit o = make("roselace", Rgb{250, 200, 216}, Rgb{250, 200, 216}, Rgb{255, 226, 236}, Rgb{220, 120, 150});
        o.dress = true;
        o.collar = Collar::Ruffle;
        o.sleeves = 3;
        o.hem = 1.9;
        o.scallops = true;
        o.tiers = 3;
        o.flare = 1.2;
        w.push_back(o);
    }
    {
        Outfit o = make("velvet", Rgb{40, 32, 44}, Rgb{40, 32, 44}, Rgb{230, 190, 90}, Rgb{50, 40, 50});
        o.dress = true;
        o.collar = Collar::Round;
        o.sleeves = 3;
        o.hem = 1.85;
        o.belt = true;
        o.mermaid = true;
        w.push_back(o);
    }
    {
        Outfit o = make("redcarpet", Rgb{200, 24, 44}, Rgb{200, 24, 44}, Rgb{250, 210, 120}, Rgb{170, 20, 40});
        o.dress = true;
        o.collar = Collar::None;
        o.sleeves = 0;
        o.hem = 2.0;
        o.flare = 1.0;
        o.sash = true;
        o.offShoulder = true;
        o.mermaid = true;  // fitted to the knees, then flaring: a gown, where champagne is a puff
        w.push_back(o);
    }
    {
        Outfit o = make("champagne", Rgb{236, 206, 150}, Rgb{236, 206, 150}, Rgb{255, 244, 214}, Rgb{200, 160, 100});
        o.dress = true;
        o.collar = Collar::Ruffle;
        o.sleeves = 1;
        o.hem = 0.8;
        o.flare = 1.6;
        o.sparkles = true;
        o.belt = true;
        o.puff = true;
        o.ball = true;
        w.push_back(o);
    }
    return w;
}

// Vessa's hair is calibrated for recolouring: mid lightness 0.62, shadow 0.4, light 0.88.
Character buildVessa() {
    Character c;
    c.hair = HairKind::TwinTails;
    c.hairTone = Tone{Rgb{92, 56, 34}, Rgb{142, 94, 50}, Rgb{200, 152, 76}, Rgb{250, 226, 160}};
    c.eye = Rgb{50, 150, 176};
    c.ribbon = Rgb{226, 64, 86};
    c.ribbons = true;
    c.skin = skinTone();
    c.tuckedTop = true;
    c.legShade = 2.2;
    c.softHem = true;
    return c;
}

Character buildOrla() {
    Character c;
    c.eyeShape = EyeShape::Narrow;
    c.hair = HairKind::LongStraight;
    c.hairTone = Tone{Rgb{16, 14, 30}, Rgb{34, 32, 62}, Rgb{56, 56, 94}, Rgb{104, 110, 160}};
    c.eye = Rgb{156, 96, 210};
    c.skin = skinTone();
    c.skin.outline = Rgb{122, 60, 62};  // a darker line round her jaw against her dark hair
    c.jawLine = true;
    c.chinTaper = 0.72;
    c.featureDrop = 1;
    c.mouthDrop = 1;
    c.tuckedTop = true;
    return c;
}

Outfit buildOrlaDress() {
    // A pale lilac blouse over a violet skirt, both clearly lighter than her navy hair, so the
    // two never run together and she is not one colour from neck to shins.
    Outfit o = make("midnight", Rgb{236, 230, 250}, Rgb{112, 86, 178}, Rgb{112, 86, 178}, Rgb{70, 50, 90});
    o.collar = Collar::Shirt;
    o.sleeves = 2;
    o.hem = 1.3;
    o.tie = true;
    o.legs = Rgb{84, 76, 112};
    o.legRim = true;
    return o;
}

QPointF eyeL(QPointF head, double d, double tilt = 0) {
    return head - QPointF(std::cos(tilt), std::sin(tilt)) * (d / 2);
}

QPointF eyeR(QPointF head, double d, double tilt = 0) {
    return head + QPointF(std::cos(tilt), std::sin(tilt)) * (d / 2);
}

const double kVessaD = 5.3;
// The free companions' heads against their eyes: a rounder, bigger head over a shorter body.
const double kVessaHead = 1.25;  // her warm pose keeps the hair-sway point on her hair beside the face
const double kOrlaHead = 1.2;

// Vessa standing: her head, and a waist and knees a little lower than the default, so her
// skirt and legs take a little over half her height and she reads cute rather than leggy.
void vessaBody(Stance& s) {
    s.headScale = kVessaHead;
    s.waistAt = 0.30;
    s.hipAt = 0.405;
    s.kneeAt = 0.715;
}

// The hand of an arm hanging beside the body, and the elbow that reaches a given hand.
QPointF hanging(const Figure& f, int side, double ground) {
    // Almost the full reach of the arm (0.17 t + 0.16 t), so the elbow bends only a little.
    const double t = ground - f.neck.y();
    return f.arm[side].shoulder + QPointF((side == 0 ? -0.45 : 0.45) * f.b, 0.322 * t);
}

void reach(Figure& f, int side, QPointF hand, int bend, double ground) {
    const double t = ground - f.neck.y();
    Arm& a = f.arm[side];
    a.hand = hand;
    a.elbow = joint(a.shoulder, hand, 0.17 * t, 0.16 * t, bend);
}

void hang(Figure& f, int side, double ground) {
    reach(f, side, hanging(f, side, ground), side == 0 ? 1 : -1, ground);
}

Figure vessaMood(int mood) {
    Stance s;
    s.ground = kGround;
    s.centreX = 32;
    vessaBody(s);
    Figure f;
    switch (mood) {
    case 0: {
        s.eye1 = {33.5, 15.6};
        s.eye2 = {38.6, 17.1};
        s.handL = {30.0, 52.5};
        s.handR = {34.4, 52.5};
        f = standing(s);
        // Calm: hands together in front, the left tail swinging out past the bow.
        f.arm[0].late = true;
        f.arm[1].late = true;
        f.levelBows = true;
        f.hairAnchors = {QPointF(24.75, 11.5), QPointF(22, 22), QPointF(47, 24)};
        break;
    }
    case 1: {
        s.eye1 = {25.9, 17.25};
        s.eye2 = {31.1, 15.75};
        s.handL = {24, 56};
        s.handR = {36.5, 8.5};
        s.bendR = 1;
        s.lean = -1;
        f = standing(s);
        hang(f, 0, kGround);
        f.arm[1].late = true;
        f.blush = true;
        f.mouth = Mouth::Open;
        f.tailSway = 0.7;  // leaning to laugh, her tails swing the other way
        f.hairAnchors = {QPointF(17, 25), QPointF(41.6, 24.75)};
        break;
    }
    case 2: {
        const QPointF head(31.25, 16.6);
        s.eye1 = eyeL(head, kVessaD);
        s.eye2 = eyeR(head, kVessaD);
        s.handL = {22.5, 60};
        s.handR = {38.8, 25.5};
        s.bendR = 1;
        f = standing(s);
        hang(f, 0, kGround);
        // Hot: fanning her cheek with an open hand, the elbow down by her side.
        f.arm[1].elbow = f.arm[1].shoulder + QPointF(2.5, 9);
        f.arm[1].late = true;
        f.eyes = Eyes::Closed;
        f.mouth = Mouth::Wavy;
        f.sweat = true;
        f.blush = true;
        f.hairAnchors = {QPointF(16.6, 24.75), QPointF(45, 27)};
        break;
    }
    default: {
        const QPointF head(36.25, 18.4);
        s.eye1 = eyeL(head, kVessaD, 0.2);
        s.eye2 = eyeR(head, kVessaD, 0.2);
        s.handL = {23.5, 57};
        s.handR = {49.5, 27.5};
        s.bendR = 1;
        s.lean = 1;
        f = standing(s);
        // Overloaded: both hands pressed to her cheeks beside her jaw, a pixel apart from it,
        // elbows out.
        const QPointF across(std::cos(0.2), std::sin(0.2));
        const QPointF down(-across.y(), across.x());
        const double hd = kVessaD * kVessaHead;
        for (int i = 0; i < 2; ++i) {
            const int out = i == 0 ? -1 : 1;
            Arm& a = f.arm[i];
            // The left hand a little higher, clear of the tail below it.
            a.hand = head + across * (out * 1.78 * hd) + down * ((i == 0 ? 1.1 : 1.5) * hd);
            a.elbow = a.shoulder + QPointF(out * 5.5, 6.5);
            a.late = true;
            a.lateFrom = 0.85;  // below the wrist her tails fall over her forearms
        }
        f.tailFlare = 0.6;  // her tails fly out as she jumps
        f.tailSpring = 1.9;  // from ties close to her head, clear of the "!" beside it
        f.tailsFront = true;  // her tails fall over her forearms; her hands show on her head
        f.eyes = Eyes::Squeeze;
        f.mouth = Mouth::Wavy;
        f.blush = true;
        f.dizzy = true;
        f.sweat = true;
        f.hairAnchors = {QPointF(24.5, 28.25), QPointF(48, 30)};
        break;
    }
    }
    moodFace(f, mood);
    return f;
}

Figure orlaMood(int mood) {
    Stance s;
    s.ground = kGround;
    s.centreX = 33;
    s.body = 5.4;
    s.headScale = kOrlaHead;
    Figure f;
    switch (mood) {
    case 0:
        s.eye1 = {40.25, 22.1};
        s.eye2 = {47, 23.25};
        s.handL = {26, 62};
        s.handR = {40, 62};
        f = standing(s);
        // Calm: hands folded in front, a crescent clip in her hair.
        reach(f, 0, QPointF(31.2, 60), 1, kGround);
        reach(f, 1, QPointF(34.6, 60.5), -1, kGround);
        f.arm[0].late = true;
        f.arm[1].late = true;
        f.plumbSkirt = true;  // her body leans a little, but standing calm her skirt hangs evenly
        f.clip = QPointF(33.2, 16.8);
        f.hairAnchors = {QPointF(23.75, 42.5)};
        break;
    case 1:
        s.eye1 = {35.25, 22};
        s.eye2 = {41.5, 24};
        s.handL = {24, 64};
        s.handR = {44, 31};
        s.bendR = 1;
        f = standing(s);
        hang(f, 0, kGround);
        // Her hand to her chin: the upper arm down and a little out, a bent elbow just beside
        // her body, the forearm rising from it.
        f.arm[1].elbow = f.arm[1].shoulder + QPointF(4.5, 9.5);
        f.arm[1].late = true;
        f.blush = true;
        f.mouth = Mouth::Open;
        f.hairAnchors = {QPointF(19.75, 43)};
        break;
    case 2: {
        const QPointF head(31.9, 23);
        s.eye1 = eyeL(head, 6.8);
        s.eye2 = eyeR(head, 6.8);
        s.handL = {22, 64};
        s.handR = {50, 26};
        s.bendR = 1;
        f = standing(s);
        // Hot: fanning herself with an open hand beside her face, the elbow out by her side,
        // and tugging her collar open with the other hand.
        f.arm[1].elbow = f.arm[1].shoulder + QPointF(8.0, 6.5);
        f.arm[1].late = true;
        f.arm[0].hand = f.neck + QPointF(-1.5, 4.0);
        f.arm[0].elbow = f.arm[0].shoulder + QPointF(-3.5, 9.5);
        f.eyes = Eyes::Closed;
        f.mouth = Mouth::Wavy;
        f.sweat = true;
        f.blush = true;
        f.hairAnchors = {QPointF(13.4, 43)};
        break;
    }
    default:
        s.eye1 = {21.25, 23.4};
        s.eye2 = {28, 22.5};
        s.handL = {20, 62};
        s.handR = {34, 33.5};
        s.bendR = 1;
        s.lean = -1;
        f = standing(s);
        hang(f, 0, kGround);
        // Overloaded: the back of her hand to her temple, the elbow raised beside her head.
        f.arm[1].hand = QPointF(35.5, 17.5);
        f.arm[1].elbow = f.arm[1].shoulder + QPointF(11, -14);
        f.arm[1].late = true;
        f.eyes = Eyes::Squeeze;
        f.mouth = Mouth::Wavy;
        f.blush = true;
        f.dizzy = true;
        f.hairAnchors = {QPointF(38.75, 45.75)};
        break;
    }
    f.hairEnd = 3.7;
    if (!f.clip) {
        // Her crescent clip stays in her hair in every mood, where it sits when she is calm.
        const QPointF mid = (f.eye1 + f.eye2) / 2;
        const double d = std::hypot(f.eye2.x() - f.eye1.x(), f.eye2.y() - f.eye1.y());
        const QPointF across = (f.eye2 - f.eye1) / std::max(d, 1e-6);
        const QPointF down(-across.y(), across.x());
        f.clip = mid + across * (-1.645 * d) + down * (-0.59 * d);
    }
    moodFace(f, mood);
    return f;
}

}  // namespace

const Character& vessa() {
    static const Character c = buildVessa();
    return c;
}

const Character& orla() {
    static const Character c = buildOrla();
    return c;
}

const Outfit& orlaDress() {
    static const Outfit o = buildOrlaDress();
    return o;
}

const std::vector<Outfit>& wardrobe() {
    static const std::vector<Outfit> w = buildWardrobe();
    return w;
}

Figure moodFigure(Free who, int mood) {
    return who == Free::Vessa ? vessaMood(mood) : orlaMood(mood);
}

QString poseName(HeldPose pose) {
    switch (pose) {
    case HeldPose::Crouch:
        return QStringLiteral("crouch");
    case HeldPose::Lie:
        return QStringLiteral("lie");
    case HeldPose::Shower:
        return QStringLiteral("shower");
    case HeldPose::Cat:
        return QStringLiteral("cat");
    }
    return {};
}

Figure walkFigure(Walk heading, int frame) {
    const double d = kVessaD;
    const double phi = 2 * kPi * frame / 8.0;
    // Contact, down, passing, up, then the same with the other leg: the body drops a pixel on
    // the down frames and rises one on the up frames.
    static const int kBob[8] = {0, 1, 0, -1, 0, 1, 0, -1};
    const double bob = -kBob[frame & 7];
    if (heading == Walk::Side) {
        Figure f;
        f.view = View::Side;
        f.facing = 1;
        f.d = d;
        f.b = d;
        f.headScale = kVessaHead;
        const QPointF head(34, 17 - bob);
        f.eye1 = head + QPointF(-0.05 * d, 0);
        f.eye2 = head + QPointF(0.7 * d, 0);
        f.neck = QPointF(32.5, 29.5 - bob);
        f.waist = QPointF(32, 55 - bob);
        // The skirt follows the legs a frame late: its hem swings back as the body moves on.
        const double lag = std::sin(phi - 2 * kPi / 8.0);
        f.hip = QPointF(32 - 0.5 * std::abs(lag), 64.5 - bob);
        f.shoulderHalf = 1.6 * d;
        f.waistHalf = 0.95 * d;
        f.hipHalf = 1.3 * d;
        f.spread = 1.4;  // the skirt flares round the striding legs
        // Foot positions (x offset from the body in strides, lift in eye distances) for the
        // near leg; the far leg takes the same key four frames later.
        struct Key {
            double x;
            double lift;
        };
        // The swinging foot passes well ahead of the planted one, never stacked on it.
        static const Key kKeys[8] = {{1.0, 0.0}, {0.5, 0.0}, {0.0, 0.0}, {-0.5, 0.0}, {-1.0, 0.3}, {-0.45, 0.85}, {0.6, 1.0}, {0.95, 0.35}};
        const double stride = 1.55 * d;
        const double ankleY = kGround - 0.45 * d;
        const double thigh = 0.5 * (ankleY - f.hip.y() + bob - 0.3 * d) * 1.02;
        for (int i = 0; i < 2; ++i) {
            const Key k = kKeys[(frame + (i == 0 ? 0 : 4)) & 7];
            Leg& l = f.leg[i];
            l.hip = QPointF(32 + (i == 0 ? 0.25 : -0.25) * d, 64.5 - bob + 0.3 * d);
            l.ankle = QPointF(32 + k.x * stride, ankleY - k.lift * d);
            // The knee always bends forwards, the way she walks.
            const QPointF kA = joint(l.hip, l.ankle, thigh, thigh, 1);
            const QPointF kB = joint(l.hip, l.ankle, thigh, thigh, -1);
            l.knee = kA.x() > kB.x() ? kA : kB;
            l.toe = 1;
            l.front = i == 0;
            l.far = i == 1;
            // Arms swing against the legs: the near arm goes forwards with the far leg.
            Arm& a = f.arm[i];
            const Key ak = kKeys[(frame + (i == 0 ? 4 : 0)) & 7];
            a.shoulder = f.neck + QPointF(0, 0.5 * d);
            a.hand = QPointF(32.5 + ak.x * 2.2 * d, 61.5 - bob - 0.7 * d * std::abs(ak.x));
            a.elbow = joint(a.shoulder, a.hand, 16, 15.5, 1);
            a.front = i == 0;
        }
        // The far tail trails behind, also a frame late.
        f.hairAnchors = {QPointF(head.x() - 2.9 * d - 0.35 * d * lag, head.y() + 2.4 * d + 0.2 * d * std::abs(lag))};
        return f;
    }
    Stance s;
    s.ground = kGround;
    s.centreX = 32;
    const QPointF head(32.5, 16.6 - bob);
    s.eye1 = eyeL(head, d);
    s.eye2 = eyeR(head, d);
    s.headLift = bob / d;
    vessaBody(s);
    s.handL = {24.5, 60};
    s.handR = {40, 60};
    Figure f = standing(s);
    const double t = kGround - f.neck.y();
    for (int i = 0; i < 2; ++i) {
        // The arms hang by her sides and swing against the legs: the arm swinging forwards
        // rises and comes in towards her middle, the one swinging back rises a little less.
        const double swing = (i == 0 ? 1 : -1) * std::sin(phi);
        const int out = i == 0 ? -1 : 1;
        Arm& a = f.arm[i];
        a.hand = a.shoulder + QPointF(out * 0.75 * d - out * 0.6 * d * std::max(0.0, swing), 0.3 * t - 2.4 * std::abs(swing));
        a.elbow = a.shoulder + (a.hand - a.shoulder) * 0.48 + QPointF(out * 0.7, 0);
        a.front = true;
    }
    for (int i = 0; i < 2; ++i) {
        const double sg = i == 0 ? 1 : -1;
        // Each step lifts the foot clear and bends the knee, so she walks rather than shuffles.
        const double lift = std::max(0.0, sg * std::sin(phi)) * 1.9 * d;
        f.leg[i].ankle.ry() -= lift;
        f.leg[i].knee.ry() -= lift * 0.55;
        f.leg[i].knee.rx() += (i == 0 ? -0.2 : 0.2) * lift;
    }
    if (heading == Walk::Back) {
        f.view = View::Back;
    }
    return f;
}

Figure poseFigure(HeldPose pose) {
    const double d = kVessaD;
    auto base = [&](QPointF head, double neckY, double waistY, double hipY) {
        Figure f;
        f.d = d;
        f.b = d;
        f.headScale = kVessaHead;
        f.eye1 = eyeL(head, d);
        f.eye2 = eyeR(head, d);
        f.neck = QPointF(head.x(), neckY);
        f.waist = QPointF(head.x(), waistY);
        f.hip = QPointF(head.x(), hipY);
        f.shoulderHalf = 1.6 * d;
        f.waistHalf = 0.95 * d;
        f.hipHalf = 1.3 * d;
        for (int i = 0; i < 2; ++i) {
            const double sg = i == 0 ? -1 : 1;
            f.arm[i].shoulder = f.neck + QPointF(sg * 1.1 * d, 0.55 * d);
            f.leg[i].hip = f.hip + QPointF(sg * 0.65 * d, 0);
            f.leg[i].toe = static_cast<int>(sg);
        }
        return f;
    };
    switch (pose) {
    case HeldPose::Crouch: {
        // Squatting with the arms round the knees; the skirt drapes over them.
        Figure f = base({32, 57}, 70.5, 84, 96);
        f.spread = 1.35;
        f.tailLength = 5.5;
        for (int i = 0; i < 2; ++i) {
            const double sg = i == 0 ? -1 : 1;
            Leg& l = f.leg[i];
            l.knee = QPointF(32 + sg * 2.3 * d, 104);
            l.ankle = QPointF(32 + sg * 0.9 * d, kGround - 0.45 * d);
            Arm& a = f.arm[i];
            a.hand = QPointF(32 + sg * 0.45 * d, 97);
            a.elbow = joint(a.shoulder, a.hand, 14, 13, i == 0 ? 1 : -1);
            a.late = true;
        }
        f.eyes = Eyes::Happy;
        f.blush = true;
        return f;
    }
    case HeldPose::Lie: {
        // Lying on her front, chin on her hands, feet up behind her.
        Figure f = base({13.5, 96}, 115, 118, 118.5);
        f.neck = QPointF(22, 116);
        f.waist = QPointF(36, 119.5);
        f.hip = QPointF(44, 120.5);
        f.shoulderHalf = 1.25 * d;
        f.waistHalf = 0.8 * d;
        f.hipHalf = 1.05 * d;
        f.tailLength = 4;
        f.hairAnchors = {QPointF(4.5, 106), QPointF(25, 106)};
        f.headScale = 1.12;  // lying close to the cell's edge, her head a little smaller
        f.tailSpring = 1.7;  // her tails lie on the floor beside her head
        for (int i = 0; i < 2; ++i) {
            Leg& l = f.leg[i];
            l.hip = QPointF(46, 120.5);
            l.knee = QPointF(55 + i, 123.6);
            l.ankle = QPointF(50 + 5 * i, 106 + 2 * i);
            l.toe = -1;
            l.front = i == 1;
            // Elbows on the floor, forearms up, her chin resting on her two hands: the hands
            // sit just under her chin, one beside the other, the face drawn over their tops.
            Arm& a = f.arm[i];
            a.shoulder = QPointF(21 + 3 * i, 114);
            a.elbow = QPointF(12 + 7 * i, 123);
            a.hand = QPointF(11.5 + 5 * i, 108.5);
            a.front = true;
            a.late = false;
        }
        f.eyes = Eyes::Happy;
        f.mouth = Mouth::Smile;
        f.blush = true;
        f.shift(QPointF(2, 0));  // the tails stay inside the cell
        return f;
    }
    case HeldPose::Shower: {
        Stance s;
        s.ground = kGround;
        s.centreX = 32;
        const QPointF head(32, 16.6);
        s.eye1 = eyeL(head, d);
        s.eye2 = eyeR(head, d);
        s.handL = {22, 13};
        s.handR = {42, 13};
        vessaBody(s);
        s.bendL = -1;
        s.bendR = 1;
        Figure f = standing(s);
        f.arm[0].late = true;
        f.arm[1].late = true;
        f.eyes = Eyes::Closed;
        f.mouth = Mouth::Open;
        return f;
    }
    case HeldPose::Cat: {
        // Sitting low on her heels like a cat, paws up under the chin, the skirt spread wide
        // on the floor and a tail curling up beside her.
        Figure f = base({32, 60}, 73.5, 92, 106);
        f.spread = 1.35;
        f.tailLength = 5.5;
        f.catTail = {QPointF(38, 118), QPointF(48, 119), QPointF(55, 112), QPointF(56, 102), QPointF(52, 96)};
        for (int i = 0; i < 2; ++i) {
            const double sg = i == 0 ? -1 : 1;
            Leg& l = f.leg[i];
            l.knee = QPointF(32 + sg * 1.9 * d, 121);
            l.ankle = QPointF(32 + sg * 3.1 * d, kGround - 0.45 * d);
            Arm& a = f.arm[i];
            a.hand = QPointF(32 + sg * 1.6 * d, 72.5);
            a.elbow = joint(a.shoulder, a.hand, 12, 11, i == 0 ? -1 : 1);
            a.kind = Hand::Paw;
            a.late = true;
        }
        f.catEars = true;
        f.eyes = Eyes::Happy;
        f.mouth = Mouth::Cat;
        f.blush = true;
        return f;
    }
    }
    return vessaMood(0);
}

Figure motionFigure(Motion motion, int frame) {
    Figure f = vessaMood(0);
    if (frame == 0) {
        return f;
    }
    const double d = f.d;
    if (motion == Motion::Wave) {
        // A wave held up and out beside her, clear of her hair: the hand sways at the top.
        static const QPointF hands[8] = {{41.5, 61}, {50, 44}, {56, 27}, {59, 15}, {55, 12}, {60, 14}, {56, 17}, {48, 44}};
        Arm& a = f.arm[1];
        reach(f, 1, hands[frame], frame >= 2 && frame <= 6 ? 1 : -1, kGround);
        a.late = frame >= 2 && frame <= 6;
        a.kind = Hand::Open;
        f.mouth = frame >= 2 && frame <= 6 ? Mouth::Open : Mouth::Smile;
        return f;
    }
    static const QPointF left[8] = {{30.3, 57.5}, {29.5, 44}, {29, 2}, {30, -3.5}, {30, -3.5}, {33, -3}, {27, -3}, {29.5, 50}};
    static const QPointF right[8] = {{34.2, 57.5}, {35, 44}, {37, 2}, {36, -3.5}, {36, -3.5}, {39, -2.5}, {33, -3.5}, {35, 50}};
    const double sway = frame == 5 ? 1.5 : frame == 6 ? -1.5 : 0;
    Stance s;
    s.ground = kGround;
    s.centreX = 32;
    const QPointF head(35 + sway, frame >= 2 && frame <= 6 ? 16.8 : 16.4);
    s.eye1 = eyeL(head, d, sway * 0.06);
    s.eye2 = eyeR(head, d, sway * 0.06);
    s.handL = left[frame];
    s.handR = right[frame];
    s.bendL = frame >= 2 && frame <= 6 ? -1 : 1;
    s.bendR = frame >= 2 && frame <= 6 ? 1 : -1;
    s.lean = sway * 0.5;
    vessaBody(s);
    Figure g = standing(s);
    g.hairAnchors = f.hairAnchors;
    g.arm[0].kind = Hand::Open;
    g.arm[0].late = true;
    g.arm[1].late = true;
    g.eyes = frame >= 2 && frame <= 6 ? Eyes::Closed : Eyes::Open;
    g.mouth = frame == 3 || frame == 4 ? Mouth::Open : Mouth::Smile;
    return g;
}

Figure menuFigure(const Character& who, int mood) {
    // A head drawn for the 18 × 18 tray icon: the face fills it, the eyes are three pixels wide
    // with a highlight, and the mood's cue sits inside the icon.
    Figure f;
    f.d = 4.1;
    f.b = 2.8;
    // The eyes start on row 8, under the cues' corners: the sparkle top right, the "!" top
    // middle, the drop at the left edge.
    const QPointF m(9, 10);
    const double tilt = mood == 1 ? -0.1 : mood == 3 ? 0.12 : 0;
    f.eye1 = m - QPointF(std::cos(tilt), std::sin(tilt)) * (f.d / 2);
    f.eye2 = m + QPointF(std::cos(tilt), std::sin(tilt)) * (f.d / 2);
    f.neck = QPointF(9, 17.6);
    f.waist = QPointF(9, 26);
    f.hip = QPointF(9, 30);
    f.shoulderHalf = 6.4;
    f.waistHalf = 4;
    f.hipHalf = 5;
    for (int i = 0; i < 2; ++i) {
        const int sg = i == 0 ? -1 : 1;
        f.arm[i].shoulder = f.neck + QPointF(sg * 4.5, 1.5);
        f.arm[i].elbow = f.arm[i].shoulder + QPointF(0, 6);
        f.arm[i].hand = f.arm[i].elbow + QPointF(0, 6);
        f.arm[i].kind = Hand::Hidden;
        f.leg[i].hip = f.hip + QPointF(sg * 2, 0);
        f.leg[i].knee = f.leg[i].hip + QPointF(0, 10);
        f.leg[i].ankle = f.leg[i].knee + QPointF(0, 10);
    }
    if (who.hair == HairKind::TwinTails) {
        f.hairAnchors = {QPointF(0.8, 13.5), QPointF(17.2, 13.5)};
        f.tailLength = 2.6;
    } else {
        f.hairEnd = 2.4;
    }
    moodFace(f, mood);
    f.roof = 0;
    f.trayHead = true;
    f.room = QRectF(0, 0, 18, 18);
    return f;
}

namespace {

std::vector<Premium> buildPremiums() {
    std::vector<Premium> list;
    {
        Premium p;
        p.id = QStringLiteral("lavender");
        p.width = 1536;
        p.height = 1024;
        p.look.hair = HairKind::LongStraight;
        p.look.eyeShape = EyeShape::Sleepy;
        p.look.hairTone = Tone{Rgb{66, 52, 104}, Rgb{136, 122, 184}, Rgb{182, 172, 222}, Rgb{232, 226, 250}};
        p.look.eye = Rgb{140, 100, 214};
        p.look.skin = skinTone();
        // A white blouse with puffed sleeves and a violet bow over a long violet skirt with a
        // lace hem; a big bow in her hair.
        p.outfit = make("brisa", Rgb{248, 244, 252}, Rgb{104, 78, 176}, Rgb{104, 78, 176}, Rgb{120, 100, 170});
        p.outfit.collar = Collar::Ruffle;
        p.outfit.sleeves = 1;
        p.outfit.puff = true;
        p.outfit.tie = true;
        p.outfit.hem = 1.35;
        p.outfit.scallops = true;
        p.outfit.flare = 0.85;
        p.outfit.belt = true;
        p.look.accessory = Accessory::Bow;
        p.look.accessoryColour = Rgb{124, 86, 200};
        p.idle = Idle::HoldElbow;
        p.poses = {PremiumPose{{24, 8, 344, 1000}, {179, 102}, {218, 86}, {137, 164}, {302, 247}, {}},
                   PremiumPose{{380, 132, 340, 870}, {540, 247}, {580, 224}, {674, 647}, {462, 397}, {}},
                   PremiumPose{{738, 4, 316, 996}, {870, 87}, {908, 103}, {913, 38}, {989, 260}, {}},
                   PremiumPose{{1056, 340, 476, 650}, {1242, 452}, {1284, 432}, {1410, 560}, {1174, 628}, {}}};
        p.fan = {{1367, 466}, {1415, 472}, {1455, 492}, {1486, 532}, {1500, 576}, {1493, 622}, {1484, 646}, {1419, 610},
                 {1416, 639}, {1407, 653}, {1381, 648}, {1361, 619}, {1358, 596}, {1364, 579}, {1375, 570}};
        list.push_back(p);
    }
    {
        Premium p;
        p.id = QStringLiteral("chestnut");
        p.width = 1774;
        p.height = 887;
        p.look.hair = HairKind::Bob;
        p.look.eyeShape = EyeShape::Round;
        p.look.freckles = true;
        p.look.hairTone = Tone{Rgb{58, 28, 20}, Rgb{108, 58, 36}, Rgb{156, 90, 54}, Rgb{206, 140, 94}};
        p.look.eye = Rgb{204, 142, 70};
        p.look.skin = skinTone();
        // A cream shirt under a caramel cardigan, a pleated forest-green skirt, and a wine-red
        // band in her bob.
        p.outfit = make("ilka", Rgb{252, 246, 232}, Rgb{62, 118, 84}, Rgb{196, 146, 84}, Rgb{130, 80, 50});
        p.outfit.collar = Collar::Shirt;
        p.outfit.jacket = true;
        p.outfit.sleeves = 3;
        p.outfit.hem = 1.3;
        p.outfit.pleats = true;
        p.outfit.flare = 0.85;
        p.look.accessory = Accessory::Headband;
        p.look.accessoryColour = Rgb{196, 50, 74};
        p.idle = Idle::HandOnHip;
        p.poses = {PremiumPose{{75, 0, 280, 885}, {176, 101}, {213, 87}, {263, 183}, {132, 97}, {}},
                   PremiumPose{{492, 85, 342, 796}, {651, 172}, {692, 186}, {588, 192}, {750, 204}, {}},
                   PremiumPose{{881, 0, 330, 885}, {999, 87}, {1034, 97}, {1090, 174}, {1083, 75}, {}},
                   PremiumPose{{1216, 255, 555, 610}, {1463, 374}, {1503, 350}, {1380, 435}, {1550, 456}, {}}};
        p.postures = {Posture::Lean, Posture::Crouch, Posture::Stand, Posture::Sit};
        p.fan = {{1340, 379}, {1380, 380}, {1416, 400}, {1442, 430}, {1454, 467}, {1443, 493}, {1370, 476},
                 {1365, 494}, {1340, 509}, {1313, 510}, {1314, 478}, {1320, 452}, {1346, 440}};
        list.push_back(p);
    }
    {
        Premium p;
        p.id = QStringLiteral("rose");
        p.width = 1536;
        p.height = 1024;
        p.look.hair = HairKind::LongWavy;
        p.look.eyeShape = EyeShape::Cat;
        p.look.fang = true;
        p.head = 1.0;  // her hot pose stands with her head close to the next rectangle
        // A cool magenta, apart from the warm pink of her flush and sash.
        p.look.hairTone = Tone{Rgb{92, 34, 92}, Rgb{166, 74, 164}, Rgb{210, 116, 204}, Rgb{246, 196, 242}};
        p.look.eye = Rgb{146, 86, 206};
        p.look.skin = skinTone();
        // A deep rose sundress with cream dots and sash, clearly apart from her skin, her hair
        // and her flush, and from the white blouses of the others.
        p.outfit = make("tuva", Rgb{196, 64, 112}, Rgb{196, 64, 112}, Rgb{252, 236, 226}, Rgb{120, 30, 62});
        p.outfit.dress = true;
        p.outfit.collar = Collar::Shirt;
        p.outfit.sleeves = 1;
        p.outfit.hem = 1.3;
        p.outfit.sash = true;
        p.outfit.dots = true;
        p.outfit.flare = 0.55;  // a slim sundress
        p.look.accessory = Accessory::Flower;
        p.look.accessoryColour = Rgb{255, 120, 160};
        p.idle = Idle::BehindBack;
        p.poses = {PremiumPose{{40, 8, 332, 1008}, {188, 94}, {229, 104}, {273, 157}, {302, 250}, {}},
                   PremiumPose{{412, 126, 330, 878}, {569, 226}, {620, 241}, {630, 290}, {463, 428}, {}},
                   PremiumPose{{764, 4, 282, 1000}, {891, 103}, {937, 84}, {974, 214}, {822, 263}, {{1000, 812, 50, 130}}},
                   PremiumPose{{1002, 291, 533, 660}, {1237, 419}, {1289, 392}, {1184, 498}, {1400, 534},
                               {{1002, 291, 47, 519}, {1002, 920, 30, 31}}}};
        p.postures = {Posture::Stand, Posture::Crouch, Posture::Bend, Posture::Sit};
        p.fan = {{1091, 490}, {1116, 462}, {1154, 442}, {1196, 437}, {1233, 449}, {1258, 474}, {1272, 509}, {1276, 550},
                 {1191, 549}, {1192, 573}, {1184, 589}, {1168, 589}, {1142, 566}, {1139, 546}, {1147, 525}};
        list.push_back(p);
    }
    return list;
}

}  // namespace

const std::vector<Premium>& premiums() {
    static const std::vector<Premium> list = buildPremiums();
    return list;
}

Figure premiumFigure(const Premium& p, int pose, const PremiumPlace& place) {
    const PremiumPose& pp = p.poses[static_cast<std::size_t>(pose)];
    const Posture posture = p.postures[static_cast<std::size_t>(pose)];
    // Laid out relative to the rectangle's corner in the picture, then moved there.
    const QPointF origin = pp.rect.topLeft();
    auto g = [&](QPointF sheet) { return (sheet - origin) * place.k; };
    const double w = place.right - place.origin.x();
    const double ground = place.ground - place.origin.y();
    const QPointF e1 = g(pp.eye1);
    const QPointF e2 = g(pp.eye2);
    const QPointF hand = g(pp.hand);
    const QPointF m = (e1 + e2) / 2;
    const double d = std::hypot(e2.x() - e1.x(), e2.y() - e1.y());
    const bool handLeft = hand.x() < m.x();
    // The body of every pose is the body she has standing: eyes to ground as in the free pair.
    const double tRef = kGround - 16.5 - 2.55 * kVessaD;  // neck to ground, standing
    const QPointF across = e2 - e1;
    const QPointF down = QPointF(-across.y(), across.x()) / d;
    // A bigger head than the free companions' against the same eyes.
    const double head = p.head;
    const QPointF chin = m + down * (kChinDrop * d * head);
    const double cx = std::min(std::clamp(m.x() + (w / 2 - m.x()) * 0.35, w * 0.3, w * 0.7), std::max(w / 2, w - 2.6 * d));
    Figure f;
    auto trunk = [&](double torsoScale, double neckToHips = 0.45) {
        f.d = d;
        f.headScale = head;
        f.b = d;
        f.eye1 = e1;
        f.eye2 = e2;
        f.neck = QPointF(chin.x() + (cx - chin.x()) * neckToHips, chin.y() + 0.45 * d);
        const double torso = 0.37 * tRef * torsoScale;
        f.hip = QPointF(cx, f.neck.y() + torso);
        f.waist = QPointF(f.neck.x() + (cx - f.neck.x()) * 0.7, f.neck.y() + torso * 0.73);
        f.shoulderHalf = 1.6 * d;
        f.waistHalf = 0.95 * d;
        f.hipHalf = 1.3 * d;
        for (int i = 0; i < 2; ++i) {
            const int sg = i == 0 ? -1 : 1;
            f.arm[i].shoulder = f.neck + QPointF(sg * (f.shoulderHalf - 0.5 * d), 0.55 * d);
            f.leg[i].hip = f.hip + QPointF(sg * 0.65 * d, 0.2 * d);
            f.leg[i].toe = sg;
        }
    };
    const double armReach = 0.33 * tRef;
    auto reachArm = [&](int side, QPointF to, int bend) {
        Arm& a = f.arm[side];
        a.hand = to;
        a.elbow = joint(a.shoulder, to, armReach * 0.52, armReach * 0.48, bend);
        const double reach = std::hypot(to.x() - a.shoulder.x(), to.y() - a.shoulder.y());
        if (to.y() > a.shoulder.y() - 3.6 * d && reach < 0.75 * armReach) {
            // A hand brought up to the face folds the arm: the elbow drops a little out from
            // the shoulder and the forearm rises across the collar to the face, never down the
            // middle of the chest and never flung out sideways.
            // The elbow goes far enough out that the forearm rises beside the upper arm as a
            // limb of its own, not folded back over it like a sleeve with a loose hand.
            const int out = side == 0 ? -1 : 1;
            a.elbow = a.shoulder + QPointF(out * 1.9 * d, 0.5 * armReach * 0.52);
            // ...as far out as her rectangle leaves room for the elbow and its outline.
            a.elbow.setX(std::clamp(a.elbow.x(), std::min(a.shoulder.x(), 1 + 0.55 * d), std::max(a.shoulder.x(), w - 1 - 0.55 * d)));
        } else if (to.y() > a.shoulder.y() - 1.5 * d) {
            const QPointF other = joint(a.shoulder, to, armReach * 0.52, armReach * 0.48, -bend);
            if (other.y() > a.elbow.y()) {
                a.elbow = other;
            }
        }
    };
    const int anchored = handLeft ? 0 : 1;
    const int free = 1 - anchored;
    const int freeSign = free == 0 ? -1 : 1;
    switch (posture) {
    case Posture::Stand:
    case Posture::Lean: {
        Stance s;
        s.eye1 = e1;
        s.eye2 = e2;
        s.ground = ground;
        s.centreX = cx;
        s.body = d;
        s.headScale = head;
        s.feetApart = posture == Posture::Lean ? 0.7 : 1.0;
        s.lean = posture == Posture::Lean ? -freeSign * 0.5 * d : 0;
        s.handL = hand;
        s.handR = hand;
        f = standing(s);
        if (posture == Posture::Lean) {
            // Weight on one leg, the other knee bent in front of it, toes turned in.
            Leg& bent = f.leg[free];
            bent.knee += QPointF(-freeSign * 1.1 * d, -0.2 * d);
            bent.ankle += QPointF(-freeSign * 0.35 * d, -0.1 * d);
            bent.front = true;
            f.leg[anchored].front = false;
        }
        break;
    }
    case Posture::Kneel: {
        // Kneeling upright on her heels, knees together, the skirt pooled round them and her
        // shoes peeking out over its hem, toes turned out.
        trunk(1.0);
        for (int i = 0; i < 2; ++i) {
            const int sg = i == 0 ? -1 : 1;
            Leg& l = f.leg[i];
            l.knee = QPointF(cx + sg * 0.6 * d, ground - 0.6 * d);
            l.ankle = QPointF(cx + sg * 1.25 * d, ground - 0.45 * d);
            l.toe = sg;
            l.front = false;
        }
        // The skirt swells over her lap at once and falls to the floor round her knees, so she
        // reads as kneeling, not as standing in a long skirt.
        f.spread = 1.15;
        f.hemToFloor = true;
        f.feetPeek = true;
        break;
    }
    case Posture::Bend: {
        // Bent forward with the knees giving way: one hand on a knee, tired. Her body keeps
        // the length it has standing; she is lower only because her knees bend.
        trunk(1.0, 0.7);
        f.shoulderHalf *= 0.9;
        for (int i = 0; i < 2; ++i) {
            f.arm[i].shoulder = f.neck + QPointF((i == 0 ? -1 : 1) * (f.shoulderHalf - 0.5 * d), 0.55 * d);
        }
        for (int i = 0; i < 2; ++i) {
            const int sg = i == 0 ? -1 : 1;
            Leg& l = f.leg[i];
            l.ankle = QPointF(cx + sg * 1.15 * d, ground - 0.45 * d);
            // The knees give way and knock together under the hem, the shins splaying out.
            l.knee = QPointF(cx + sg * 0.4 * d, l.hip.y() + 0.42 * (l.ankle.y() - l.hip.y()));
        }
        // Bent over, the skirt hangs nearly straight down from the hips instead of flaring.
        f.spread = 0.85;
        f.hairSpread = 0.65;  // and the long hair falls forward, close round her
        break;
    }
    case Posture::Crouch: {
        // Crouching low to look at you: the body, arms, skirt and legs she has standing, her
        // height lost in the knees, which come forward and together with the thighs nearly
        // level, the shins splaying out to her shoes under the hem.
        trunk(1.0);
        const double ankleY = ground - 0.45 * d;
        for (int i = 0; i < 2; ++i) {
            const int sg = i == 0 ? -1 : 1;
            Leg& l = f.leg[i];
            l.ankle = QPointF(cx + sg * 1.3 * d, ankleY);
            l.knee = QPointF(cx + sg * 0.6 * d, std::min(l.hip.y() + 1.2 * d, ankleY - 4.2 * d));
            l.toe = sg;
            l.front = true;
        }
        // The skirt stretches over her lap and the knees under it, and falls from them.
        f.spread = 1.3;
        break;
    }
    case Posture::Sit:
        break;
    }
    if (posture == Posture::Sit) {
        f.d = d;
        f.headScale = head;
        f.b = d;
        f.eye1 = e1;
        f.eye2 = e2;
        f.neck = QPointF(chin.x() + 0.2 * d, chin.y() + 0.45 * d);
        const double hipY = ground - 1.0 * d;
        const double sx = f.neck.x() + 0.3 * d;
        // The waist sits low above her lap, so the skirt begins right under the sash.
        f.waist = QPointF(sx, f.neck.y() + (hipY - f.neck.y()) * 0.7);
        f.hip = QPointF(sx + 0.2 * d, hipY);
        f.shoulderHalf = 1.6 * d;
        f.waistHalf = 0.95 * d;
        f.hipHalf = 1.3 * d;
        // Sitting on the floor with her legs folded to one side under her skirt, which pools
        // round her on the floor; nothing of her legs pokes out.
        f.spread = 1.3;
        f.hemToFloor = true;
        f.feetPeek = true;
        f.lap = true;  // her thighs show under the skirt, folded to the side
        const int away = handLeft ? 1 : -1;  // the legs fold away from the fan
        for (int i = 0; i < 2; ++i) {
            Leg& l = f.leg[i];
            l.hip = f.hip + QPointF((i == 0 ? -0.6 : 0.6) * d, -0.4 * d);
            l.knee = QPointF(sx + away * (2.7 + 0.25 * i) * d, ground - (1.0 - 0.2 * i) * d);
            l.knee.setX(std::clamp(l.knee.x(), 1.6 * d, w - 1.6 * d));
            // Her feet, tucked to the other side, peek out over the hem side by side.
            l.ankle = QPointF(sx - away * (1.0 + (i == (away > 0 ? 0 : 1) ? 1.1 : 0.0)) * d, ground - 0.45 * d);
            l.toe = -away;
            l.front = false;
            Arm& a = f.arm[i];
            const int sg = i == 0 ? -1 : 1;
            a.shoulder = f.neck + QPointF(sg * (f.shoulderHalf - 0.5 * d), 0.55 * d);
        }
        // The fan is held at its guards, the lowest point of its outline: the forearm reaches
        // them from below the paper, the fist closes round them.
        for (const QPointF& pt : p.fan) {
            f.fan.push_back(g(pt));
        }
        QPointF pivot = f.fan.front();
        for (const QPointF& pt : f.fan) {
            if (pt.y() > pivot.y()) {
                pivot = pt;
            }
        }
        Arm& fanArm = f.arm[anchored];
        fanArm.hand = pivot;
        // The elbow rests low beside her body, the forearm rising from it to the guards.
        fanArm.elbow = QPointF(fanArm.shoulder.x() + (pivot.x() - fanArm.shoulder.x()) * 0.55,
                               std::max(fanArm.shoulder.y(), pivot.y()) + 1.6 * d);
        Arm& other = f.arm[free];
        // The other arm hangs by her side, the hand resting on her lap.
        other.elbow = other.shoulder + QPointF(away * 0.45 * d, 2.3 * d);
        other.hand = QPointF(sx + away * 0.9 * d, ground - 2.2 * d);
    } else {
        // The anchored hand goes where the sheet says; the free one follows the posture.
        const bool high = hand.y() < m.y() + 3 * d;
        reachArm(anchored, hand, high ? (anchored == 0 ? -1 : 1) : (anchored == 0 ? 1 : -1));
        if (!high) {
            // A hand held low comes from the shoulder with the elbow out beside her body; an
            // elbow bent in across the chest makes the arm seem to start in its middle.
            Arm& a = f.arm[anchored];
            const int out = anchored == 0 ? -1 : 1;
            const QPointF outer = joint(a.shoulder, hand, armReach * 0.52, armReach * 0.48, anchored == 0 ? -1 : 1);
            const QPointF inner = joint(a.shoulder, hand, armReach * 0.52, armReach * 0.48, anchored == 0 ? 1 : -1);
            a.elbow = out * (outer.x() - inner.x()) >= 0 ? outer : inner;
            // ...as far out as her rectangle leaves room for the elbow and its outline.
            a.elbow.setX(std::clamp(a.elbow.x(), 1 + 0.8 * d, w - 1 - 0.8 * d));
        }
        f.arm[anchored].late = hand.y() < m.y() + 4 * d;
        if (hand.y() < m.y() - 1.0 * d) {
            // A hand on top of her head: the arm lifted over her hair, the elbow out beside her
            // head, so the hand is seen to belong to her.
            Arm& a = f.arm[anchored];
            const int out = anchored == 0 ? -1 : 1;
            a.elbow = QPointF(std::clamp(m.x() + out * 2.6 * d * head, 1.3 * d, w - 1.3 * d), m.y() + 0.4 * d);
            a.raised = true;
        }
        QPointF rest;
        switch (posture) {
        case Posture::Kneel:
            rest = QPointF(cx + freeSign * 0.9 * d, f.hip.y() + 1.2 * d);  // on the lap
            break;
        case Posture::Bend: {
            // Towards the knee, as far as her arm reaches: the hand stops at her hip, never
            // stretched down the thigh by an arm longer than her body.
            const QPointF knee = f.leg[free].knee + QPointF(-freeSign * 0.6 * d, -0.5 * d);
            const QPointF from = f.arm[free].shoulder;
            const double far = std::hypot(knee.x() - from.x(), knee.y() - from.y());
            rest = far > 0.9 * armReach ? from + (knee - from) * (0.9 * armReach / far) : knee;
            break;
        }
        case Posture::Crouch:
            // On her thigh above the knee, as far down as her arm reaches.
            rest = QPointF(f.leg[free].knee.x() + freeSign * 0.5 * d,
                           std::min(f.leg[free].knee.y() - 0.6 * d, f.arm[free].shoulder.y() + armReach * 0.98));
            break;
        default:
            rest = f.arm[free].shoulder + QPointF(freeSign * 0.5 * d, armReach * 0.95);
            break;
        }
        reachArm(free, rest, free == 0 ? 1 : -1);
        if (posture == Posture::Crouch) {
            // The elbow stays out beside her body, never across her chest.
            Arm& a = f.arm[free];
            a.elbow = QPointF(a.shoulder.x() + freeSign * 0.45 * d, a.shoulder.y() + 0.52 * (a.hand.y() - a.shoulder.y()));
        }
        f.arm[free].late = posture == Posture::Kneel || posture == Posture::Bend || posture == Posture::Crouch;
        if (pose == 0) {
            Arm& a = f.arm[free];
            switch (p.idle) {
            case Idle::HoldElbow: {
                // The forearm across her waist, the hand cupping the other arm's elbow.
                const QPointF elbow = f.arm[anchored].elbow;
                a.hand = elbow + QPointF(freeSign * 0.7 * d, 0.5 * d);
                a.elbow = a.shoulder + QPointF(freeSign * 0.35 * d, 0.62 * armReach);
                break;
            }
            case Idle::HandOnHip: {
                // The hand on her hip, the elbow bent out to the side.
                a.hand = QPointF(f.hip.x() + freeSign * (f.hipHalf + 0.1 * d), f.waist.y() + 0.45 * (f.hip.y() - f.waist.y()));
                a.elbow = a.shoulder + QPointF(freeSign * 2.3 * d, 0.48 * (a.hand.y() - a.shoulder.y()));
                a.elbow.setX(std::clamp(a.elbow.x(), 1.4 * d, w - 1.4 * d));
                break;
            }
            case Idle::BehindBack:
                // The arm goes down beside her and the hand hides behind her back.
                a.elbow = a.shoulder + QPointF(freeSign * 0.55 * d, 0.5 * armReach);
                a.hand = QPointF(f.hip.x() + freeSign * 0.3 * d, f.waist.y() + 0.3 * d);
                a.front = false;
                break;
            }
        }
    }
    f.handsBesideFeatures = true;
    f.hairEnd = p.look.hair == HairKind::Bob ? 1.6 : 5.2;
    f.hairAnchors = {g(pp.hair)};
    f.lockStrands = true;
    // The crown keeps its round shape unless it would leave the rectangle.
    const double top = place.top - place.origin.y();
    const double crown = m.y() - (0.3 + kCapRise) * d * head;
    if (crown < top + 0.5) {
        f.crownTop = top + 0.5;
    }
    moodFace(f, pose);
    f.shift(place.origin);
    f.roof = place.top;
    // Cues and ornaments keep two art pixels below the room's top, so the detail view's crop
    // never cuts them.
    f.room = QRectF(place.origin.x() + 1, place.top + 2, place.right - place.origin.x() - 2, place.ground - place.top - 2);
    return f;
}

}  // namespace artgen

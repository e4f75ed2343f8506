// Short frame-by-frame animations of the first companion (a wave and a stretch), the sheets
// they are drawn from, the conditions under which one may play, the player that steps through
// the frames and the view that draws a frame over her picture.
#pragma once

#include "core/muse_character.h"
#include "growth/dressup_look.h"
#include "growth/pet_outfit.h"
#include "platform/scheduler.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace pellwick {

class ResourceBundle;

enum class PetMotion { wave, stretch };

namespace PetMotions {
const std::array<PetMotion, 2>& allCases();
QString rawValue(PetMotion motion);
std::optional<PetMotion> fromRawValue(const QString& raw);
inline constexpr int frameCount = 8;  // frames on a motion sheet
// Frame indices in play order.
const std::vector<int>& sequence(PetMotion motion);
double frameSeconds(PetMotion motion);  // 0.14 for the wave, 0.2 for the stretch
double duration(PetMotion motion);      // sequence length × frameSeconds
// "thermal-muse-motion-<motion><outfit suffix>-v1"; only the first companion has motions.
std::optional<QString> resource(PetMotion motion, MuseCharacter character, PetOutfit outfit = PetOutfit::classic);
}  // namespace PetMotions

namespace PetMotionLayout {
inline const QSizeF canvas{256, 512};   // the companion's still picture
inline const QSizeF cell{352, 560};     // one frame of a motion sheet
inline const QPointF origin{48, 48};    // the canvas's top-left corner inside a cell
// The eight frames of a 2,816 × 560 sheet, recoloured for the look; empty otherwise.
std::vector<QImage> loadFrames(const QString& resource, const ResourceBundle& bundle,
                               const DressupLook& look = DressupLook());
}  // namespace PetMotionLayout

struct PetMotionConditions {
    bool hasArtwork = true;
    bool isCool = true;
    bool reduceMotion = false;
    bool lowPower = false;
    bool petVisible = true;
    bool walking = false;

    bool canPlay() const { return hasArtwork && isCool && petVisible && !reduceMotion && !lowPower && !walking; }
    bool operator==(const PetMotionConditions&) const = default;
};

class PetMotionPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr double fadeSeconds = 0.15;  // cross-fade of the floating picture
    static constexpr double clearDelaySeconds = 0.25;

    using ConditionsProvider = std::function<PetMotionConditions(PetMotion)>;
    using CharacterProvider = std::function<MuseCharacter()>;
    using OutfitProvider = std::function<PetOutfit(MuseCharacter)>;
    using LookProvider = std::function<DressupLook()>;
    using FlagProvider = std::function<bool()>;

    // Until the owner installs its closures nothing plays: the initial conditions say the
    // companion is not visible. `clearPose` lets a held pose give way to a motion.
    PetMotionPlayer(Scheduler& scheduler, const ResourceBundle& bundle, OutfitProvider outfit, LookProvider look,
                    std::function<void()> clearPose, QObject* parent = nullptr);
    ~PetMotionPlayer() override;
    static PetMotionPlayer& shared();

    void setConditions(ConditionsProvider conditions) { conditions_ = std::move(conditions); }
    void setCharacter(CharacterProvider character) { character_ = std::move(character); }
    void setClearPose(std::function<void()> clearPose) { clearPose_ = std::move(clearPose); }
    // The desktop's reduce-motion and low-power settings; each blocks motions when true.
    // Until installed both answer false and only the conditions closure decides.
    void setReduceMotion(FlagProvider reduceMotion) { reduceMotion_ = std::move(reduceMotion); }
    void setLowPower(FlagProvider lowPower) { lowPower_ = std::move(lowPower); }

    const QImage& frame() const { return frame_; }
    std::optional<PetMotion> current() const { return current_; }
    PetMotionConditions conditions(PetMotion motion) const;

    // True when the motion started.
    bool play(PetMotion motion, const ResourceBundle* bundle = nullptr);
    // Ends any motion at once, frame included.
    void stop();

signals:
    void frameChanged(const QImage& frame);
    void currentChanged(std::optional<pellwick::PetMotion> current);

private:
    void step(PetMotion motion, std::vector<QImage> frames, size_t index, quint64 run);
    void finish();
    void setFrame(const QImage& frame);
    void setCurrent(std::optional<PetMotion> motion);

    Scheduler& scheduler_;
    const ResourceBundle& bundle_;
    OutfitProvider outfit_;
    LookProvider look_;
    std::function<void()> clearPose_;
    ConditionsProvider conditions_;
    CharacterProvider character_;
    FlagProvider reduceMotion_;
    FlagProvider lowPower_;

    QImage frame_;
    std::optional<PetMotion> current_;
    std::optional<TaskId> task_;
    std::optional<TaskId> clearTask_;
    quint64 run_ = 0;  // identifies the motion the pending frame task belongs to
};

// Draws one motion frame so that its canvas part lies over the still picture drawn in the
// same 1 : 2 box. Takes no clicks.
class PetMotionFrameView : public QWidget {
    Q_OBJECT
public:
    explicit PetMotionFrameView(QWidget* parent = nullptr);
    void setFrame(const QImage& frame);
    const QImage& frame() const { return frame_; }
    void setOpacity(double opacity);
    // Draws the frame at exactly `scale` points per pixel, its canvas part centred in the view
    // (where the still picture stands at that scale), sampled by nearest pixel where the art
    // lands on whole screen pixels; none (the default) fits the canvas into the 1 : 2 box.
    void setPictureScale(std::optional<double> scale);
    // Where the whole cell is drawn in the view now.
    QRectF shownCellRect() const;

    // The 1 : 2 box fitted and centred in `area`.
    static QRectF canvasBox(QSizeF area);
    // Where the whole cell is drawn for a canvas box.
    static QRectF cellRect(const QRectF& box);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
    double opacity_ = 1.0;
    std::optional<double> pictureScale_;
    // The frame scaled by nearest pixel for the exact scale (a motion shows each frame a few
    // times; one is kept).
    qint64 scaledKey_ = 0;
    QImage scaled_;
};

}  // namespace pellwick

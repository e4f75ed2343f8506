// Views of a companion's still picture: StaticCharacterView (whole, head portrait or gray
// silhouette), ThermalMuseView (the picture for a CPU value under the user's stages) and
// PetPoseView (the floating companion: walking, holding a pose with the shower water, or her
// mood picture with a motion frame over it).
#pragma once

#include "art/pet_pose.h"
#include "art/shower_water.h"
#include "core/localization.h"
#include "core/muse_character.h"
#include "core/thermal_mood.h"
#include "growth/dressup_look.h"
#include "growth/pet_outfit.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace pellwick {

class AppSettings;
class CharacterArtworkStore;
class KeyValueStore;
class PetMotionFrameView;
class PetMotionPlayer;
class PetPoseArt;
class ResourceBundle;

class StaticCharacterView : public QWidget {
    Q_OBJECT
public:
    // Redraws when the store's revision changes; the shared stores' outfit and look changes
    // also redraw when `store` is the shared store.
    StaticCharacterView(CharacterArtworkStore& store, MuseCharacter character, ThermalMood mood, QWidget* parent = nullptr);

    void setCharacter(MuseCharacter character);
    void setMood(ThermalMood mood);
    void setPortrait(bool portrait);
    void setSilhouette(bool silhouette);
    // Shows the picture at exactly `scale` points per picture pixel, centred in the view,
    // instead of fitted to it: a premium companion's presentation crop (grown out to the art's
    // grid, so the grid stays on the screen's) as much as the whole picture. None (the
    // default) fits it.
    void setPictureScale(std::optional<double> scale);
    std::optional<double> pictureScale() const { return pictureScale_; }
    MuseCharacter character() const { return character_; }
    ThermalMood mood() const { return mood_; }

    // What a redraw shows in a view of `size`: the picture (or the cut of it) and where.
    struct Content {
        QImage picture;  // null: the placeholder symbol
        QRectF target;
        qint64 key = 0;  // the store picture it was cut from, with the cut, names the content
        QRect cut;
    };
    Content content(QSizeF size) const;

    // The 85 × 85 head square of a picture, clipped to it; empty when it misses the picture.
    static QRect portraitSquare(QPointF headPoint);
    // Fits `picture` of `pictureSize` into `area` keeping its proportions, centred.
    static QRectF fitted(QSizeF pictureSize, const QRectF& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CharacterArtworkStore& store_;
    MuseCharacter character_;
    ThermalMood mood_;
    bool portrait_ = false;
    bool silhouette_ = false;
    std::optional<double> pictureScale_;
    // The picture scaled to the device pixels it covers, kept until it or the size changes,
    // so that a repaint (her fade repaints many times a second) only copies it.
    struct Scaled {
        qint64 key = 0;
        QRect cut;
        QSize device;
        bool silhouette = false;
        QImage image;
    };
    Scaled scaled_;
};

class ThermalMuseView : public QWidget {
    Q_OBJECT
public:
    // Reads "characterStyle" and the three mood thresholds from `settings` on every redraw.
    ThermalMuseView(CharacterArtworkStore& store, KeyValueStore& settings, double cpu, QWidget* parent = nullptr);

    void setCpu(double cpu);
    void setCharacterOverride(std::optional<MuseCharacter> character);
    void setMoodOverride(std::optional<ThermalMood> mood);
    // The picture at exactly `scale` points per picture pixel, centred (see StaticCharacterView).
    void setPictureScale(std::optional<double> scale);
    StaticCharacterView* picture() const { return picture_; }

    MuseCharacter shownCharacter() const;
    ThermalMood shownMood() const;
    // Width : height of the picture's box: 31/37 for a premium companion, 0.5 otherwise.
    double aspectRatio() const;
    QString accessibilityLabel() const;
    // Picks up changed settings.
    void refresh();
    // Redraws whenever the companion or the stage thresholds change in `settings`.
    void watch(AppSettings& settings);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    void place(MuseCharacter character);
    static double aspectRatio(MuseCharacter character);
    QString accessibilityLabel(MuseCharacter character, ThermalMood mood) const;

    KeyValueStore& settings_;
    double cpu_;
    std::optional<MuseCharacter> characterOverride_;
    std::optional<ThermalMood> moodOverride_;
    StaticCharacterView* picture_;
    // What the name read aloud was made from: the CPU changes on every tick, the name only
    // with these.
    struct Named {
        MuseCharacter character;
        ThermalMood mood;
        qint64 percent;
        AppLanguage language;
        bool operator==(const Named&) const = default;
    };
    std::optional<Named> named_;
};

// What the floating picture reads from the desktop presence and the wardrobe.
struct PetPoseSources {
    std::function<QImage()> walkFrame;                 // null image: no walk
    std::function<bool()> facingLeft;
    std::function<std::optional<PetPose>()> pose;      // the held pose
    std::function<ThermalMood()> mood;                 // the behaviour's mood
    std::function<PetOutfit()> outfit;                 // the first companion's worn outfit
    std::function<DressupLook()> look;                 // the worn look
};

class PetPoseView : public QWidget {
    Q_OBJECT
public:
    enum class Branch { walk, pose, mood };

    PetPoseView(PetPoseSources sources, PetMotionPlayer& motion, PetPoseArt& poses, CharacterArtworkStore& artwork,
                KeyValueStore& settings, double cpu, QWidget* parent = nullptr);

    void setCpu(double cpu);
    void setCharacterOverride(std::optional<MuseCharacter> character);
    void setMoodOverride(std::optional<ThermalMood> mood);
    // Shows every picture (mood, pose, walk and motion) at exactly `scale` points per picture
    // pixel, centred, and samples it by nearest pixel where its art then lands on whole
    // screen pixels; none (the default) fits each into the view.
    void setPictureScale(std::optional<double> scale);
    std::optional<double> pictureScale() const { return pictureScale_; }
    // Where the 256 × 512 still picture stands in the view (pose, walk and motion pictures are
    // drawn over the same box).
    QRectF pictureBox() const;

    Branch branch() const { return branch_; }
    bool playing() const { return playing_; }
    // Recomputes the branch from the sources (wired to their change signals).
    void refresh();
    // The next walking frame: while she walks already only her picture is drawn again;
    // otherwise the same as refresh().
    void refreshWalkFrame();

    ThermalMuseView* moodView() const { return mood_; }
    // The walking frames scaled (and mirrored) to the device size they are drawn at, so that
    // each is scaled once: kept while she walks and for a while after (walks that follow each
    // other show the same frames), then let go.
    size_t scaledWalkFrameCount() const { return scaledWalkFrames_.size(); }
    static constexpr int keepScaledFramesMs = 60'000;
    void setKeepScaledFramesMs(int ms) { releaseScaled_.setInterval(ms); }
    ShowerWaterView* showerView(ShowerLayer layer) const;
    // The pose picture's rectangle: fitted into the 1 : 2 box, narrowed to 97 % except for the shower.
    static QRectF posePictureRect(QSizeF viewSize, QSizeF pictureSize, bool shower);
    // The same at an exact scale: the picture's own size times `scale`, centred in the view,
    // not narrowed (a narrowed column would be averaged away from the art's grid).
    static QRectF posePictureRect(QSizeF viewSize, QSizeF pictureSize, double scale, double devicePixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isFree() const { return !characterOverride_ && !moodOverride_; }
    void place();
    void setPlaying(bool playing);
    const QImage& scaledWalkFrame(QSize deviceSize);
    // Where a walking frame is drawn: fitted into the view, or at the exact scale.
    QRectF walkFrameRect(const QImage& frame) const;

    PetPoseSources sources_;
    PetMotionPlayer& motion_;
    PetPoseArt& poses_;
    double cpu_;
    std::optional<MuseCharacter> characterOverride_;
    std::optional<ThermalMood> moodOverride_;
    std::optional<double> pictureScale_;

    Branch branch_ = Branch::mood;
    bool playing_ = false;
    QImage walkFrame_;
    bool facingLeft_ = false;
    struct ScaledWalkFrame {
        qint64 key;
        bool mirrored;
        QImage image;
    };
    std::vector<ScaledWalkFrame> scaledWalkFrames_;
    QSize scaledWalkFrameSize_;
    QTimer releaseScaled_;
    QImage posePicture_;
    std::optional<PetPose> shownPose_;
    // The pose picture scaled by nearest pixel for the exact scale, kept while it is shown.
    struct ScaledPose {
        qint64 key = 0;
        QSize device;
        QImage image;
    };
    ScaledPose scaledPose_;

    ShowerWaterView* showerBehind_;
    QWidget* posePictureView_;
    ShowerWaterView* showerFront_;
    ThermalMuseView* mood_;
    QGraphicsOpacityEffect* moodOpacity_;
    PetMotionFrameView* motionFrame_;
    QVariantAnimation* fade_;
};

}  // namespace pellwick

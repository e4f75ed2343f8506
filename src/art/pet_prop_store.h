// Small pictures drawn beside the first companion (a mini fan, an ice cream, a mug), the store
// that shows one for a moment and cuts them from their sheet, and the view that draws one.
#pragma once

#include "core/thermal_mood.h"
#include "platform/scheduler.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QWidget>

#include <array>
#include <map>
#include <optional>

class QVariantAnimation;

namespace pellwick {

class ResourceBundle;

enum class PetProp { fan = 0, iceCream = 1, mug = 2 };

namespace PetProps {
const std::array<PetProp, 3>& allCases();
int rawValue(PetProp prop);
std::optional<PetProp> fromRawValue(int raw);
int level(PetProp prop);  // the growth level that unlocks it
// The fan in a warm mood from its unlock level; nothing otherwise.
std::optional<PetProp> ambient(ThermalMood mood, int level);
inline QString resource() { return QStringLiteral("thermal-muse-props-v1"); }
inline constexpr int cell = 256;  // three square cells side by side: the sheet is 768 × 256
}  // namespace PetProps

class PetPropStore : public QObject {
    Q_OBJECT
public:
    PetPropStore(Scheduler& scheduler, const ResourceBundle& bundle, QObject* parent = nullptr);
    static PetPropStore& shared();

    std::optional<PetProp> moment() const { return moment_; }
    // Shows the prop for `seconds` (default 10); a later call replaces it and restarts the time.
    // A negative or NaN time clears at once; an infinite one holds until cleared.
    void show(PetProp prop, double seconds = 10.0);
    void clear();
    // The prop's picture, cut from the sheet with its two siblings on first use; null when the
    // sheet is missing, unreadable or not exactly 768 × 256.
    QImage image(PetProp prop);

signals:
    void momentChanged(std::optional<pellwick::PetProp> moment);

private:
    void setMoment(std::optional<PetProp> prop);

    Scheduler& scheduler_;
    const ResourceBundle& bundle_;
    std::optional<PetProp> moment_;
    std::optional<TaskId> clearTask_;
    std::map<PetProp, QImage> images_;
};

// Draws a prop at the companion's lower right; takes no clicks.
class PetPropView : public QWidget {
    Q_OBJECT
public:
    explicit PetPropView(PetPropStore& store, QWidget* parent = nullptr);

    std::optional<PetProp> prop() const { return prop_; }
    // A different prop fades in over 0.25 s.
    void setProp(std::optional<PetProp> prop);
    // The square the prop is drawn in for a view of `size`.
    static QRectF propRect(QSizeF size);
    // Whether the prop keeps each of its art pixels on whole screen pixels (where the
    // companion beside it does): then it is drawn at the nearest such size, at most 15 % from
    // its square and about the same centre, sampled by nearest pixel. Off by default.
    void setWholeArtPixels(bool whole);
    // Where a prop picture of `pictureSize` drawn in art pixels of `artPixel` picture pixels
    // stands for a view of `size` with whole art pixels on a screen of `devicePixelRatio`;
    // empty when no size within 15 % of the square gives whole screen pixels.
    static QRectF wholePixelRect(QSizeF size, QSize pictureSize, int artPixel, double devicePixelRatio = 1);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PetPropStore& store_;
    std::optional<PetProp> prop_;
    double opacity_ = 1.0;
    QVariantAnimation* fade_ = nullptr;
    bool wholeArtPixels_ = false;
    // The prop picture scaled by nearest pixel, with the art pixel found in it.
    struct Scaled {
        qint64 key = 0;
        int artPixel = 1;
        QSize device;
        QImage image;
    };
    Scaled scaled_;
};

}  // namespace pellwick

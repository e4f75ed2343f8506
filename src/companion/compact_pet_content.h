// The companion as drawn inside her window: her picture with its prop and the click-and-drag
// surface over it, a speech bubble above her head, the CPU badge under her feet, a gift button
// at her side and a faint drag handle at the bottom. A plain view of its inputs.
#pragma once

#include "art/pet_prop_store.h"

#include <QAbstractButton>
#include <QPointF>
#include <QSizeF>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace pellwick {

class PetCharacterInteractionView;
struct PetDragSession;

// Where the parts sit for a scale: centres in the content's own coordinates (x right, y down).
namespace CompactPetLayout {
struct Geometry {
    QSizeF panel;   // the whole content and window
    QSizeF canvas;  // the picture's box
    QPointF bubble;
    QPointF companion;
    QPointF gift;
    QPointF badge;
    QPointF handle;
};
Geometry geometry(double scale);
// Points per picture pixel at which her pictures are shown exactly, so that each art pixel
// (4 × 4 picture pixels) is one or two whole screen pixels: a quarter at 100 % and a half at
// 200 % (as the size control shows the scale, rounded to whole percent); none at any other
// size, where they are fitted to her box.
std::optional<double> pictureScale(double scale);
inline constexpr double handleWidth = 34;
inline constexpr double handleHeight = 3;
}  // namespace CompactPetLayout

class PetGiftButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PetGiftButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // How far it has come in: 0 is gone, 1 is fully drawn; in between it is drawn smaller about
    // its centre and faded (a spring may carry the value a little past either end).
    void setAppearance(double appearance);
    double appearance() const { return appearance_; }
    // Where the gift symbol is drawn, in the button's coordinates.
    QRect symbolRect() const;
    static constexpr int padding = 6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double appearance_ = 1;
};

class CompactPetContent : public QWidget {
    Q_OBJECT
public:
    // `picture` is the companion's pose picture (the content owns it); `props` draws the prop.
    CompactPetContent(QWidget* picture, PetPropStore& props, QWidget* parent = nullptr);
    ~CompactPetContent() override;

    void setCpu(double cpu);
    void setMessage(const std::optional<QString>& message);
    void setScale(double scale);
    void setAlwaysShowCPU(bool always);
    void setProp(std::optional<PetProp> prop);
    void setGift(bool gift);
    void setOpenDashboard(std::function<void()> action);
    void setOpenGift(std::function<void()> action);
    // Renders the tool tips and accessible texts in the interface language of the moment.
    void retranslate();

    double cpu() const { return cpu_; }
    const std::optional<QString>& message() const { return message_; }
    bool hovering() const { return hovering_; }
    bool badgeShown() const { return alwaysShowCPU_ || hovering_; }
    const CompactPetLayout::Geometry& geometry() const { return geometry_; }
    PetCharacterInteractionView* surface() const { return surface_; }
    PetGiftButton* giftButton() const { return gift_; }
    QWidget* picture() const { return picture_; }
    // Where the bubble is drawn (empty without a message) and the badge.
    QRectF bubbleRect() const;
    QRectF badgeRect() const;

    // "CPU 142%": the CPU total rounded half away from zero (a value that is not finite
    // shows as 0).
    static QString badgeText(double cpu);

    // Where she takes the pointer, in the content's coordinates: what is drawn of her picture
    // and prop, the bubble, the badge while shown, the gift button while shown and the drag
    // handle, each grown by `inputMargin`. Cut again when one of them changes (her picture
    // repaints, a new line, the badge's width, the size), never on a tick that changes nothing
    // of it; handed to her window, where clicks beside it reach the window below.
    const QRegion& inputRegion() const { return inputRegion_; }
    static constexpr int inputMargin = 2;
    // How many times the region has been cut (for tests).
    int inputCutCount() const { return inputCutCount_; }

    void setHoveringForTesting(bool hovering) { setHovering(hovering); }
    // After a pointer grab (her menu) her window hears no leave: the badge and the handle go
    // when the pointer no longer rests on her.
    void recheckHover();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void setHovering(bool hovering);
    void fadeBadge();
    void watchPaints(QWidget* widget);
    // `picture`: her picture or prop repainted (or her size changed), so what they draw is read
    // again; the other parts count where they stand, which costs next to nothing.
    void scheduleCut(bool picture = false);
    void cutInput();
    // Whether her window is cut to what it draws (no compositor): it takes the pointer only
    // there, so no region of her own is needed.
    bool windowCutToDrawing() const;
    QRect handleArea() const;
    QFont bubbleFont() const;
    QFont badgeFont() const;
    // The bubble drawn once for its message, scale and pixel ratio; a fade only blends it.
    const QImage& bubblePicture(const QRect& area);

    QWidget* picture_;
    PetPropView* prop_;
    PetCharacterInteractionView* surface_;
    PetGiftButton* gift_;
    double cpu_ = 0;
    std::optional<QString> message_;
    double scale_ = 1;
    bool alwaysShowCPU_ = true;
    bool hovering_ = false;
    bool showsGift_ = false;
    std::function<void()> openGift_;
    CompactPetLayout::Geometry geometry_;
    double bubbleWidth_ = 0;  // of the current message's bubble
    QImage bubblePicture_;
    double bubbleOpacity_ = 1;
    // The bubble of the line before, leaving as the new one comes in.
    QImage leavingBubble_;
    QRectF leavingRect_;
    double leavingStart_ = 0;  // its opacity when it began to leave
    double leavingOpacity_ = 0;
    double hoverOpacity_ = 0;
    double badgeOpacity_ = 1;
    double giftFrom_ = 0;  // the gift button's appearance when its transition began
    QVariantAnimation* bubbleFade_;
    QVariantAnimation* hoverFade_;
    QVariantAnimation* badgeFade_;
    QVariantAnimation* giftSpring_;
    QRegion inputRegion_;
    QRegion pictureRegion_;  // what her picture and prop draw, grown, as last read
    int inputCutCount_ = 0;
    bool cutPending_ = false;
    bool pictureStale_ = true;
    bool cutting_ = false;
    bool cutWatch_ = false;
    double cutBadgeWidth_ = -1;
    std::unique_ptr<PetDragSession> backgroundDrag_;
};

}  // namespace pellwick

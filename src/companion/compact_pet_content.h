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
inline constexpr double handleWidth = 34;
inline constexpr double handleHeight = 3;
}  // namespace CompactPetLayout

class PetGiftButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PetGiftButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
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

    void setHoveringForTesting(bool hovering) { setHovering(hovering); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();
    void setHovering(bool hovering);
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
    double hoverOpacity_ = 0;
    QVariantAnimation* bubbleFade_;
    QVariantAnimation* hoverFade_;
    std::unique_ptr<PetDragSession> backgroundDrag_;
};

}  // namespace pellwick

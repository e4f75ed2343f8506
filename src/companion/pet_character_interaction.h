// The invisible surface over the companion's picture that tells a click from a drag: the
// window follows the pointer once it has been 4 points from the press, and a release before
// that over the surface is a click. Return, Enter, Space and an accessibility press click too.
#pragma once

#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellwick {

// One press on the surface. Points are Qt global coordinates; the window origin is the
// window's top-left corner.
struct PetDragSession {
    static constexpr double dragDistance = 4;

    QPointF pressPoint;
    QPointF windowOrigin;
    bool isDragging = false;

    // Takes the pointer's global position; returns where the window's top-left corner goes,
    // or nothing while the press is still a click. Once the pointer has been 4 points away
    // it keeps following, also when it comes back closer.
    std::optional<QPointF> origin(QPointF pointer);
};

// The top-left corner (Qt global) of the window of `receiver`, read from a mouse event it got.
QPointF windowOriginAt(const QWidget* receiver, const QMouseEvent* event);

class PetCharacterInteractionView : public QWidget {
    Q_OBJECT
public:
    explicit PetCharacterInteractionView(QWidget* parent = nullptr);

    void setOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }
    // The click as the surface performs it (keys and the accessibility press come here).
    void click();
    // Renders the accessible name and description in the interface language of the moment.
    void retranslate();
    const std::optional<PetDragSession>& drag() const { return drag_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::function<void()> onClick_;
    std::optional<PetDragSession> drag_;
};

}  // namespace pellwick

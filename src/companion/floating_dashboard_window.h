// The CPU panel that opens beside the companion: a borderless window of its own, kept above
// her window as its transient, placed on her left when there is room and on her right
// otherwise, always inside the screen's usable area. Closing only hides it, so the panel
// keeps its state for the next opening.
#pragma once

#include "companion/pet_window.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellwick {

// Where the panel goes. Rectangles are Qt global coordinates (top-left origin, y downward).
namespace FloatingDashboardPlacement {

inline constexpr double width = 420;
inline constexpr double height = 590;
inline constexpr double gap = 12;   // between the companion's window and the panel
inline constexpr double inset = 8;  // the panel keeps this far inside the visible area
inline const QSizeF size{width, height};
// On a screen lower than the panel, the panel is as high as the area (its list scrolls),
// never lower than this.
inline constexpr double minimumHeight = 240;

// Takes the companion window's frame and the usable screen area (both Qt); returns the
// panel's frame (Qt): left of her when it fits, else right of her; bottoms aligned; pushed
// inside the area inset by 8, where the left bound wins when both sides cannot hold. Where
// the area is lower than the panel, the panel takes the area's height, so its top edge (the
// title row) is always on the screen.
QRectF frame(const QRectF& pet, const QRectF& visible);

}  // namespace FloatingDashboardPlacement

class FloatingDashboardWindow : public QObject {
    Q_OBJECT
public:
    // Builds the panel's content once, on the first opening; the content calls `close` for
    // its own close action.
    using ContentFactory = std::function<QWidget*(std::function<void()> close)>;
    // The usable area of the screen a window is on (Qt), if any screen is known.
    using AreaProvider = std::function<std::optional<QRectF>(QWidget* window)>;

    explicit FloatingDashboardWindow(ContentFactory content, QObject* parent = nullptr);
    ~FloatingDashboardWindow() override;

    // Shows the panel beside `pet`, above it, and gives it the keyboard. Creates the window
    // on the first call.
    void open(PetWindow& pet);
    // Hides the panel; the window and its content stay for the next opening.
    void close();
    // Places the open panel beside `pet` (after she moved or changed size). Nothing when closed.
    void position(PetWindow& pet);

    bool isOpen() const;
    // The panel's window, once created.
    PetWindow* window() const { return window_; }
    void setAreaProvider(AreaProvider area) { area_ = std::move(area); }
    void setCompositorProvider(std::function<bool()> compositor) { compositor_ = std::move(compositor); }

signals:
    // Escape or the content's close action: the owner closes the panel.
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void create();
    std::optional<QRectF> visibleArea(QWidget* window) const;

    ContentFactory makeContent_;
    AreaProvider area_;
    std::function<bool()> compositor_;
    QPointer<PetWindow> window_;
};

}  // namespace pellwick

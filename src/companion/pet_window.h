// The program's borderless floating window: the companion's, and the CPU panel's beside her.
// Frameless with a translucent background, above ordinary windows, on every desktop, out of
// the taskbar and the pager, shown without taking the keyboard but able to take it when
// clicked. Where no compositor runs, its shape follows the alpha of what it draws, so the
// transparent parts never show as a box, and what it keeps is drawn solid. Where it takes the
// pointer may be cut to less than the whole window, so clicks beside what it draws reach the
// window below.
#pragma once

#include <QElapsedTimer>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellwick {

class PetWindow : public QWidget {
    Q_OBJECT
public:
    // `identifier` names the window for tests and tools (its objectName and window role).
    explicit PetWindow(const QString& identifier, QWidget* parent = nullptr);
    ~PetWindow() override;

    // Puts `content` in the window, filling it; the window owns it. Replaces an earlier one.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // Shows the window, or raises it when shown, without taking the keyboard from the
    // window that has it. Re-applies the floating properties each time it is mapped.
    void orderFront();
    // Hides the window; it keeps its place and content for the next orderFront().
    void orderOut();

    // Whether a compositing manager runs; by default asked of the X server, off X11 assumed
    // present (nothing to cut). Tests and the desktop-facts port may install their own.
    void setCompositorProvider(std::function<bool()> provider);
    // Re-reads the provider and re-cuts the shape if needed (for example when the compositor
    // went away). Cheap when nothing changed.
    void refreshShape();
    // The region the window is cut to, when it is cut (no compositor); none otherwise.
    std::optional<QRegion> shape() const { return shaped_ ? std::optional<QRegion>(shapeRegion_) : std::nullopt; }

    // Where the window takes the pointer, in its own coordinates; none (the default) is the
    // whole window. Given to the X server now and again whenever the window is shown.
    void setInputRegion(std::optional<QRegion> region);
    const std::optional<QRegion>& inputRegion() const { return inputRegion_; }

    // The region of pixels of `image` whose alpha is at least `threshold` (half by default),
    // in the image's logical coordinates (device pixel ratio 1).
    static QRegion opaqueRegion(const QImage& image, int threshold = 128);
    // What a window without a compositor can show of `image` (premultiplied ARGB): each pixel
    // at least half opaque becomes its own colour at full opacity, every other one clear.
    static void solidify(QImage& image);

    // Before the window is hidden, Qt gets back any structure events a walk held back, so
    // that it hears of the unmapping.
    void setVisible(bool visible) override;

signals:
    // The window's frame moved (by the program or the window manager).
    void moved();
    // The window's size changed.
    void resized();
    // The window was shown or hidden.
    void visibilityChanged(bool visible);
    // The pointer came onto the window (also when the window moved under a still pointer).
    void pointerEntered();
    // The window was cut to what it draws, or is whole again (a compositor came or went).
    void shapeChanged();

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // `fresh`: ask the provider now; otherwise an answer younger than a second is reused (a
    // walking companion repaints eight times a second).
    bool compositorPresent(bool fresh);
    void scheduleShape(bool fresh = true);
    void applyShape(bool fresh = true);
    // What the content drew at the paint under way (kept pixels, in the window's coordinates).
    void drawnRegionChanged(const QRegion& region);
    void applyMask();
    void applyInputRegion();

    QWidget* content_ = nullptr;
    std::function<bool()> compositorProvider_;
    bool shaped_ = false;
    bool shapePending_ = false;
    QRegion drawnRegion_;
    std::optional<QRegion> inputRegion_;
    bool freshPending_ = false;
    std::optional<bool> compositorAnswer_;
    QElapsedTimer compositorAsked_;
    QRegion shapeRegion_;
};

}  // namespace pellwick

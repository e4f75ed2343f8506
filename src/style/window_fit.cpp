// Fitting the decorated windows (settings, welcome, detail sheet) into the usable area, for
// the settings window and the welcome window.
#include "style/window_fit.h"

#include "platform/x11_window_traits.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace pellwick::WindowFit {

namespace {

QMargins& lastMargins()
{
    static QMargins margins;
    return margins;
}

// Pushes [start, start + length) inside [low, high); the low bound wins when both cannot hold.
int inside(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high - length));
}

QRect usableArea(const QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen || window->isHidden())
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1200, 800);
}

// Watches one window: each time the window manager reports a frame that differs from the
// one it was placed with, places it again with the real frame.
class Fitter : public QObject {
public:
    Fitter(QWidget* window, QSize design, std::function<std::optional<QRect>()> avoid)
        : QObject(window), window_(window), design_(design), avoid_(std::move(avoid))
    {
        setObjectName(objectNameForFitter());
        window->installEventFilter(this);
    }

    void setDesign(QSize design) { design_ = design; }

    void apply(bool move)
    {
        const QMargins frame = currentMargins();
        const Placement p = place(design_, frame, usableArea(window_), avoid_ ? avoid_() : std::nullopt);
        used_ = frame;
        window_->setFixedSize(p.clientSize);
        if (move)
            window_->move(p.frameOrigin);
    }

    static QString objectNameForFitter() { return QStringLiteral("pellwickWindowFitter"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        if (event->type() == QEvent::Show) {
            checkPending_ = true;
            // Qt's own hints offer resizing; the fixed size alone does not keep every window
            // manager from offering it.
            X11WindowTraits::declareFixedSize(window_->windowHandle());
        }
        if (!window_->isVisible() || (event->type() != QEvent::Move && event->type() != QEvent::Resize))
            return false;
        const QMargins frame = frameOf(window_);
        if (frame.isNull())
            return false;  // the window manager has not framed it yet
        lastMargins() = frame;
        if (frame == used_ && !checkPending_)
            return false;
        // After each showing until the frame is seen inside the area, and again if the frame
        // changes: the size fitted with the real frame, the frame put back inside the area.
        // Later moves are the user's own.
        used_ = frame;
        const QRect area = usableArea(window_);
        const Placement p = place(design_, frame, area, std::nullopt);
        if (window_->size() != p.clientSize)
            window_->setFixedSize(p.clientSize);
        const QRect outer = window_->frameGeometry();
        const QPoint at(inside(outer.left(), p.clientSize.width() + frame.left() + frame.right(), area.left(),
                               area.right() + 1),
                        inside(outer.top(), p.clientSize.height() + frame.top() + frame.bottom(), area.top(),
                               area.bottom() + 1));
        if (at != outer.topLeft() || window_->size() != p.clientSize)
            window_->move(at);
        else
            checkPending_ = false;
        return false;
    }

private:
    static QMargins frameOf(const QWidget* w)
    {
        const QRect outer = w->frameGeometry();
        const QRect inner = w->geometry();
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    }
    QMargins currentMargins() const
    {
        const QMargins own = window_->isVisible() ? frameOf(window_) : QMargins();
        return own.isNull() ? lastMargins() : own;
    }

    QPointer<QWidget> window_;
    QSize design_;
    std::function<std::optional<QRect>()> avoid_;
    QMargins used_;
    bool checkPending_ = false;
};

}  // namespace

QMargins knownFrameMargins()
{
    return lastMargins();
}

Placement place(QSize design, QMargins frame, const QRect& area, const std::optional<QRect>& avoid)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    const QSize client(std::max(1, std::min(design.width(), area.width() - frameWidth)),
                       std::max(1, std::min(design.height(), area.height() - frameHeight)));
    const QSize outer(client.width() + frameWidth, client.height() + frameHeight);

    int x = area.left() + (area.width() - outer.width()) / 2;
    const int y = inside(area.top() + (area.height() - outer.height()) / 2, outer.height(), area.top(),
                         area.bottom() + 1);
    if (avoid && QRect(QPoint(x, y), outer).intersects(*avoid)) {
        const int left = avoid->left() - avoidGap - outer.width();
        const int right = avoid->right() + 1 + avoidGap;
        if (left >= area.left())
            x = left;
        else if (right + outer.width() <= area.right() + 1)
            x = right;
    }
    x = inside(x, outer.width(), area.left(), area.right() + 1);
    return {QPoint(x, y), client};
}

namespace {

Fitter* fitterOf(QWidget* window, QSize design, std::function<std::optional<QRect>()> avoid)
{
    auto* fitter = static_cast<Fitter*>(
        window->findChild<QObject*>(Fitter::objectNameForFitter(), Qt::FindDirectChildrenOnly));
    if (!fitter)
        fitter = new Fitter(window, design, std::move(avoid));
    fitter->setDesign(design);
    return fitter;
}

}  // namespace

void centre(QWidget* window, QSize design, std::function<std::optional<QRect>()> avoid)
{
    fitterOf(window, design, std::move(avoid))->apply(true);
}

void fit(QWidget* window, QSize design)
{
    fitterOf(window, design, {})->apply(false);
}

}  // namespace pellwick::WindowFit

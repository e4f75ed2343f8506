// The borderless floating window of the companion and of the CPU panel beside her: its X11
// traits and, without a compositor, its shape.
#include "companion/pet_window.h"

#include "platform/x11_window_traits.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>
#include <vector>

namespace pellwick {

namespace {

// Watches the native window for exposure: when a compositor goes away the server exposes
// the window again, which is the moment to cut its shape.
class ExposeWatcher : public QObject {
public:
    ExposeWatcher(std::function<void()> onExpose, QObject* parent) : QObject(parent), onExpose_(std::move(onExpose)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose)
            onExpose_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onExpose_;
};

}  // namespace

PetWindow::PetWindow(const QString& identifier, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
{
    setObjectName(identifier);
    setWindowRole(identifier);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // Clicking gives it the keyboard (Return and Space act on the focused control); showing
    // it does not.
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

PetWindow::~PetWindow() = default;

void PetWindow::setContent(QWidget* content)
{
    if (content_ == content)
        return;
    if (content_) {
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    if (content_) {
        content_->setParent(this);
        layout()->addWidget(content_);
    }
    scheduleShape();
}

void PetWindow::orderFront()
{
    // Creating the native window first lets the floating properties be in place before the
    // window manager sees the window mapped.
    if (!windowHandle() || !isVisible())
        winId();
    if (QWindow* handle = windowHandle(); handle && !handle->property("pellwickExposeWatch").toBool()) {
        handle->installEventFilter(new ExposeWatcher([this] { scheduleShape(); }, this));
        handle->setProperty("pellwickExposeWatch", true);
        // A compositor that starts or ends changes what the window must be cut to, though
        // nothing in it is drawn anew.
        X11WindowTraits::watchCompositor(this, [this] { scheduleShape(); });
    }
    X11WindowTraits::makeFloating(windowHandle());
    if (isVisible()) {
        raise();
    } else {
        applyShape();
        show();
    }
}

void PetWindow::orderOut()
{
    hide();
}

void PetWindow::setCompositorProvider(std::function<bool()> provider)
{
    compositorProvider_ = std::move(provider);
    scheduleShape();
}

void PetWindow::refreshShape()
{
    applyShape();
}

bool PetWindow::compositorPresent(bool fresh)
{
    constexpr qint64 reuseMs = 1000;
    if (!fresh && compositorAnswer_ && compositorAsked_.isValid() && compositorAsked_.elapsed() < reuseMs)
        return *compositorAnswer_;
    compositorAnswer_ = compositorProvider_ ? compositorProvider_()
                                            : X11WindowTraits::compositorRunning().value_or(true);
    compositorAsked_.start();
    return *compositorAnswer_;
}

bool PetWindow::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Enter)
        emit pointerEntered();
    // Every repaint of the window or a child arrives here first: what is drawn may have a new
    // outline (whether a compositor runs is not asked anew for each one).
    if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::LayoutRequest)
        scheduleShape(false);
    return handled;
}

void PetWindow::setVisible(bool visible)
{
    if (!visible)
        X11WindowTraits::restoreStructureEvents(windowHandle());
    QWidget::setVisible(visible);
}

void PetWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    emit moved();
}

void PetWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    scheduleShape();
    emit resized();
}

void PetWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    scheduleShape();
    emit visibilityChanged(true);
}

void PetWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit visibilityChanged(false);
}

void PetWindow::scheduleShape(bool fresh)
{
    freshPending_ = freshPending_ || fresh;
    if (shapePending_)
        return;
    shapePending_ = true;
    QTimer::singleShot(0, this, [this] {
        shapePending_ = false;
        const bool fresh = std::exchange(freshPending_, false);
        if (isVisible())
            applyShape(fresh);
    });
}

void PetWindow::applyShape(bool fresh)
{
    if (compositorPresent(fresh)) {
        if (shaped_) {
            shaped_ = false;
            shapeRegion_ = QRegion();
            clearMask();
        }
        return;
    }
    if (size().isEmpty())
        return;
    // grab() draws what the window shows, beyond the current cut, and places children with
    // graphics effects where they are (render() into an image offsets them twice).
    QPixmap grabbed = grab();
    grabbed.setDevicePixelRatio(1);
    QImage picture = grabbed.toImage();
    if (picture.size() != size())
        picture = picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QRegion region = opaqueRegion(picture);
    // An entirely clear window keeps one pixel: an empty mask would mean no shape at all.
    if (region.isEmpty())
        region = QRegion(0, 0, 1, 1);
    if (shaped_ && region == shapeRegion_)
        return;
    shaped_ = true;
    shapeRegion_ = region;
    setMask(region);
}

QRegion PetWindow::opaqueRegion(const QImage& source)
{
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_ARGB32
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<QRect> rects;
    std::vector<QRect> previousRow;
    std::vector<QRect> row;
    size_t previousStart = 0;  // where the previous row's rectangles begin in `rects`
    for (int y = 0; y < image.height(); ++y) {
        row.clear();
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && qAlpha(line[x]) < 128)
                ++x;
            const int start = x;
            while (x < image.width() && qAlpha(line[x]) >= 128)
                ++x;
            if (x > start)
                row.emplace_back(start, y, x - start, 1);
        }
        // A row with the same runs as the one above extends that band instead of adding one.
        bool same = !row.empty() && row.size() == previousRow.size();
        for (size_t i = 0; same && i < row.size(); ++i)
            same = row[i].left() == previousRow[i].left() && row[i].width() == previousRow[i].width();
        if (same) {
            for (size_t i = previousStart; i < rects.size(); ++i)
                rects[i].setBottom(y);
        } else {
            previousStart = rects.size();
            rects.insert(rects.end(), row.begin(), row.end());
        }
        previousRow = row;
    }
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

}  // namespace pellwick

// The borderless floating window of the companion and of the CPU panel beside her: its X11
// traits and, without a compositor, its shape.
#include "companion/pet_window.h"

#include "platform/x11_window_traits.h"

#include <QEvent>
#include <QGraphicsEffect>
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

// Without a compositor the X server shows a translucent window's pixels as they are, alpha
// ignored, so a half-clear pixel (a soft edge, a fading arm) would come out dark. Each paint of
// the content goes through this cut: the pixels at least half opaque are drawn solid in their
// own colour, the rest clear, and what was kept is reported as the window's shape.
class SolidCut : public QGraphicsEffect {
public:
    SolidCut(QWidget* content, std::function<void(const QRegion&)> kept)
        : QGraphicsEffect(content), content_(content), kept_(std::move(kept))
    {
    }

protected:
    void draw(QPainter* painter) override
    {
        if (drawingSource_) {
            drawSource(painter);
            return;
        }
        // The content as its window draws it: the effect's own source picture would place a
        // child with a fully opaque effect of its own (her mood picture) twice as far in.
        QWidget* top = content_->window();
        drawingSource_ = true;
        const QPixmap source = top->grab(QRect(content_->mapTo(top, QPoint(0, 0)), content_->size()));
        drawingSource_ = false;
        if (source.isNull())
            return;
        QImage image = source.toImage();
        if (image.format() != QImage::Format_ARGB32_Premultiplied)
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        PetWindow::solidify(image);
        painter->drawImage(QPoint(0, 0), image);
        const qreal ratio = image.devicePixelRatio();
        QImage logical = image;
        if (ratio != 1.0) {
            logical = image.scaled(image.deviceIndependentSize().toSize(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
            logical.setDevicePixelRatio(1);
        }
        if (kept_)
            kept_(PetWindow::opaqueRegion(logical));
    }

private:
    QWidget* content_;
    std::function<void(const QRegion&)> kept_;
    bool drawingSource_ = false;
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
    applyInputRegion();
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
    auto* cut = content_ ? dynamic_cast<SolidCut*>(content_->graphicsEffect()) : nullptr;
    if (compositorPresent(fresh)) {
        if (cut)
            content_->setGraphicsEffect(nullptr);
        if (shaped_) {
            shaped_ = false;
            shapeRegion_ = QRegion();
            if (windowHandle())
                X11WindowTraits::setBoundingShape(windowHandle(), std::nullopt);
            applyInputRegion();
            emit shapeChanged();
        }
        return;
    }
    if (size().isEmpty() || !content_)
        return;
    if (!cut) {
        content_->setGraphicsEffect(new SolidCut(content_, [this](const QRegion& kept) { drawnRegionChanged(kept); }));
        // Drawn once now, so the window is cut before it is mapped (the cut reports what it
        // kept); from here on each paint reports it.
        grab();
    }
    applyMask();
}

void PetWindow::drawnRegionChanged(const QRegion& region)
{
    drawnRegion_ = content_ ? region.translated(content_->pos()) : region;
    // At once, from inside the paint: the new cut reaches the server ahead of the pixels this
    // paint is about to send, so what comes in shows the moment it is drawn, and what goes
    // leaves with its last paint.
    applyMask();
}

void PetWindow::applyMask()
{
    if (!content_ || !dynamic_cast<SolidCut*>(content_->graphicsEffect()))
        return;
    const QRegion& region = drawnRegion_;
    if (shaped_ && region == shapeRegion_)
        return;
    const bool wasShaped = std::exchange(shaped_, true);
    shapeRegion_ = region;
    // Cut on the server only: Qt keeps painting the whole window, so nothing drawn outside the
    // old cut waits for a paint that Qt would have clipped away, and nothing the new cut takes
    // in shows pixels that were never drawn.
    if (windowHandle())
        X11WindowTraits::setBoundingShape(windowHandle(), region);
    if (!wasShaped) {
        applyInputRegion();
        emit shapeChanged();
    }
}

void PetWindow::setInputRegion(std::optional<QRegion> region)
{
    if (region == inputRegion_)
        return;
    inputRegion_ = std::move(region);
    applyInputRegion();
}

void PetWindow::applyInputRegion()
{
    // Cut to what it draws, the window takes the pointer there and nowhere else already (the
    // server clips the input shape to the window's shape): its region might lag behind.
    if (windowHandle() && windowHandle()->handle())
        X11WindowTraits::setInputShape(windowHandle(), shaped_ ? std::nullopt : inputRegion_);
}

void PetWindow::solidify(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 255)
                continue;
            line[x] = alpha < 128 ? 0u : (qUnpremultiply(line[x]) | 0xff000000u);
        }
    }
}

QRegion PetWindow::opaqueRegion(const QImage& source, int threshold)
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
            while (x < image.width() && qAlpha(line[x]) < threshold)
                ++x;
            const int start = x;
            while (x < image.width() && qAlpha(line[x]) >= threshold)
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

// The CPU panel's own window beside the companion and where it goes (her left or right,
// inside the usable area); owned by the companion's window coordinator.
#include "companion/floating_dashboard_window.h"

#include "core/velm_theme.h"
#include "core/whole_number.h"
#include "companion/pet_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace pellwick {

QRectF FloatingDashboardPlacement::frame(const QRectF& pet, const QRectF& visible)
{
    const QRectF a = visible.adjusted(inset, inset, -inset, -inset);
    const double left = pet.left() - gap - width;
    double x = a.left() <= left ? left : pet.right() + gap;
    x = std::min(a.right() - width, x);
    if (x < a.left())
        x = a.left();
    // Bottom edges aligned; a screen too low for the panel makes it lower, and the top bound
    // wins, so the title row and its close button stay reachable.
    const double h = std::max(minimumHeight, std::min(height, a.height()));
    double y = std::min(a.bottom() - h, pet.bottom() - h);
    if (y < a.top())
        y = a.top();
    return QRectF(x, y, width, h);
}

namespace {

// The panel's frame: the content clipped to the cut-corner outline, with the outline drawn
// around it (the only edge there is where no compositor draws a shadow).
class DashboardFrame : public QWidget {
public:
    explicit DashboardFrame(QWidget* content, QWidget* parent = nullptr) : QWidget(parent), content_(content)
    {
        setObjectName(QStringLiteral("floatingDashboardFrame"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(content);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const QRectF inner = QRectF(content_->rect());
        content_->setMask(QRegion(VelmPixelShape().path(inner).toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPainterPath outline = VelmPixelShape(5).path(QRectF(rect()));
        painter.fillPath(outline, VelmTheme::edge());
    }

private:
    QWidget* content_;
};

}  // namespace

FloatingDashboardWindow::FloatingDashboardWindow(ContentFactory content, QObject* parent)
    : QObject(parent), makeContent_(std::move(content))
{
}

FloatingDashboardWindow::~FloatingDashboardWindow()
{
    delete window_.data();
}

void FloatingDashboardWindow::create()
{
    auto* window = new PetWindow(QStringLiteral("Pellwick.dashboard"));
    // Where a compositor draws shadows the panel may have one, unlike the companion.
    window->setWindowFlag(Qt::NoDropShadowWindowHint, false);
    // Its rows and buttons explain themselves under the pointer also while another window
    // (the settings window, say) has the keyboard.
    window->setAttribute(Qt::WA_AlwaysShowToolTips);
    if (compositor_)
        window->setCompositorProvider(compositor_);
    QWidget* content = makeContent_ ? makeContent_([this] { emit closeRequested(); }) : new QWidget();
    window->setContent(new DashboardFrame(content));
    window->setFixedSize(FloatingDashboardPlacement::size.toSize());  // until it is placed
    // Escape reaches the window when nothing inside takes it (a field clearing itself does).
    window->installEventFilter(this);
    window_ = window;
}

bool FloatingDashboardWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The event's kind first: while the window is being destroyed it still sends events
    // (children removed), and window_ must not be read as a PetWindow then.
    if (event->type() == QEvent::KeyPress && watched == window_.data() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        emit closeRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

std::optional<QRectF> FloatingDashboardWindow::visibleArea(QWidget* window) const
{
    if (area_)
        return area_(window);
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return QRectF(screen->availableGeometry());
}

void FloatingDashboardWindow::open(PetWindow& pet)
{
    if (!window_)
        create();
    PetWindow* window = window_;
    // Placed before it is shown, so it never appears elsewhere first.
    window->setProperty("pellwickOpen", true);
    position(pet);
    window->winId();
    pet.winId();
    if (window->windowHandle() && pet.windowHandle())
        window->windowHandle()->setTransientParent(pet.windowHandle());
    window->orderFront();
    window->raise();
    window->activateWindow();
}

void FloatingDashboardWindow::close()
{
    if (!window_)
        return;
    window_->setProperty("pellwickOpen", false);
    if (window_->windowHandle())
        window_->windowHandle()->setTransientParent(nullptr);
    window_->orderOut();
}

bool FloatingDashboardWindow::isOpen() const
{
    return window_ && window_->property("pellwickOpen").toBool();
}

void FloatingDashboardWindow::position(PetWindow& pet)
{
    if (!isOpen())
        return;
    const QRectF petFrame(pet.geometry());
    const QRectF area = visibleArea(&pet).value_or(petFrame);
    const QRectF f = FloatingDashboardPlacement::frame(petFrame, area);
    // Whole points: the frame is built from whole points, but guard anything odd from a screen.
    const QRect placed = WholeNumber::rect(f);
    if (window_->size() != placed.size())
        window_->setFixedSize(placed.size());
    window_->setGeometry(placed);
}

}  // namespace pellwick

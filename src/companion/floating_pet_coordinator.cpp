// The owner of the companion's window and the CPU panel beside her: building, placing and
// remembering them, and the facts her walks and motions ask for; wired by the composition root.
#include "companion/floating_pet_coordinator.h"

#include "art/pet_motion_player.h"
#include "core/app_settings.h"
#include "core/muse_character.h"
#include "core/pet_sizing.h"
#include "core/whole_number.h"
#include "cpu_panel/dashboard_view.h"
#include "style/panel_style.h"  // completes the panel's alert type
#include "companion/design_geometry.h"
#include "companion/floating_dashboard_window.h"
#include "companion/floating_pet_view.h"
#include "companion/pet_behavior.h"
#include "companion/pet_walk_controller.h"
#include "companion/pet_walk_rules.h"
#include "companion/pet_window.h"
#include "growth/growth_store.h"
#include "monitor/monitor_engine.h"
#include "platform/key_value_store.h"
#include "platform/linux_desktop_env.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace pellwick {

const QString FloatingPetCoordinator::anchorXKey = QStringLiteral("floatingPetAnchorX_v3");
const QString FloatingPetCoordinator::anchorYKey = QStringLiteral("floatingPetAnchorY_v3");

namespace {

// Beyond any screen; a stored number past this is not a place on a desktop.
constexpr double kFarthestCoordinate = 1.0e7;

bool sane(double v)
{
    return std::isfinite(v) && std::abs(v) < kFarthestCoordinate;
}

}  // namespace

FloatingPetCoordinator::FloatingPetCoordinator(AppSettings& settings, KeyValueStore& defaults, Desktop desktop,
                                               ContentFactory content, QObject* parent)
    : QObject(parent), settings_(settings), defaults_(defaults), desktop_(std::move(desktop)), content_(std::move(content))
{
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(static_cast<int>(anchorSaveDelaySeconds * 1000));
    connect(&saveTimer_, &QTimer::timeout, this, &FloatingPetCoordinator::flushAnchor);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &FloatingPetCoordinator::flushAnchor);
}

FloatingPetCoordinator::~FloatingPetCoordinator()
{
    flushAnchor();
    if (panel_)
        delete panel_.data();
}

FloatingPetCoordinator& FloatingPetCoordinator::shared()
{
    static FloatingPetCoordinator* coordinator = [] {
        auto* c = new FloatingPetCoordinator(
            AppSettings::shared(), standardDefaults(), qtDesktop(), [](FloatingPetCoordinator& self) -> QWidget* {
                QPointer<FloatingPetCoordinator> weak(&self);
                auto* view = new FloatingPetView(
                    FloatingPetServices::shared(), self.presentation(),
                    [weak](bool expanded) {
                        if (weak)
                            weak->setExpanded(expanded);
                    },
                    [weak] {
                        if (weak)
                            weak->hidePet();
                    });
                view->setCanHide([weak] { return weak && weak->canHidePet(); });
                if (MonitorEngine* monitor = self.monitor()) {
                    view->setCpu(monitor->totalCPU());
                    QObject::connect(monitor, &MonitorEngine::totalCPUChanged, view, &FloatingPetView::setCpu);
                }
                return view;
            });
        c->setMood([] { return PetBehavior::shared().mood(); });
        FloatingPetCoordinator::WalkHooks walk;
        walk.attach = [](PetWindow& window, std::function<double()> scale,
                         std::function<FloatingPetConditions(bool)> conditions) {
            PetWalkController::shared().attach(&window, std::move(scale), std::move(conditions));
        };
        walk.setEnabled = [](bool on) { PetWalkController::shared().setEnabled(on); };
        walk.noteWindowMoved = [] { return PetWalkController::shared().noteWindowMoved(); };
        walk.isWalking = [] { return PetWalkController::shared().isWalking(); };
        walk.walkingOrigin = [] { return PetWalkController::shared().walkingOrigin(); };
        walk.stop = [] { PetWalkController::shared().stop(); };
        c->setWalkHooks(std::move(walk));

        // The CPU panel beside her, built on its first opening over the program's stores.
        auto* panel = new FloatingDashboardWindow(
            [c](std::function<void()> close) -> QWidget* {
                MonitorEngine* monitor = c->monitor();
                if (!monitor)
                    return new QWidget;
                return new DashboardView(AppSettings::shared(), *monitor, true, std::move(close));
            },
            c);
        panel->setCompositorProvider([] { return LinuxDesktopEnv::shared().compositorPresent(); });
        QObject::connect(panel, &FloatingDashboardWindow::closeRequested, c, [c] { c->setExpanded(false); });
        FloatingPetCoordinator::DashboardHooks hooks;
        hooks.open = [panel](PetWindow& pet) { panel->open(pet); };
        hooks.close = [panel] { panel->close(); };
        hooks.position = [panel](PetWindow& pet) { panel->position(pet); };
        c->setDashboardHooks(std::move(hooks));
        c->setOpenedHook([] { GrowthStore::shared().recordDashboardOpened(AppSettings::shared().characterStyle()); });
        c->setMotionHook([](FloatingPetCoordinator& self) { self.driveMotions(PetMotionPlayer::shared()); });
        return c;
    }();
    return *coordinator;
}

FloatingPetCoordinator::Desktop FloatingPetCoordinator::qtDesktop()
{
    Desktop d;
    d.visibleAreas = [] {
        std::vector<QRectF> areas;
        if (QScreen* primary = QGuiApplication::primaryScreen())
            areas.emplace_back(primary->availableGeometry());
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen != QGuiApplication::primaryScreen())
                areas.emplace_back(screen->availableGeometry());
        }
        return areas;
    };
    d.visibleAreaOf = [](const QRectF& frame) -> std::optional<QRectF> {
        // The screen holding most of the frame, as the window manager would say.
        QScreen* best = nullptr;
        double bestArea = 0;
        for (QScreen* screen : QGuiApplication::screens()) {
            const QRectF overlap = QRectF(screen->geometry()).intersected(frame);
            const double area = overlap.width() * overlap.height();
            if (area > bestArea) {
                bestArea = area;
                best = screen;
            }
        }
        if (!best)
            return std::nullopt;
        return QRectF(best->availableGeometry());
    };
    d.pointer = [] {
        // Asked every few steps of a walk. The desktop port's own connection answers without
        // waking Qt's event reader; its device pixels are Qt's points where no screen scales.
        const QList<QScreen*> screens = QGuiApplication::screens();
        const bool unscaled = std::all_of(screens.begin(), screens.end(),
                                          [](QScreen* s) { return s->devicePixelRatio() == 1.0; });
        if (unscaled) {
            if (const std::optional<QPoint> native = LinuxDesktopEnv::shared().pointerPosition(0))
                return QPointF(*native);
        }
        return QPointF(QCursor::pos());
    };
    d.reduceMotion = [] { return LinuxDesktopEnv::shared().reduceMotion(); };
    d.lowPower = [] { return LinuxDesktopEnv::shared().lowPower(); };
    d.compositorPresent = [] { return LinuxDesktopEnv::shared().compositorPresent(); };
    d.fullScreen = [](const QRectF& frame) {
        // The window's screen (else the primary one), in the device pixels of the window list.
        QScreen* screen = QGuiApplication::screenAt(frame.center().toPoint());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return false;
        const QSize size = WholeNumber::size(QSizeF(screen->geometry().size()) * screen->devicePixelRatio());
        return PetWalkRules::coversScreen(LinuxDesktopEnv::shared().onScreenWindows(), size,
                                          static_cast<qint64>(::getpid()));
    };
    return d;
}

std::optional<QPointF> FloatingPetCoordinator::savedAnchor() const
{
    const std::optional<double> x = defaults_.number(anchorXKey);
    const std::optional<double> y = defaults_.number(anchorYKey);
    if (!x || !y || !sane(*x) || !sane(*y))
        return std::nullopt;
    return QPointF(*x, *y);
}

QRectF FloatingPetCoordinator::visibleAreaFor(const QRectF& frame) const
{
    if (desktop_.visibleAreaOf) {
        if (const std::optional<QRectF> area = desktop_.visibleAreaOf(frame))
            return *area;
    }
    if (desktop_.visibleAreas) {
        const std::vector<QRectF> areas = desktop_.visibleAreas();
        if (!areas.empty())
            return areas.front();
    }
    return frame;
}

void FloatingPetCoordinator::show()
{
    if (panel_) {
        panel_->orderFront();
        return;
    }
    const double scale = settings_.characterScale();
    const QSizeF size = PetSizing::panel(scale);
    auto* window = new PetWindow(QStringLiteral("Pellwick.pet"));
    if (desktop_.compositorPresent)
        window->setCompositorProvider(desktop_.compositorPresent);
    if (content_)
        window->setContent(content_(*this));
    window->resize(size.toSize());

    const std::vector<QRectF> areas = desktop_.visibleAreas ? desktop_.visibleAreas() : std::vector<QRectF>{};
    const QPointF origin = FloatingPetPlacement::initialOrigin(areas, savedAnchor(), size);
    window->move(WholeNumber::point(origin));
    panel_ = window;
    connect(window, &PetWindow::moved, this, [this] {
        if (placed_)
            windowDidMove();
    });
    connect(window, &PetWindow::resized, this, [this] {
        if (placed_)
            positionDashboard();
    });
    connect(window, &PetWindow::pointerEntered, this, [this] { pointerEntered_ = true; });
    window->orderFront();
    placed_ = true;

    // The current scale at once (the immediate fit), then every change of it.
    lastScale_ = scale;
    fitToScale(scale);
    disconnect(sizeSubscription_);
    sizeSubscription_ = connect(&settings_, &AppSettings::characterScaleChanged, this, [this](double s) {
        if (lastScale_ && (*lastScale_ == s || (std::isnan(*lastScale_) && std::isnan(s))))
            return;
        lastScale_ = s;
        fitToScale(s);
    });

    if (walk_.attach) {
        walk_.attach(*window, [this] { return PetSizing::clamped(settings_.characterScale()); },
                     [self = QPointer<FloatingPetCoordinator>(this)](bool includeFullScreen) {
                         if (!self) {
                             FloatingPetConditions gone;
                             gone.enabled = false;
                             return gone;
                         }
                         return self->walkConditions(includeFullScreen);
                     });
    }
    if (motionHook_)
        motionHook_(*this);

    disconnect(walkSubscription_);
    lastWalkEnabled_ = settings_.petWalkEnabled();
    if (walk_.setEnabled)
        walk_.setEnabled(*lastWalkEnabled_);
    walkSubscription_ = connect(&settings_, &AppSettings::petWalkEnabledChanged, this, [this](bool on) {
        if (lastWalkEnabled_ == on)
            return;
        lastWalkEnabled_ = on;
        if (walk_.setEnabled)
            walk_.setEnabled(on);
    });
}

void FloatingPetCoordinator::stopWalk()
{
    // Qt may not know where a walk has put her: the walk ends first and tells it.
    if (walk_.stop && walk_.isWalking && walk_.isWalking())
        walk_.stop();
}

void FloatingPetCoordinator::fitToScale(double scale)
{
    const QSizeF size = PetSizing::panel(scale);
    if (panel_) {
        stopWalk();
        const QRectF frame(panel_->geometry());
        const QRectF fitted = FloatingPetPlacement::fit(frame, size, visibleAreaFor(frame));
        panel_->setGeometry(QRect(WholeNumber::point(fitted.topLeft()), size.toSize()));
        panel_->update();
    }
    positionDashboard();
}

void FloatingPetCoordinator::hidePet()
{
    // Hidden with nothing left to bring her back, the program would run with nothing on screen.
    if (!canHidePet())
        return;
    setExpanded(false);
    if (panel_)
        panel_->orderOut();
}

void FloatingPetCoordinator::setExpanded(bool expanded)
{
    if (!panel_)
        return;
    if (expanded == isExpanded_)
        return;
    if (presentation_.isExpanded() != expanded)
        presentation_.setExpanded(expanded);
    isExpanded_ = expanded;
    emit expandedChanged(expanded);
    if (!expanded) {
        if (dashboard_.close)
            dashboard_.close();
        return;
    }
    if (opened_)
        opened_();
    stopWalk();
    if (dashboard_.open)
        dashboard_.open(*panel_);
    positionDashboard();
}

void FloatingPetCoordinator::positionDashboard()
{
    if (!isExpanded_ || !panel_)
        return;
    if (dashboard_.position)
        dashboard_.position(*panel_);
}

void FloatingPetCoordinator::windowDidMove()
{
    if (!panel_)
        return;
    const bool byUser = walk_.noteWindowMoved ? walk_.noteWindowMoved() : true;
    if (byUser) {
        pendingAnchor_ = FloatingPetPlacement::anchor(QRectF(panel_->geometry()));
        if (!saveTimer_.isActive())
            saveTimer_.start();
    }
    positionDashboard();
}

void FloatingPetCoordinator::flushAnchor()
{
    saveTimer_.stop();
    if (!pendingAnchor_)
        return;
    const QPointF anchor = *pendingAnchor_;
    pendingAnchor_.reset();
    defaults_.setValue(anchorXKey, anchor.x());
    defaults_.setValue(anchorYKey, anchor.y());
}

bool FloatingPetCoordinator::pointerOn(const QRectF& frame) const
{
    if (!desktop_.pointer)
        return false;
    const bool walking = walk_.isWalking && walk_.isWalking();
    if (!walking || pointerEntered_ || !pointerReading_ || ++pointerReadingUses_ >= pointerReadEvery) {
        pointerReading_ = desktop_.pointer();
        pointerReadingUses_ = 0;
        pointerEntered_ = false;
    }
    return frame.contains(*pointerReading_);
}

PetMotionConditions FloatingPetCoordinator::motionConditions() const
{
    const FloatingPetConditions now = walkConditions(false);
    PetMotionConditions conditions;
    conditions.isCool = now.isCool;
    conditions.reduceMotion = now.reduceMotion;
    conditions.lowPower = now.lowPower;
    conditions.petVisible = now.petVisible;
    conditions.walking = walk_.isWalking && walk_.isWalking();
    return conditions;
}

void FloatingPetCoordinator::driveMotions(PetMotionPlayer& player)
{
    player.setCharacter([&settings = settings_] { return settings.characterStyle(); });
    player.setConditions([self = QPointer<FloatingPetCoordinator>(this)](PetMotion) {
        if (!self) {
            PetMotionConditions gone;
            gone.petVisible = false;
            return gone;
        }
        return self->motionConditions();
    });
}

FloatingPetConditions FloatingPetCoordinator::walkConditions(bool includeFullScreen) const
{
    FloatingPetConditions c;
    c.enabled = settings_.petWalkEnabled();
    c.isVessa = CompanionRoster::isLiving(settings_.characterStyle());
    c.isCool = !mood_ || mood_() == ThermalMood::cool;
    c.reduceMotion = desktop_.reduceMotion && desktop_.reduceMotion();
    c.lowPower = desktop_.lowPower && desktop_.lowPower();
    c.dashboardOpen = isExpanded_;
    c.petVisible = panel_ && panel_->isVisible() && !panel_->isMinimized();
    QRectF frame = panel_ ? QRectF(panel_->frameGeometry()) : QRectF();
    if (panel_ && walk_.walkingOrigin) {
        if (const std::optional<QPoint> origin = walk_.walkingOrigin())
            frame.moveTopLeft(QPointF(*origin));
    }
    c.pointerOnPet = panel_ && pointerOn(frame);
    c.fullScreen = includeFullScreen && panel_ && desktop_.fullScreen && desktop_.fullScreen(frame);
    return c;
}

}  // namespace pellwick

// The tray item: its icon and tooltip on each tick, the CPU panel pop-up, its menu, and what
// happens without a tray; built by the composition root.
#include "tray/tray_item.h"

#include "art/character_artwork_store.h"
#include "art/system_symbols.h"
#include "core/app_settings.h"
#include "core/localization.h"
#include "cpu_panel/dashboard_view.h"
#include "style/panel_style.h"
#include "cpu_panel/pellwick_app_model.h"
#include "growth/growth_store.h"
#include "monitor/monitor_engine.h"
#include "platform/resource_bundle.h"
#include "platform/x11_window_traits.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace pellwick {

namespace {
// A click on the icon this soon after the panel closed on losing the focus is the click that
// took the focus from it: it leaves the panel closed.
constexpr qint64 clickThatClosedItMs = 300;
// The usable area assumed when no screen is known at all.
constexpr QRect fallbackScreenArea(0, 0, 1440, 900);
}  // namespace

DashboardPopup::DashboardPopup(PellwickAppModel& model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("dashboardPopup"));
    setWindowTitle(QStringLiteral("Pellwick"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    dashboard_ = new DashboardView(model.settings(), model.monitor(), false, {}, this);
    dashboard_->setAppModel(&model);
    layout->addWidget(dashboard_);
    setFixedSize(DashboardView::panelWidth, DashboardView::panelHeight);  // until it is placed
}

bool DashboardPopup::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate) {
        // Decided a moment later: by then the window that took the focus is known, an alert or
        // menu of the panel itself keeps it open, and a panel that got the focus back (an
        // alert of its own has just closed) stays.
        QTimer::singleShot(focusSettleMs, this, &DashboardPopup::closeIfFocusLeft);
    }
    return QWidget::event(event);
}

void DashboardPopup::closeIfFocusLeft()
{
    if (!isVisible() || isActiveWindow())
        return;
    auto ours = [this](QWidget* w) {
        for (; w; w = w->parentWidget())
            if (w == this)
                return true;
        return false;
    };
    if (QApplication::activePopupWidget() || ours(QApplication::activeModalWidget()))
        return;
    QWidget* active = QApplication::activeWindow();
    if (active && ours(active))
        return;
    lastAutoCloseMs_ = QDateTime::currentMSecsSinceEpoch();
    hide();
}

void DashboardPopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

TrayItem::TrayItem(PellwickAppModel& model, QObject* parent) : TrayItem(model, Parts(), parent) {}

TrayItem::TrayItem(PellwickAppModel& model, Parts parts, QObject* parent)
    : QObject(parent), model_(model), parts_(parts), tray_(new QSystemTrayIcon(this)), menu_(PanelStyle::menu()),
      trayWait_(new QTimer(this))
{
    if (!parts_.artwork)
        parts_.artwork = &CharacterArtworkStore::shared();
    if (!parts_.resources)
        parts_.resources = &FolderResourceBundle::shared();
    if (!parts_.symbols)
        parts_.symbols = &SystemSymbols::shared();

    menu_->setObjectName(QStringLiteral("trayMenu"));
    buildMenu();
    tray_->setContextMenu(menu_);
    connect(tray_, &QSystemTrayIcon::activated, this, &TrayItem::activated);

    trayWait_->setSingleShot(true);
    connect(trayWait_, &QTimer::timeout, this, [this] {
        checkIconShown();
        if (!QSystemTrayIcon::isSystemTrayAvailable() && trayMissing_)
            trayMissing_();
    });

    // What the label shows: the total, the two switches, the companion and her stages, and
    // the artwork store's pictures.
    AppSettings& settings = model_.settings();
    MonitorEngine& monitor = model_.monitor();
    connect(&monitor, &MonitorEngine::totalCPUChanged, this, &TrayItem::refreshLabel);
    connect(&settings, &AppSettings::showMenuBarCharacterChanged, this, &TrayItem::refreshLabel);
    connect(&settings, &AppSettings::showMenuBarPercentageChanged, this, &TrayItem::refreshLabel);
    connect(&settings, &AppSettings::characterStyleChanged, this, &TrayItem::refreshLabel);
    connect(&settings, &AppSettings::characterStagePreferencesChanged, this, &TrayItem::refreshLabel);
    connect(parts_.artwork, &CharacterArtworkStore::revisionChanged, this, &TrayItem::refreshLabel);
    connect(&settings, &AppSettings::languageChanged, this, &TrayItem::buildMenu);
    refreshLabel();
}

TrayItem::~TrayItem()
{
    delete popup_;
    delete menu_;
}

void TrayItem::show(int trayWaitMs)
{
    tray_->show();
    trayWait_->start(std::max(0, trayWaitMs));
    if (!iconShown_) {
        // Taken as shown until the tray wait asks: asking Qt whether a tray is there right after
        // show() left a StatusNotifier host reading an item with no icon and no tooltip.
        iconShown_ = tray_->isVisible();
        // A tray host that starts or ends: Qt hears of it in the same batch of events, so the
        // question is asked once that batch is handled.
        X11WindowTraits::watchTray(this, [this] {
            if (trayCheckPending_)
                return;
            trayCheckPending_ = true;
            QMetaObject::invokeMethod(this, [this] {
                trayCheckPending_ = false;
                checkIconShown();
            }, Qt::QueuedConnection);
        });
    }
}

bool TrayItem::iconShown() const
{
    return tray_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayItem::checkIconShown()
{
    const bool shown = iconShown();
    if (iconShown_ == shown)
        return;
    iconShown_ = shown;
    emit iconShownChanged(shown);
}

MenuBarContent TrayItem::content() const
{
    const AppSettings& s = model_.settings();
    return MenuBarStatus::content(s.showMenuBarCharacter(), s.showMenuBarPercentage());
}

QString TrayItem::percentage() const
{
    return MenuBarStatus::percentage(model_.monitor().totalCPU());
}

QString TrayItem::toolTip() const
{
    return toolTip(percentage());
}

QString TrayItem::toolTip(const QString& percentage)
{
    return QStringLiteral("Pellwick · CPU ") + percentage;
}

void TrayItem::refreshLabel()
{
    const AppSettings& s = model_.settings();
    LabelKey key;
    key.content = content();
    key.character = s.characterStyle();
    key.mood = ThermalMoods::from(model_.monitor().totalCPU(), s.characterStages());
    key.artworkRevision = parts_.artwork->revision();
    const QString shownPercentage = percentage();  // once a tick: the total changes on every one
    key.percentage = shownPercentage;
    // Parts of the key the content does not show do not cause a redraw.
    const bool picture = key.content == MenuBarContent::picture || key.content == MenuBarContent::pictureAndPercentage;
    const bool digits = key.content == MenuBarContent::percentage || key.content == MenuBarContent::pictureAndPercentage;
    if (!picture) {
        key.character = MuseCharacter::blonde;
        key.mood = ThermalMood::cool;
        key.artworkRevision = -1;
    }
    const QString tip = toolTip(shownPercentage);
    if (tray_->toolTip() != tip)
        tray_->setToolTip(tip);
    if (!digits)
        key.percentage.clear();
    if (shown_ && *shown_ == key)
        return;
    // The picture is looked up again only when something but the percentage changed.
    const auto withoutPercentage = [](LabelKey k) {
        k.percentage.clear();
        return k;
    };
    const bool samePicture = shown_ && withoutPercentage(*shown_) == withoutPercentage(key);
    shown_ = key;

    if (!samePicture) {
        art_ = picture ? MenuBarArtwork::image(key.character, key.mood, *parts_.artwork, *parts_.resources)
                       : MenuBarArtwork::Picture{};
        recentIcons_.clear();
    }
    const auto recent = std::find_if(recentIcons_.begin(), recentIcons_.end(),
                                     [&](const auto& kept) { return kept.first == key.percentage; });
    if (recent != recentIcons_.end()) {
        icon_ = recent->second;
        std::rotate(recent, recent + 1, recentIcons_.end());  // now the latest
    } else {
        icon_ = TrayIconPainter::icon(key.content, art_, shownPercentage, *parts_.symbols);
        if (recentIcons_.size() >= recentIconCount)
            recentIcons_.erase(recentIcons_.begin());
        recentIcons_.emplace_back(key.percentage, icon_);
    }
    tray_->setIcon(icon_);
    ++redrawCount_;
    emit iconRedrawn();
}

void TrayItem::buildMenu()
{
    menu_->clear();
    menu_->addAction(L("CPU 패널 열기"), this, &TrayItem::openPanel)->setObjectName(QStringLiteral("openPanelItem"));
    menu_->addAction(L("플로팅 캐릭터 표시"), this, [this] { model_.requestShowPet(); })
        ->setObjectName(QStringLiteral("showPetItem"));
    menu_->addAction(L("Pellwick 설정"), this, [this] { model_.openSettings(); })
        ->setObjectName(QStringLiteral("settingsItem"));
    menu_->addSeparator();
    menu_->addAction(L("Pellwick 종료"), this, [] { QApplication::quit(); })->setObjectName(QStringLiteral("quitItem"));
}

void TrayItem::activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger)
        togglePanel();
}

bool TrayItem::isPanelOpen() const
{
    return popup_ && popup_->isVisible();
}

void TrayItem::togglePanel()
{
    if (isPanelOpen()) {
        closePanel();
        return;
    }
    // The click on the icon that took the focus from the open panel closed it already.
    if (popup_ && QDateTime::currentMSecsSinceEpoch() - popup_->lastAutoCloseMs() < clickThatClosedItMs)
        return;
    openPanel();
}

void TrayItem::openPanel()
{
    if (!popup_)
        popup_ = new DashboardPopup(model_);
    placePopup();
    const bool wasOpen = popup_->isVisible();
    if (!wasOpen) {
        // Out of the taskbar and the pager, on every desktop, like the tray's menus.
        popup_->winId();
        X11WindowTraits::makeFloating(popup_->windowHandle());
    }
    popup_->show();
    popup_->raise();
    popup_->activateWindow();
    if (!wasOpen) {
        // Opening the CPU panel counts for the day's review mission, every time.
        GrowthStore& growth = parts_.growth ? *parts_.growth : GrowthStore::shared();
        growth.recordDashboardOpened(model_.settings().characterStyle());
        emit panelOpened();
    }
}

void TrayItem::closePanel()
{
    if (popup_)
        popup_->hide();
}

void TrayItem::placePopup()
{
    const QRect icon = tray_->geometry();
    const QPoint cursor = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(icon.isValid() && !icon.isEmpty() ? icon.center() : cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : fallbackScreenArea;
    const QRect placed = panelGeometry(icon, cursor, available,
                                       QSize(DashboardView::panelWidth, DashboardView::panelHeight));
    if (popup_->size() != placed.size())
        popup_->setFixedSize(placed.size());
    popup_->setGeometry(placed);
}

QRect TrayItem::panelGeometry(const QRect& icon, const QPoint& cursor, const QRect& available, QSize panel)
{
    const QRect anchor = (icon.isValid() && !icon.isEmpty()) ? icon : QRect(cursor, QSize(1, 1));
    const int gap = 4;
    // A screen lower than the panel makes it as high as the usable area (its list scrolls), so
    // it covers neither the panel the tray sits in nor its own icon.
    panel.setHeight(std::max(DashboardView::minimumPanelHeight, std::min(panel.height(), available.height())));
    // Below an icon in the upper half of the screen, above one in the lower half; the panel's
    // right edge lines up with the icon's, as a tray's menus do.
    const bool below = anchor.center().y() < available.center().y();
    int x = anchor.right() + 1 - panel.width();
    int y = below ? anchor.bottom() + 1 + gap : anchor.top() - gap - panel.height();
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - panel.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - panel.height()));
    return QRect(QPoint(x, y), panel);
}

}  // namespace pellwick

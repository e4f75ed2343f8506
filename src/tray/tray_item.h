// The tray item: the icon whose picture and digits follow the total CPU, its tooltip, the
// CPU panel it opens with a left click (a frameless window placed by the icon that closes
// when it loses the focus or on Escape), the small menu for hosts that only show a menu, and
// what happens when no tray appears at all.
#pragma once

#include "tray/menu_bar_status_label.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QMenu;
class QTimer;

namespace pellwick {

class CharacterArtworkStore;
class DashboardView;
class GrowthStore;
class PellwickAppModel;
class ResourceBundle;
class SystemSymbols;

// The frameless window that holds the tray's CPU panel.
class DashboardPopup : public QWidget {
    Q_OBJECT
public:
    DashboardPopup(PellwickAppModel& model, QWidget* parent = nullptr);

    // How long after losing the focus it looks where the focus went.
    static constexpr int focusSettleMs = 150;

    DashboardView* dashboard() const { return dashboard_; }
    // When it last closed because it lost the focus (for the tray click that caused it).
    qint64 lastAutoCloseMs() const { return lastAutoCloseMs_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void closeIfFocusLeft();

    DashboardView* dashboard_;
    qint64 lastAutoCloseMs_ = 0;
};

class TrayItem : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CharacterArtworkStore* artwork = nullptr;  // empty: the program's own
        const ResourceBundle* resources = nullptr;
        const SystemSymbols* symbols = nullptr;
        GrowthStore* growth = nullptr;             // empty: the program's own
    };

    explicit TrayItem(PellwickAppModel& model, QObject* parent = nullptr);
    TrayItem(PellwickAppModel& model, Parts parts, QObject* parent = nullptr);
    ~TrayItem() override;

    // Shows the icon and starts waiting for a tray host: when none has appeared after
    // `trayWaitMs`, `trayMissing` runs once (the icon still appears if a host comes later).
    void show(int trayWaitMs = 3000);
    void setTrayMissing(std::function<void()> action) { trayMissing_ = std::move(action); }

    // The label as it stands.
    MenuBarContent content() const;
    QString percentage() const;
    QString toolTip() const;
    QIcon icon() const { return icon_; }
    int redrawCount() const { return redrawCount_; }
    // Whether the icon stands in a tray now: shown, and a tray host is there to hold it.
    bool iconShown() const;

    // Rebuilds the label, and redraws the icon only when its picture or number changed.
    void refreshLabel();

    // The CPU panel.
    void togglePanel();
    void openPanel();
    void closePanel();
    bool isPanelOpen() const;
    DashboardPopup* popup() const { return popup_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QMenu* contextMenu() const { return menu_; }

    // Where a panel of `panel` size goes for an icon at `icon` (global; empty under a host
    // that does not tell, then at `cursor`), inside `available`; no higher than `available`.
    static QRect panelGeometry(const QRect& icon, const QPoint& cursor, const QRect& available, QSize panel);

signals:
    void panelOpened();
    void iconRedrawn();
    // A tray host came or went while the icon is shown.
    void iconShownChanged(bool shown);

private:
    static QString toolTip(const QString& percentage);
    void activated(QSystemTrayIcon::ActivationReason reason);
    void buildMenu();
    void placePopup();
    void checkIconShown();

    struct LabelKey {
        MenuBarContent content = MenuBarContent::cpuSymbol;
        MuseCharacter character = MuseCharacter::blonde;
        ThermalMood mood = ThermalMood::cool;
        int artworkRevision = -1;
        QString percentage;
        bool operator==(const LabelKey&) const = default;
    };

    PellwickAppModel& model_;
    Parts parts_;
    QSystemTrayIcon* tray_;
    QMenu* menu_;
    QPointer<DashboardPopup> popup_;
    QTimer* trayWait_;
    std::function<void()> trayMissing_;
    std::optional<LabelKey> shown_;
    MenuBarArtwork::Picture art_;  // the picture of shown_
    QIcon icon_;
    // Icons of that picture by the figure they show, the latest last: an idle machine's total
    // comes round to the same few figures, whose icons are then drawn once.
    std::vector<std::pair<QString, QIcon>> recentIcons_;
    static constexpr size_t recentIconCount = 12;
    int redrawCount_ = 0;
    std::optional<bool> iconShown_;
    bool trayCheckPending_ = false;
};

}  // namespace pellwick

// The CPU panel: how busy the machine is, the heaviest processes, and a safe way to ask one
// to quit. A header (title, pause/resume, close when the host gives one, total CPU, status
// sentence, last check, the companion), the list of at most 20 processes, the drop zones when
// the host asks for them, and a footer into the settings window.
//
// Rows are kept and updated in place, keyed by process ID, so a tick never rebuilds the list
// or loses a hover, an open menu or the scroll position. While the panel is hidden a tick
// only marks it stale; it catches up when shown.
#pragma once

#include "monitor/monitored_process.h"
#include "style/panel_style.h"
#include "monitor/process_termination_gate.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace pellwick {

class AppSettings;
class MonitorEngine;
class PellwickAppModel;
class PetDropZone;
class ProcessRow;
class SymbolButton;
class TextButton;
class ThermalMuseView;

class DashboardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 420;
    static constexpr int panelHeight = 590;
    // A screen lower than the panel makes it lower, down to this; the process list scrolls.
    static constexpr int minimumPanelHeight = 240;
    static constexpr int maximumRows = 20;

    DashboardView(AppSettings& settings, MonitorEngine& monitor, bool showsProcessDropTargets = false,
                  std::function<void()> onClose = {}, QWidget* parent = nullptr);
    ~DashboardView() override;

    // Where the footer's requests go (settings pages, companion, welcome); the running
    // program's model when none is set.
    void setAppModel(PellwickAppModel* model) { model_ = model; }
    // How "Pellwick 종료" quits; QApplication::quit when none is set.
    void setQuitAction(std::function<void()> quit) { quit_ = std::move(quit); }

    // Derived values.
    static QString totalText(double totalCPU);
    static int attentionCount(const std::vector<MonitoredProcess>& rows, double requiredDuration);
    static QString thresholdCaption(double cpuThreshold, double requiredDuration);
    static QString actionMessage(const ProcessTerminationResult& result, bool force);
    QString statusSentence() const;

    // The view state.
    const std::optional<MonitoredProcess>& pendingTermination() const { return pendingTermination_; }
    const std::optional<QString>& currentActionMessage() const { return actionMessage_; }
    // The last drop's confirmation, rendered in the interface language of the moment.
    std::optional<QString> dropNotice() const;

    // A row's quit request: opens the confirmation.
    void requestTermination(const MonitoredProcess& process);
    // The confirmation's answer: asks the monitor and shows the outcome.
    void terminate(const MonitoredProcess& process, bool force);
    // What a drop zone does with a payload (ignore: zone 0, auto-close rule: zone 1).
    void dropOnZone(int zone, const QString& identity, const QString& displayName);

    // For tests and the hosts.
    PanelAlert* confirmationAlert() const { return confirmation_; }
    PanelAlert* resultAlert() const { return result_; }
    std::vector<ProcessRow*> rows() const;
    bool isStale() const { return stale_; }
    int refreshCount() const { return refreshCount_; }
    // Brings everything up to date now (a tick normally does it on the next turn of the event loop).
    void refreshNow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildHeader(QVBoxLayout* layout);
    void buildList(QVBoxLayout* layout);
    void buildDropTargets(QVBoxLayout* layout);
    void buildFooter(QVBoxLayout* layout);
    void scheduleRefresh();
    void refreshHeader();
    void refreshRows();
    void retranslate();
    void openSettingsPage(int page);
    PellwickAppModel& model();
    void showResult();
    void retranslateAlerts();
    QStringList confirmationTexts(const MonitoredProcess& process) const;

    AppSettings& settings_;
    MonitorEngine& monitor_;
    bool showsDropTargets_;
    std::function<void()> onClose_;
    PellwickAppModel* model_ = nullptr;
    std::function<void()> quit_;

    std::optional<MonitoredProcess> pendingTermination_;
    std::optional<QString> actionMessage_;
    // What the last quit request gave (and whether it forced), kept so that its message can
    // be rendered again in another language while the result is shown.
    std::optional<std::pair<ProcessTerminationResult, bool>> outcome_;
    // The last drop: its zone and the process's name; the notice is rendered from them.
    struct DropNotice {
        int zone = 0;
        QString displayName;
    };
    std::optional<DropNotice> dropNotice_;

    bool stale_ = true;
    bool refreshQueued_ = false;
    int refreshCount_ = 0;

    QLabel* title_ = nullptr;
    SymbolButton* pauseButton_ = nullptr;
    SymbolButton* closeButton_ = nullptr;
    QLabel* totalCaption_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* lastChecked_ = nullptr;
    ThermalMuseView* muse_ = nullptr;
    QLabel* listTitle_ = nullptr;
    QLabel* caption_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* rowsHost_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QLabel* emptyIcon_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QLabel* dropHint_ = nullptr;
    PetDropZone* ignoreZone_ = nullptr;
    PetDropZone* ruleZone_ = nullptr;
    SymbolButton* settingsButton_ = nullptr;
    TextButton* ignoredButton_ = nullptr;
    TextButton* rulesButton_ = nullptr;
    SymbolButton* moreButton_ = nullptr;
    QMenu* moreMenu_ = nullptr;

    // pid -> row widget and the divider under it.
    struct RowEntry {
        ProcessRow* row = nullptr;
        QWidget* divider = nullptr;
    };
    QHash<qint32, RowEntry> rowsByPID_;
    std::vector<qint32> order_;

    QWidget* frameOverlay_ = nullptr;
    QPointer<PanelAlert> confirmation_;
    QPointer<PanelAlert> result_;
};

}  // namespace pellwick

// One process of the CPU panel: a CPU badge in the process's pressure colour, the name (with
// the auto-close marker when a rule covers it), a detail line (CPU with one decimal, time
// above the threshold, protection), a stop button and an actions menu. The row changes
// nothing itself: its three actions are the panel's. It is updated in place on every tick,
// so that a hover, an open menu or a drag in progress survives the tick. It is the drag
// source of a process.
#pragma once

#include "core/localization.h"
#include "monitor/monitored_process.h"

#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;

class QDrag;
class QImage;

namespace pellwick {

class SymbolButton;

class ProcessRow : public QWidget {
    Q_OBJECT
public:
    ProcessRow(const MonitoredProcess& process, double threshold, std::function<void()> terminate,
               std::function<void()> ignore, std::function<void()> allowAutomatic, QWidget* parent = nullptr);

    // Shows `process`; only what changed is redrawn.
    void setProcess(const MonitoredProcess& process, double threshold);
    // Re-renders every text in the interface language.
    void retranslate();

    const MonitoredProcess& process() const { return process_; }

    // The pure parts of the row, for the panel and its tests.
    static QString badgeText(double cpuPercent);      // the whole number, fraction dropped
    static QString cpuText(double cpuPercent);        // one decimal and "%"
    static QString detailText(const MonitoredProcess& process);  // the detail line's items joined
    static bool isWarm(const MonitoredProcess& process, double threshold);
    // "PID <pid> · <reason>", the reason in the interface language.
    static QString pidLine(const MonitoredProcess& process);
    // The safety reason in the interface language, whatever language the monitor rendered it in.
    static QString shownReason(const MonitoredProcess& process);
    // The picture a drag of the row carries, made from the row as drawn: see-through, so the
    // drop zones under it stay visible. With a compositor every pixel is drawn at `opacity`;
    // without one (where a half-clear pixel would show dark) every other pixel is left out
    // in a checkerboard and the rest kept whole.
    static constexpr double dragOpacity = 0.6;
    static QImage dragPicture(const QImage& row, bool compositor);
    // The drag a press at `pressPoint` (the row's own coordinates) starts: the payload, the
    // see-through picture, held by the point where the row was picked up. Not started yet.
    QDrag* makeDrag(QPoint pressPoint);
    // Whether a compositor runs (the drag picture depends on it); the desktop's answer when
    // none is set.
    void setCompositorProvider(std::function<bool()> compositor) { compositor_ = std::move(compositor); }

    SymbolButton* stopButton() const { return stop_; }
    QMenu* menu() const { return menu_; }
    QAction* terminateAction() const { return terminateAction_; }
    QAction* ignoreAction() const { return ignoreAction_; }
    QAction* allowAction() const { return allowAction_; }
    QAction* pidAction() const { return pidAction_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void apply(bool force);
    const QString& reason();

    MonitoredProcess process_;
    double threshold_;
    std::function<void()> terminate_;
    std::function<void()> ignore_;
    std::function<void()> allowAutomatic_;

    QWidget* badge_;
    QLabel* name_;
    QLabel* bolt_;
    QLabel* cpu_;
    QLabel* dot_;
    QLabel* accumulated_;
    QLabel* protection_;
    SymbolButton* stop_;
    SymbolButton* menuButton_;
    QMenu* menu_;
    QAction* terminateAction_;
    QAction* ignoreAction_;
    QAction* allowAction_;
    QAction* pidAction_;

    std::function<bool()> compositor_;
    QPoint pressPos_;
    bool pressed_ = false;
    bool hovered_ = false;
    bool warm_ = false;
    // The reason as shown, and the monitor's text and the language it was made from.
    QString reason_;
    QString reasonSource_;
    AppLanguage reasonLanguage_ = AppLanguage::english;
};

}  // namespace pellwick

// The CPU panel: its header, process list, drop zones and footer, kept in step with the
// monitor; shown by the tray's pop-up and by the floating panel beside the companion.
#include "cpu_panel/dashboard_view.h"

#include "art/character_artwork_store.h"
#include "art/character_views.h"
#include "art/system_symbols.h"
#include "core/app_settings.h"
#include "core/localization.h"
#include "core/outside_text.h"
#include "core/thermal_mood.h"
#include "core/velm_theme.h"
#include "core/whole_number.h"
#include "style/panel_style.h"
#include "cpu_panel/pellwick_app_model.h"
#include "cpu_panel/pet_drop_zone.h"
#include "cpu_panel/process_row.h"
#include "cpu_panel/rendered_text.h"
#include "monitor/monitor_engine.h"
#include "platform/key_value_store.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace pellwick {

namespace {

// A plain area filled with one colour.
class Band : public QWidget {
public:
    Band(QColor colour, QWidget* parent) : QWidget(parent), colour_(std::move(colour)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), colour_);
    }

private:
    QColor colour_;
};

// The panel's outline, drawn over everything inside it.
class FrameOverlay : public QWidget {
public:
    explicit FrameOverlay(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(VelmTheme::edge(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

}  // namespace

QString DashboardView::totalText(double totalCPU)
{
    return QString::number(WholeNumber::rounded(totalCPU, 1e12)) + QLatin1Char('%');
}

int DashboardView::attentionCount(const std::vector<MonitoredProcess>& rows, double requiredDuration)
{
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const MonitoredProcess& r) {
        return r.secondsAboveThreshold >= requiredDuration && !r.isIgnored;
    }));
}

QString DashboardView::thresholdCaption(double cpuThreshold, double requiredDuration)
{
    return L("기준 ", QString::number(WholeNumber::truncated(cpuThreshold, 1e12)), "% · ", compactDuration(requiredDuration));
}

QString DashboardView::actionMessage(const ProcessTerminationResult& result, bool force)
{
    switch (result.kind) {
    case ProcessTerminationResult::Kind::success:
        return force ? L("강제 종료 신호를 보냈습니다. 앱이 즉시 종료되며 저장되지 않은 작업은 복구하지 못할 수 있습니다.")
                     : L("종료 요청을 보냈습니다.");
    case ProcessTerminationResult::Kind::protectedBy:
        // The reason as the monitor gave it, rendered again after a switch of the language.
        return L("보호된 프로세스입니다. ", RenderedText::inLanguage(result.message, L10n::language()));
    case ProcessTerminationResult::Kind::failed:
        return L("종료하지 못했습니다. ", result.message);
    }
    return {};
}

QString DashboardView::statusSentence() const
{
    if (monitor_.isPaused())
        return L("감시를 잠시 멈췄습니다.");
    if (monitor_.errorMessage())
        return *monitor_.errorMessage();
    if (const int count = attentionCount(monitor_.processes(), settings_.requiredDuration()); count > 0)
        return L("확인이 필요한 프로세스가 ", count, "개 있습니다.");
    const ThermalMood mood = ThermalMoods::from(monitor_.totalCPU(), settings_.warmMoodThreshold(),
                                                settings_.hotMoodThreshold(), settings_.overloadMoodThreshold());
    return ThermalMoods::message(mood, settings_.characterStyle());
}

DashboardView::DashboardView(AppSettings& settings, MonitorEngine& monitor, bool showsProcessDropTargets,
                             std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), settings_(settings), monitor_(monitor), showsDropTargets_(showsProcessDropTargets),
      onClose_(std::move(onClose))
{
    setObjectName(QStringLiteral("dashboard"));
    setFixedWidth(panelWidth);
    setMinimumHeight(minimumPanelHeight);
    setMaximumHeight(panelHeight);
    resize(panelWidth, panelHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, VelmTheme::paper());
    pal.setColor(QPalette::WindowText, VelmTheme::ink());
    pal.setColor(QPalette::Text, VelmTheme::ink());
    pal.setColor(QPalette::Highlight, VelmTheme::accent());
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildHeader(layout);
    layout->addWidget(new PanelDivider(0, this));
    buildList(layout);
    if (showsDropTargets_) {
        layout->addWidget(new PanelDivider(0, this));
        buildDropTargets(layout);
    }
    layout->addWidget(new PanelDivider(0, this));
    buildFooter(layout);
    frameOverlay_ = new FrameOverlay(this);
    frameOverlay_->setGeometry(rect());
    frameOverlay_->raise();

    // Every published change asks for one refresh on the next turn of the event loop, so the
    // several signals of one tick cost one redraw; a hidden panel only marks itself stale.
    for (auto signal : {&MonitorEngine::processesChanged, &MonitorEngine::lastUpdatedChanged,
                        &MonitorEngine::errorMessageChanged})
        connect(&monitor_, signal, this, &DashboardView::scheduleRefresh);
    connect(&monitor_, &MonitorEngine::totalCPUChanged, this, &DashboardView::scheduleRefresh);
    connect(&monitor_, &MonitorEngine::isPausedChanged, this, &DashboardView::scheduleRefresh);
    connect(&settings_, &AppSettings::cpuThresholdChanged, this, &DashboardView::scheduleRefresh);
    connect(&settings_, &AppSettings::requiredDurationChanged, this, &DashboardView::scheduleRefresh);
    connect(&settings_, &AppSettings::characterStyleChanged, this, &DashboardView::scheduleRefresh);
    connect(&settings_, &AppSettings::characterStagePreferencesChanged, this, &DashboardView::scheduleRefresh);
    connect(&settings_, &AppSettings::languageChanged, this, [this] {
        retranslate();
        scheduleRefresh();
    });

    retranslate();
    refreshNow();
}

DashboardView::~DashboardView() = default;

void DashboardView::buildHeader(QVBoxLayout* layout)
{
    auto* header = new Band(withAlpha(VelmTheme::sky(), 0.6), this);
    header->setObjectName(QStringLiteral("header"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* titleBar = new Band(VelmTheme::lavender(), header);
    titleBar->setFixedHeight(38);
    auto* bar = new QHBoxLayout(titleBar);
    bar->setContentsMargins(18, 0, 18, 0);
    bar->setSpacing(13);
    title_ = PanelStyle::plainLabel(QStringLiteral("Pellwick"), VelmTheme::heading(13), VelmTheme::ink(), titleBar);
    title_->setObjectName(QStringLiteral("title"));
    bar->addWidget(title_);
    bar->addStretch(1);
    pauseButton_ = new SymbolButton(QStringLiteral("pause.fill"), 16, QSize(24, 22), titleBar);
    pauseButton_->setObjectName(QStringLiteral("pauseButton"));
    connect(pauseButton_, &QAbstractButton::clicked, this, [this] {
        if (monitor_.isPaused())
            monitor_.start();
        else
            monitor_.pause();
    });
    bar->addWidget(pauseButton_);
    if (onClose_) {
        closeButton_ = new SymbolButton(QStringLiteral("xmark"), 16, QSize(24, 22), titleBar);
        closeButton_->setObjectName(QStringLiteral("closeButton"));
        connect(closeButton_, &QAbstractButton::clicked, this, [this] {
            if (onClose_)
                onClose_();
        });
        bar->addWidget(closeButton_);
    }
    column->addWidget(titleBar);
    column->addWidget(new PanelDivider(0, header));

    auto* summary = new QHBoxLayout;
    summary->setContentsMargins(20, 13, 20, 13);
    summary->setSpacing(12);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(7);
    totalCaption_ = PanelStyle::plainLabel(QString(), PanelStyle::font(11), VelmTheme::muted(), header);
    total_ = PanelStyle::plainLabel(QString(), VelmTheme::heading(28), VelmTheme::accent(), header);
    total_->setObjectName(QStringLiteral("totalCPU"));
    status_ = PanelStyle::plainLabel(QString(), PanelStyle::font(12), VelmTheme::ink(), header);
    status_->setObjectName(QStringLiteral("statusSentence"));
    status_->setWordWrap(true);
    status_->setMaximumHeight(QFontMetrics(status_->font()).lineSpacing() * 2 + 2);
    lastChecked_ = PanelStyle::plainLabel(QString(), PanelStyle::font(10), VelmTheme::muted(), header);
    lastChecked_->setObjectName(QStringLiteral("lastChecked"));
    figures->addWidget(totalCaption_);
    figures->addWidget(total_);
    figures->addWidget(status_);
    figures->addWidget(lastChecked_);
    figures->addStretch(1);
    summary->addLayout(figures, 1);
    muse_ = new ThermalMuseView(CharacterArtworkStore::shared(), standardDefaults(), monitor_.totalCPU(), header);
    muse_->setFixedSize(58, 111);
    muse_->watch(settings_);
    summary->addWidget(muse_, 0, Qt::AlignVCenter);
    column->addLayout(summary);
    layout->addWidget(header);
}

void DashboardView::buildList(QVBoxLayout* layout)
{
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(18, 12, 18, 12);
    listTitle_ = PanelStyle::plainLabel(QString(), PanelStyle::font(12, QFont::DemiBold), VelmTheme::ink(), this);
    caption_ = PanelStyle::plainLabel(QString(), PanelStyle::font(10), VelmTheme::muted(), this);
    caption_->setObjectName(QStringLiteral("thresholdCaption"));
    titleRow->addWidget(listTitle_);
    titleRow->addStretch(1);
    titleRow->addWidget(caption_);
    layout->addLayout(titleRow);

    listStack_ = new QStackedWidget(this);
    listStack_->setObjectName(QStringLiteral("processList"));

    scroll_ = new QScrollArea(listStack_);
    scroll_->setObjectName(QStringLiteral("processScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    rowsHost_ = new QWidget;
    rowsHost_->setAutoFillBackground(false);
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    rowsLayout_->addStretch(1);
    scroll_->setWidget(rowsHost_);
    listStack_->addWidget(scroll_);

    auto* empty = new QWidget(listStack_);
    empty->setObjectName(QStringLiteral("emptyList"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(10);
    emptyColumn->addStretch(1);
    emptyIcon_ = new QLabel(empty);
    emptyIcon_->setAlignment(Qt::AlignCenter);
    emptyIcon_->setPixmap(SystemSymbols::shared().pixmap(QStringLiteral("wind"), VelmTheme::calm(), 32, devicePixelRatioF()));
    emptyText_ = PanelStyle::plainLabel(QString(), PanelStyle::callout(), PanelStyle::secondary(), empty);
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setWordWrap(true);
    emptyColumn->addWidget(emptyIcon_);
    emptyColumn->addWidget(emptyText_);
    emptyColumn->addStretch(1);
    listStack_->addWidget(empty);

    layout->addWidget(listStack_, 1);
}

void DashboardView::buildDropTargets(QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(18, 10, 18, 10);
    row->setSpacing(8);
    dropHint_ = PanelStyle::plainLabel(QString(), PanelStyle::caption(), PanelStyle::secondary(), this);
    dropHint_->setObjectName(QStringLiteral("dropNotice"));
    dropHint_->setWordWrap(true);
    dropHint_->setMaximumHeight(QFontMetrics(dropHint_->font()).lineSpacing() * 2 + 2);
    row->addWidget(dropHint_, 1);
    row->addSpacing(4);
    ignoreZone_ = new PetDropZone(QStringLiteral("shield.fill"), QString(), VelmTheme::cool(),
                                  [this](const ProcessDragPayload& p) { dropOnZone(0, p.identity, p.displayName); }, this);
    ignoreZone_->setObjectName(QStringLiteral("ignoreDropZone"));
    ruleZone_ = new PetDropZone(QStringLiteral("bolt.shield.fill"), QString(), VelmTheme::warm(),
                                [this](const ProcessDragPayload& p) { dropOnZone(1, p.identity, p.displayName); }, this);
    ruleZone_->setObjectName(QStringLiteral("ruleDropZone"));
    row->addWidget(ignoreZone_);
    row->addWidget(ruleZone_);
    layout->addLayout(row);
}

void DashboardView::buildFooter(QVBoxLayout* layout)
{
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setFixedHeight(44);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(18, 0, 18, 0);
    settingsButton_ = new SymbolButton(QStringLiteral("gearshape.fill"), 16, QSize(24, 24), footer);
    settingsButton_->setObjectName(QStringLiteral("settingsButton"));
    connect(settingsButton_, &QAbstractButton::clicked, this, [this] { openSettingsPage(static_cast<int>(SettingsPage::general)); });
    row->addWidget(settingsButton_);
    row->addStretch(1);
    ignoredButton_ = new TextButton(QString(), footer);
    ignoredButton_->setObjectName(QStringLiteral("ignoredButton"));
    connect(ignoredButton_, &QAbstractButton::clicked, this, [this] { openSettingsPage(static_cast<int>(SettingsPage::ignored)); });
    rulesButton_ = new TextButton(QString(), footer);
    rulesButton_->setObjectName(QStringLiteral("rulesButton"));
    connect(rulesButton_, &QAbstractButton::clicked, this, [this] { openSettingsPage(static_cast<int>(SettingsPage::rules)); });
    row->addWidget(ignoredButton_);
    row->addWidget(rulesButton_);

    moreButton_ = new SymbolButton(QStringLiteral("ellipsis"), 16, QSize(24, 24), footer);
    moreButton_->setObjectName(QStringLiteral("moreButton"));
    moreMenu_ = PanelStyle::menu(this);
    moreMenu_->setObjectName(QStringLiteral("footerMenu"));
    connect(moreButton_, &QAbstractButton::clicked, this, [this] {
        moreMenu_->popup(moreButton_->mapToGlobal(QPoint(0, moreButton_->height())));
    });
    row->addWidget(moreButton_);
    layout->addWidget(footer);
}

void DashboardView::retranslate()
{
    totalCaption_->setText(L("전체 CPU"));
    listTitle_->setText(L("CPU 상위 프로세스"));
    emptyText_->setText(L("CPU를 1% 넘게 쓰는 프로세스가 없습니다."));
    if (closeButton_) {
        closeButton_->setToolTip(L("사용량 창 닫기 · 캐릭터는 그대로 유지"));
        closeButton_->setAccessibleName(closeButton_->toolTip());
    }
    settingsButton_->setToolTip(L("Pellwick 설정"));
    settingsButton_->setAccessibleName(L("Pellwick 설정"));
    ignoredButton_->setText(L("무시 목록"));
    rulesButton_->setText(L("자동 종료 규칙"));
    moreButton_->setAccessibleName(L("캐릭터") + QStringLiteral(" · ") + L("Pellwick 종료"));
    if (ignoreZone_) {
        ignoreZone_->setTitle(L("무시"));
        ruleZone_->setTitle(L("자동 종료"));
    }

    moreMenu_->clear();
    moreMenu_->addAction(L("캐릭터"), this, [this] { openSettingsPage(static_cast<int>(SettingsPage::companions)); })
        ->setObjectName(QStringLiteral("companionsItem"));
    moreMenu_->addAction(L("처음 사용 안내"), this, [this] { model().requestShowWelcome(); })
        ->setObjectName(QStringLiteral("welcomeItem"));
    moreMenu_->addAction(L("플로팅 캐릭터 표시"), this, [this] { model().requestShowPet(); })
        ->setObjectName(QStringLiteral("showPetItem"));
    moreMenu_->addSeparator();
    moreMenu_->addAction(L("Pellwick 종료"), this, [this] {
        if (quit_)
            quit_();
        else
            QApplication::quit();
    })->setObjectName(QStringLiteral("quitItem"));

    for (auto it = rowsByPID_.begin(); it != rowsByPID_.end(); ++it)
        it->row->retranslate();
    if (dropHint_)
        dropHint_->setText(dropNotice().value_or(L("프로세스를 끌어놓아\n무시·자동 종료 규칙 추가")));
    retranslateAlerts();
}

void DashboardView::retranslateAlerts()
{
    if (confirmation_ && pendingTermination_) {
        const QStringList t = confirmationTexts(*pendingTermination_);
        confirmation_->setTexts(t[0], t[1], t.mid(2));
    }
    if (outcome_ && actionMessage_) {
        actionMessage_ = actionMessage(outcome_->first, outcome_->second);
        if (result_)
            result_->setTexts(QStringLiteral("Pellwick"), *actionMessage_, {L("확인")});
    }
}

std::optional<QString> DashboardView::dropNotice() const
{
    if (!dropNotice_)
        return std::nullopt;
    const QString name = OutsideText::shown(dropNotice_->displayName);
    return dropNotice_->zone == 0 ? L(name, "\n무시 목록에 추가했어요") : L(name, "\n허용 규칙을 만들었어요");
}

PellwickAppModel& DashboardView::model()
{
    return model_ ? *model_ : PellwickAppModel::shared();
}

void DashboardView::openSettingsPage(int page)
{
    model().openSettings(static_cast<SettingsPage>(page));
}

void DashboardView::scheduleRefresh()
{
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshQueued_ = false;
        if (isVisible())
            refreshNow();
        else
            stale_ = true;
    });
}

void DashboardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (stale_)
        refreshNow();
}

void DashboardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    frameOverlay_->setGeometry(rect());
}

void DashboardView::refreshNow()
{
    stale_ = false;
    ++refreshCount_;
    refreshHeader();
    refreshRows();
}

void DashboardView::refreshHeader()
{
    const bool paused = monitor_.isPaused();
    pauseButton_->setSymbol(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
    const QString pauseTip = paused ? L("감시 시작") : L("감시 일시 정지");
    if (pauseButton_->toolTip() != pauseTip) {
        pauseButton_->setToolTip(pauseTip);
        pauseButton_->setAccessibleName(pauseTip);
    }
    auto setIfChanged = [](QLabel* label, const QString& text) {
        if (label->text() != text)
            label->setText(text);
    };
    setIfChanged(total_, totalText(monitor_.totalCPU()));
    setIfChanged(status_, statusSentence());
    if (const std::optional<double> last = monitor_.lastUpdated(); last && std::isfinite(*last)) {
        const auto ms = static_cast<qint64>(std::clamp(*last, -1e14, 1e14) * 1000.0);
        setIfChanged(lastChecked_, L("마지막 확인 ") + L10n::shortTime(QDateTime::fromMSecsSinceEpoch(ms)));
        lastChecked_->setVisible(true);
    } else {
        lastChecked_->setVisible(false);
    }
    muse_->setCpu(monitor_.totalCPU());
    setIfChanged(caption_, thresholdCaption(settings_.cpuThreshold(), settings_.requiredDuration()));
    if (dropHint_)
        setIfChanged(dropHint_, dropNotice().value_or(L("프로세스를 끌어놓아\n무시·자동 종료 규칙 추가")));
}

void DashboardView::refreshRows()
{
    const std::vector<MonitoredProcess>& all = monitor_.processes();
    const std::size_t shown = std::min<std::size_t>(all.size(), maximumRows);
    listStack_->setCurrentIndex(all.empty() ? 1 : 0);

    std::vector<qint32> order;
    order.reserve(shown);
    std::unordered_set<qint32> keep;
    for (std::size_t i = 0; i < shown; ++i) {
        order.push_back(all[i].sample.pid);
        keep.insert(all[i].sample.pid);
    }

    // Rows whose process left the list go; the others stay and are updated in place.
    for (auto it = rowsByPID_.begin(); it != rowsByPID_.end();) {
        if (!keep.count(it.key())) {
            it->row->hide();
            it->divider->hide();
            it->row->deleteLater();
            it->divider->deleteLater();
            it = rowsByPID_.erase(it);
        } else {
            ++it;
        }
    }

    const double threshold = settings_.requiredDuration();
    for (std::size_t i = 0; i < shown; ++i) {
        const MonitoredProcess& process = all[i];
        const qint32 pid = process.sample.pid;
        auto it = rowsByPID_.find(pid);
        if (it == rowsByPID_.end()) {
            RowEntry entry;
            entry.row = new ProcessRow(
                process, threshold, [this, pid] {
                    if (auto f = rowsByPID_.find(pid); f != rowsByPID_.end())
                        requestTermination(f->row->process());
                },
                [this, pid] {
                    if (auto f = rowsByPID_.find(pid); f != rowsByPID_.end())
                        settings_.ignore(f->row->process().sample);
                },
                [this, pid] {
                    if (auto f = rowsByPID_.find(pid); f != rowsByPID_.end())
                        settings_.allowAutomaticTermination(f->row->process().sample);
                },
                rowsHost_);
            entry.divider = new PanelDivider(18, rowsHost_);
            it = rowsByPID_.insert(pid, entry);
        } else {
            it->row->setProcess(process, threshold);
        }
    }

    // Put the rows in the engine's order, moving only those out of place.
    if (order != order_) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            const RowEntry& e = rowsByPID_[order[i]];
            const int at = static_cast<int>(i) * 2;
            if (rowsLayout_->indexOf(e.row) != at) {
                rowsLayout_->removeWidget(e.row);
                rowsLayout_->removeWidget(e.divider);
                rowsLayout_->insertWidget(at, e.row);
                rowsLayout_->insertWidget(at + 1, e.divider);
            }
            e.row->show();
            e.divider->show();
        }
        order_ = std::move(order);
    }
}

std::vector<ProcessRow*> DashboardView::rows() const
{
    std::vector<ProcessRow*> out;
    for (qint32 pid : order_)
        if (auto it = rowsByPID_.find(pid); it != rowsByPID_.end())
            out.push_back(it->row);
    return out;
}

void DashboardView::requestTermination(const MonitoredProcess& process)
{
    if (confirmation_)
        confirmation_->close();
    pendingTermination_ = process;
    const QStringList texts = confirmationTexts(process);
    std::vector<PanelAlert::Button> buttons{
        {texts[2], PanelAlert::Role::normal, QStringLiteral("quitGentlyButton"),
         [this] {
             if (pendingTermination_) {
                 const MonitoredProcess p = *pendingTermination_;
                 pendingTermination_.reset();
                 terminate(p, false);
             }
         }},
        {texts[3], PanelAlert::Role::destructive, QStringLiteral("forceQuitButton"),
         [this] {
             if (pendingTermination_) {
                 const MonitoredProcess p = *pendingTermination_;
                 pendingTermination_.reset();
                 terminate(p, true);
             }
         }},
        {texts[4], PanelAlert::Role::cancel, QStringLiteral("cancelButton"), [this] { pendingTermination_.reset(); }},
    };
    auto* alert = new PanelAlert(texts[0], texts[1], std::move(buttons), this);
    alert->setObjectName(QStringLiteral("confirmTermination"));
    connect(alert, &QDialog::finished, this, [this] { pendingTermination_.reset(); });
    confirmation_ = alert;
    alert->present();
}

QStringList DashboardView::confirmationTexts(const MonitoredProcess& process) const
{
    // Title, message, then the three buttons' titles.
    const QString message = OutsideText::shown(process.sample.name) + QStringLiteral(" · PID ") +
                            QString::number(process.sample.pid) + QLatin1Char('\n') +
                            L("일반 종료를 먼저 시도하세요. 강제 종료는 저장되지 않은 작업을 잃을 수 있습니다.");
    return {L("이 프로세스를 종료할까요?"), message, L("부드럽게 종료"), L("강제 종료"), L("취소")};
}

void DashboardView::terminate(const MonitoredProcess& process, bool force)
{
    const ProcessTerminationResult result = monitor_.terminate(process, false, force);
    outcome_ = std::make_pair(result, force);
    actionMessage_ = actionMessage(result, force);
    // The result opens once the confirmation has gone.
    QTimer::singleShot(0, this, [this] { showResult(); });
}

void DashboardView::showResult()
{
    if (!actionMessage_)
        return;
    if (result_)
        result_->close();
    std::vector<PanelAlert::Button> buttons{
        {L("확인"), PanelAlert::Role::normal, QStringLiteral("okButton"), [this] { actionMessage_.reset(); }},
    };
    auto* alert = new PanelAlert(QStringLiteral("Pellwick"), *actionMessage_, std::move(buttons), this);
    alert->setObjectName(QStringLiteral("terminationResult"));
    connect(alert, &QDialog::finished, this, [this] { actionMessage_.reset(); });
    result_ = alert;
    alert->present();
}

void DashboardView::dropOnZone(int zone, const QString& identity, const QString& displayName)
{
    if (zone == 0)
        settings_.ignore(identity);
    else
        settings_.allowAutomaticTermination(identity, displayName);
    dropNotice_ = DropNotice{zone == 0 ? 0 : 1, displayName};
    if (dropHint_)
        dropHint_->setText(*dropNotice());
}

void DashboardView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), VelmTheme::paper());
}

}  // namespace pellwick

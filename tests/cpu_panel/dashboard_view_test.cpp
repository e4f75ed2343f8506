// Tests of the CPU panel over a scripted monitor: its figures, status sentence, rows, menus and
// drop zones.
#include "core/localization.h"
#include "cpu_panel/dashboard_view.h"
#include "style/panel_style.h"
#include "cpu_panel/pellwick_app_model.h"
#include "cpu_panel/process_row.h"
#include "monitor/engine_fixture.h"
#include "support/outside_names.h"
#include "support/test_application.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextDocument>

#include <csignal>

namespace pellwick::testing {
namespace {

class DashboardTest : public EngineTest {
protected:
    DashboardTest()
    {
        ensureApplication(ApplicationKind::widgets);
        L10n::setLanguage(AppLanguage::korean);
        make();
        model = std::make_unique<PellwickAppModel>(settings, *engine);
    }
    ~DashboardTest() override { L10n::setLanguage(AppLanguage::english); }

    std::unique_ptr<DashboardView> panel(bool drops = false, std::function<void()> onClose = {})
    {
        auto view = std::make_unique<DashboardView>(settings, *engine, drops, std::move(onClose));
        view->setAppModel(model.get());
        return view;
    }

    QString text(QWidget& root, const char* name)
    {
        auto* label = root.findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<missing>");
    }

    static std::vector<ProcessSample> many(int count)
    {
        std::vector<ProcessSample> out;
        for (int i = 0; i < count; ++i)
            out.push_back(proc(100 + i, 300 - i * 10, 1, QStringLiteral("p%1").arg(i)));
        return out;
    }

    std::unique_ptr<PellwickAppModel> model;
};

TEST_F(DashboardTest, DerivedFigures)
{
    const struct {
        double total;
        const char* text;
    } totals[] = {{0, "0%"}, {0.4, "0%"}, {12.5, "13%"}, {99.5, "100%"}, {250, "250%"}, {std::nan(""), "0%"}};
    for (const auto& t : totals)
        EXPECT_EQ(DashboardView::totalText(t.total), QString::fromLatin1(t.text)) << t.total;

    EXPECT_EQ(DashboardView::thresholdCaption(80, 120), QStringLiteral("기준 80% · 2분 0초"));
    EXPECT_EQ(DashboardView::thresholdCaption(80.9, 45), QStringLiteral("기준 80% · 45초"));

    // The attention count walks every row (not only the 20 shown), counts a row exactly at the
    // required time and leaves ignored rows out.
    std::vector<MonitoredProcess> rows(30);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].secondsAboveThreshold = 0;
    rows[25].secondsAboveThreshold = 120;    // beyond the 20th, exactly at the time
    rows[3].secondsAboveThreshold = 500;
    rows[4].secondsAboveThreshold = 500;
    rows[4].isIgnored = true;
    rows[5].secondsAboveThreshold = 119.9;
    EXPECT_EQ(DashboardView::attentionCount(rows, 120), 2);
}

TEST_F(DashboardTest, TheStatusSentenceFollowsItsFourRulesInOrder)
{
    auto view = panel();
    settings.setRequiredDuration(10);
    // Nothing needs attention: the companion's mood sentence for the total.
    tick(0, {proc(42, 50)});
    EXPECT_EQ(view->statusSentence(), ThermalMoods::message(ThermalMood::cool, settings.characterStyle()));
    // A process above the threshold for the required time.
    for (int t = 3; t <= 18; t += 3)
        tick(t, {proc(42, 150)});
    EXPECT_EQ(view->statusSentence(), QStringLiteral("확인이 필요한 프로세스가 1개 있습니다."));
    // A sampling failure shows the engine's text as it is.
    sampling.fail(QStringLiteral("ps failed <b>badly</b>"));
    dispatcher->complete();
    ASSERT_TRUE(engine->errorMessage());
    EXPECT_EQ(view->statusSentence(), *engine->errorMessage());
    // Paused wins over the error.
    engine->pause();
    EXPECT_EQ(view->statusSentence(), QStringLiteral("감시를 잠시 멈췄습니다."));
}

TEST_F(DashboardTest, ShowsAtMostTwentyRowsInTheEnginesOrderAndKeepsThemAcrossTicks)
{
    auto view = panel();
    view->show();
    auto* stack = view->findChild<QStackedWidget*>(QStringLiteral("processList"));
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("emptyList"));  // no tick yet

    tick(0, many(25));
    view->refreshNow();
    std::vector<ProcessRow*> rows = view->rows();
    ASSERT_EQ(rows.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(rows[static_cast<std::size_t>(i)]->process().sample.pid, 100 + i);
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("processScroll"));
    EXPECT_EQ(text(*view, "totalCPU"), QStringLiteral("4500%"));

    // The next tick reverses the order and changes the figures: the same row widgets move,
    // a new process gets a new row, a departed one loses its row.
    std::vector<ProcessSample> next;
    for (int i = 0; i < 19; ++i)  // p19 and later leave; the order turns round
        next.push_back(proc(100 + i, 50 + i * 10, 1, QStringLiteral("p%1").arg(i)));
    next.push_back(proc(7, 2000, 1, QStringLiteral("newcomer")));
    QHash<qint32, ProcessRow*> before;
    for (ProcessRow* r : rows)
        before.insert(r->process().sample.pid, r);
    tick(3, next);
    view->refreshNow();
    rows = view->rows();
    ASSERT_EQ(rows.size(), 20u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const qint32 pid = engine->processes()[i].sample.pid;
        EXPECT_EQ(rows[i]->process().sample.pid, pid);
        if (before.contains(pid)) {
            EXPECT_EQ(rows[i], before.value(pid)) << "row of " << pid << " was rebuilt";
        }
    }
    EXPECT_EQ(rows[0]->process().sample.name, QStringLiteral("newcomer"));
    EXPECT_EQ(engine->processes().size(), 20u);
}

TEST_F(DashboardTest, AnOpenMenuAndTheScrollPositionSurviveATick)
{
    auto view = panel();
    view->show();
    tick(0, many(20));
    view->refreshNow();
    deliverQueued();
    auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("processScroll"));
    ASSERT_TRUE(scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const int position = scroll->verticalScrollBar()->value();
    ASSERT_GT(position, 0);
    ProcessRow* row = view->rows()[12];
    row->menu()->popup(QPoint(10, 10));
    ASSERT_TRUE(row->menu()->isVisible());

    std::vector<ProcessSample> next = many(20);
    for (ProcessSample& s : next)
        s.cpuPercent += 1;
    tick(3, next);
    deliverQueued();
    EXPECT_EQ(view->rows()[12], row);
    EXPECT_TRUE(row->menu()->isVisible());
    EXPECT_EQ(scroll->verticalScrollBar()->value(), position);
    EXPECT_EQ(row->process().sample.cpuPercent, next[12].cpuPercent);
    row->menu()->hide();
}

TEST_F(DashboardTest, AHiddenPanelDoesNoWorkOnATickAndCatchesUpWhenShown)
{
    auto view = panel();
    view->show();
    tick(0, many(3));
    deliverQueued();
    const int shownRefreshes = view->refreshCount();
    EXPECT_EQ(view->rows().size(), 3u);

    view->hide();
    for (int i = 1; i <= 5; ++i)
        tick(3.0 * i, many(5));
    deliverQueued();
    EXPECT_EQ(view->refreshCount(), shownRefreshes);
    EXPECT_TRUE(view->isStale());
    EXPECT_EQ(view->rows().size(), 3u);

    view->show();
    EXPECT_EQ(view->refreshCount(), shownRefreshes + 1);
    EXPECT_EQ(view->rows().size(), 5u);

    // Several signals of one tick cost one redraw.
    tick(30, many(6));
    deliverQueued();
    EXPECT_EQ(view->refreshCount(), shownRefreshes + 2);
}

TEST_F(DashboardTest, CloseButtonAndDropRowOnlyWhenTheHostAsks)
{
    auto plain = panel();
    EXPECT_FALSE(plain->findChild<QAbstractButton*>(QStringLiteral("closeButton")));
    EXPECT_FALSE(plain->findChild<QWidget*>(QStringLiteral("ignoreDropZone")));
    EXPECT_EQ(plain->size(), QSize(420, 590));

    int closed = 0;
    auto floating = panel(true, [&] { ++closed; });
    auto* close = floating->findChild<QAbstractButton*>(QStringLiteral("closeButton"));
    ASSERT_TRUE(close);
    close->click();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(floating->findChild<QWidget*>(QStringLiteral("ignoreDropZone")));
    EXPECT_TRUE(floating->findChild<QWidget*>(QStringLiteral("ruleDropZone")));
    EXPECT_EQ(text(*floating, "dropNotice"), QStringLiteral("프로세스를 끌어놓아\n무시·자동 종료 규칙 추가"));
}

TEST_F(DashboardTest, TheConfirmationSendsTheChosenSignalAndShowsTheOutcome)
{
    auto view = panel();
    view->show();
    const ProcessSample spinner = proc(42, 90, 1, QStringLiteral("spinner"));
    tick(0, {spinner});
    view->refreshNow();
    ASSERT_EQ(view->rows().size(), 1u);

    struct Case {
        const char* button;
        std::vector<std::pair<qint32, int>> sent;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {"cancelButton", {}, std::nullopt},
        {"quitGentlyButton", {{42, SIGTERM}}, QStringLiteral("종료 요청을 보냈습니다.")},
        {"forceQuitButton", {{42, SIGKILL}},
         QStringLiteral("강제 종료 신호를 보냈습니다. 앱이 즉시 종료되며 저장되지 않은 작업은 복구하지 못할 수 있습니다.")},
    };
    for (const Case& c : cases) {
        sender.sent.clear();
        view->rows()[0]->stopButton()->click();
        ASSERT_TRUE(view->pendingTermination());
        EXPECT_EQ(view->pendingTermination()->sample.pid, 42);
        PanelAlert* confirm = view->confirmationAlert();
        ASSERT_TRUE(confirm);
        auto* message = confirm->findChild<QLabel*>(QStringLiteral("alertMessage"));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        EXPECT_EQ(message->text(), QStringLiteral("spinner · PID 42\n일반 종료를 먼저 시도하세요. 강제 종료는 저장되지 않은 작업을 잃을 수 있습니다."));
        confirm->findChild<QAbstractButton*>(QString::fromLatin1(c.button))->click();
        deliverQueued();
        EXPECT_FALSE(view->pendingTermination()) << c.button;
        EXPECT_EQ(sender.sent, c.sent) << c.button;
        EXPECT_EQ(view->currentActionMessage(), c.message) << c.button;
        if (c.message) {
            PanelAlert* result = view->resultAlert();
            ASSERT_TRUE(result);
            EXPECT_EQ(result->findChild<QLabel*>(QStringLiteral("alertMessage"))->text(), *c.message);
            result->findChild<QAbstractButton*>(QStringLiteral("okButton"))->click();
            deliverQueued();
            EXPECT_FALSE(view->currentActionMessage());
        }
    }

    // Escape on the confirmation clears it and sends nothing.
    sender.sent.clear();
    view->requestTermination(view->rows()[0]->process());
    view->confirmationAlert()->close();
    deliverQueued();
    EXPECT_FALSE(view->pendingTermination());
    EXPECT_TRUE(sender.sent.empty());
}

TEST_F(DashboardTest, EveryOutcomeHasItsText)
{
    const QString gone = QStringLiteral("이미 종료되었거나 목록에서 사라진 프로세스입니다.");
    EXPECT_EQ(DashboardView::actionMessage(ProcessTerminationResult::success(), false), QStringLiteral("종료 요청을 보냈습니다."));
    EXPECT_TRUE(DashboardView::actionMessage(ProcessTerminationResult::success(), true).startsWith(QStringLiteral("강제 종료 신호를")));
    EXPECT_EQ(DashboardView::actionMessage(ProcessTerminationResult::protectedBy(gone), false),
              QStringLiteral("보호된 프로세스입니다. ") + gone);
    EXPECT_EQ(DashboardView::actionMessage(ProcessTerminationResult::failed(QStringLiteral("Operation not permitted")), true),
              QStringLiteral("종료하지 못했습니다. Operation not permitted"));

    // Through the engine: a process that vanished before the answer is refused as protected.
    auto view = panel();
    tick(0, {proc(42, 90)});
    sampling.set({});
    view->terminate(engine->processes()[0], false);
    EXPECT_EQ(view->currentActionMessage(), QStringLiteral("보호된 프로세스입니다. ") + gone);
    EXPECT_TRUE(sender.sent.empty());
}

TEST_F(DashboardTest, FooterOpensSettingsPagesAndAsksForTheCompanion)
{
    auto view = panel();
    std::vector<SettingsPage> pages;
    int pets = 0;
    int welcomes = 0;
    int quits = 0;
    QObject::connect(model.get(), &PellwickAppModel::settingsRequested, [&](SettingsPage p) { pages.push_back(p); });
    QObject::connect(model.get(), &PellwickAppModel::showPetRequested, [&] { ++pets; });
    QObject::connect(model.get(), &PellwickAppModel::showWelcomeRequested, [&] { ++welcomes; });
    view->setQuitAction([&] { ++quits; });

    view->findChild<QAbstractButton*>(QStringLiteral("settingsButton"))->click();
    view->findChild<QAbstractButton*>(QStringLiteral("ignoredButton"))->click();
    view->findChild<QAbstractButton*>(QStringLiteral("rulesButton"))->click();
    auto* menu = view->findChild<QMenu*>(QStringLiteral("footerMenu"));
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction* a : menu->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("캐릭터"), QStringLiteral("처음 사용 안내"), QStringLiteral("플로팅 캐릭터 표시"),
                                   QString(), QStringLiteral("Pellwick 종료")}));
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            a->trigger();
    EXPECT_EQ(pages, (std::vector<SettingsPage>{SettingsPage::general, SettingsPage::ignored, SettingsPage::rules,
                                                SettingsPage::companions}));
    EXPECT_EQ(settings.selectedSettingsPage(), SettingsPage::companions);
    EXPECT_EQ(pets, 1);
    EXPECT_EQ(welcomes, 1);
    EXPECT_EQ(quits, 1);
}

TEST_F(DashboardTest, DropsChangeTheStoreAndTheNotice)
{
    auto view = panel(true);
    view->dropOnZone(0, QStringLiteral("yes"), QStringLiteral("yes"));
    EXPECT_TRUE(settings.ignoredIdentities().contains(QStringLiteral("yes")));
    EXPECT_EQ(view->dropNotice(), QStringLiteral("yes\n무시 목록에 추가했어요"));
    EXPECT_EQ(text(*view, "dropNotice"), QStringLiteral("yes\n무시 목록에 추가했어요"));

    view->dropOnZone(1, QStringLiteral("/usr/bin/yes"), QStringLiteral("yes"));
    view->dropOnZone(1, QStringLiteral("/usr/bin/yes"), QStringLiteral("yes"));
    EXPECT_EQ(settings.rules().size(), 1);
    EXPECT_EQ(view->dropNotice(), QStringLiteral("yes\n허용 규칙을 만들었어요"));
}

TEST_F(DashboardTest, OutsideTextIsShownAsPlainText)
{
    const std::vector<pellwick::testing::OutsideName> cases = pellwick::testing::outsideNames();
    auto view = panel(true);
    view->show();
    double at = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        tick(at++, {proc(42, 90, 1, c.name)});
        view->refreshNow();
        ASSERT_EQ(view->rows().size(), 1u);
        ProcessRow* row = view->rows()[0];
        auto* name = row->findChild<QLabel*>(QStringLiteral("processName"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->textFormat(), Qt::PlainText);
        EXPECT_EQ(name->text(), c.shown);
        // Tool tips take markup as rich text: the tip's document reads as the name.
        QTextDocument tip;
        tip.setHtml(name->toolTip());
        EXPECT_EQ(tip.toPlainText(), c.shown);

        view->requestTermination(row->process());
        PanelAlert* confirm = view->confirmationAlert();
        ASSERT_TRUE(confirm);
        auto* message = confirm->findChild<QLabel*>(QStringLiteral("alertMessage"));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        EXPECT_EQ(message->text().section(QLatin1Char('\n'), 0, 0), c.shown + " · PID 42");
        confirm->close();
        deliverQueued();

        view->dropOnZone(0, "/usr/bin/" + c.name, c.name);
        auto* notice = view->findChild<QLabel*>(QStringLiteral("dropNotice"));
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->textFormat(), Qt::PlainText);
        EXPECT_EQ(notice->text(), c.shown + "\n무시 목록에 추가했어요");
        EXPECT_TRUE(settings.ignoredIdentities().contains("/usr/bin/" + c.name)) << "the stored name keeps every byte";
    }
}

}  // namespace
}  // namespace pellwick::testing

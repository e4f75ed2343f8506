// The CPU panel speaks only the chosen language: with English no visible text (the footer's
// menu included) holds Hangul; with Korean every Korean text is a catalogue text.
#include "core/english_catalogue.h"
#include "core/localization.h"
#include "cpu_panel/dashboard_view.h"
#include "style/panel_style.h"
#include "cpu_panel/pellwick_app_model.h"
#include "cpu_panel/process_row.h"
#include "monitor/engine_fixture.h"
#include "support/test_application.h"
#include "support/language_guard.h"
#include "support/visible_texts.h"

#include <QAction>
#include <QMenu>
#include <QTextDocumentFragment>

namespace pellwick::testing {
namespace {

class DashboardLanguageTest : public EngineTest {
protected:
    DashboardLanguageTest()
    {
        ensureApplication(ApplicationKind::widgets);
        make();
        model = std::make_unique<PellwickAppModel>(settings, *engine);
    }
    ~DashboardLanguageTest() override { L10n::setLanguage(AppLanguage::english); }

    std::unique_ptr<PellwickAppModel> model;
};

TEST_F(DashboardLanguageTest, EveryTextOfThePanelIsInTheChosenLanguage)
{
    const QStringList keys = catalogueKeys();
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::korean}) {
        settings.setLanguage(language);
        for (const bool drops : {false, true}) {
            DashboardView view(settings, *engine, drops, [] {});
            view.setAppModel(model.get());
            view.show();
            tick(0, {proc(100, 250, 1, QStringLiteral("render")), proc(101, 90, 1, QStringLiteral("worker"))});
            tick(130, {proc(100, 250, 1, QStringLiteral("render")), proc(101, 90, 1, QStringLiteral("worker"))});
            view.refreshNow();
            std::vector<ShownText> found;
            std::vector<const QWidget*> roots = {&view};
            for (const QMenu* menu : view.findChildren<QMenu*>())
                roots.push_back(menu);
            for (const QWidget* root : roots) {
                const auto texts = language == AppLanguage::english
                                       ? hangulTexts(root, {QStringLiteral("한국어")}, true)
                                       : koreanTextsOutsideCatalogue(root, keys, {QStringLiteral("한국어")}, true);
                found.insert(found.end(), texts.begin(), texts.end());
            }
            // Menu actions carry their texts outside the widget tree.
            for (const QMenu* menu : view.findChildren<QMenu*>()) {
                for (const QAction* action : menu->actions()) {
                    const QString t = action->text();
                    const bool bad = language == AppLanguage::english
                                         ? containsHangul(t)
                                         : !isCatalogueText(t, keys);
                    if (bad)
                        found.push_back({t, QStringLiteral("menu action")});
                }
            }
            EXPECT_TRUE(found.empty()) << AppLanguages::rawValue(language).toStdString() << " drops " << drops << "\n"
                                       << describe(found).toStdString();
        }
    }
}

// A row's safety reason is rendered in the language chosen now, also while monitoring is paused
// and no tick renders it again: its tool tip, the stop button's and the last line of its menu.
// Plain reasons, a reason with a duration in it, and a reason that quotes another; and the
// refused quit's message that names one.
TEST_F(DashboardLanguageTest, ARowsReasonFollowsASwitchWhileMonitoringIsPaused)
{
    settings.setLanguage(AppLanguage::korean);
    DashboardView view(settings, *engine, false, {});
    view.setAppModel(model.get());
    view.show();
    const std::vector<ProcessSample> samples = {
        proc(frontPID, 90, 1, QStringLiteral("editor")), proc(600, 80, 1, QStringLiteral("Xorg")),
        proc(700, 70, 1, QStringLiteral("viewer")),    proc(800, 5, 1, QStringLiteral("cargo")),
        proc(801, 60, 800, QStringLiteral("worker"))};
    foreground.setActive(700);
    tick(0, samples);
    foreground.setActive(frontPID);
    tick(130, samples);
    engine->pause();
    view.refreshNow();

    const auto english = [](const char* korean, QStringList values = {}) {
        LocalizedCopy copy{QString::fromUtf8(korean)};
        copy.values = std::move(values);
        return L10n::render(copy, AppLanguage::english);
    };
    struct Case {
        qint32 pid;
        QString english;
    };
    const Case cases[] = {
        {frontPID, english("현재 화면에서 사용 중인 앱입니다.")},
        {600, english("데스크톱 세션을 유지하는 프로세스입니다.")},
        {700, english("{0} 전에 사용했습니다.", {L10n::render(compactDurationCopy(130), AppLanguage::english)})},
        {801, english("보호 중인 앱에 속한 프로세스입니다. {0}",
                      {english("빌드나 개발 작업 중일 수 있어 자동 종료하지 않습니다.")})},
    };
    std::map<qint32, QString> korean;
    for (ProcessRow* row : view.rows())
        korean[row->process().sample.pid] = row->process().safety.reason;

    for (const AppLanguage language : {AppLanguage::english, AppLanguage::korean}) {
        settings.setLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pid);
            ProcessRow* row = nullptr;
            for (ProcessRow* r : view.rows())
                if (r->process().sample.pid == c.pid)
                    row = r;
            ASSERT_NE(row, nullptr);
            const QString reason = language == AppLanguage::english ? c.english : korean[c.pid];
            ASSERT_FALSE(reason.isEmpty());
            EXPECT_EQ(language == AppLanguage::english, !containsHangul(reason));
            EXPECT_EQ(QTextDocumentFragment::fromHtml(row->toolTip()).toPlainText(), reason);
            EXPECT_EQ(row->pidAction()->text(), QStringLiteral("PID %1 · ").arg(c.pid) + reason);
            if (row->process().safety.blocksManualTermination) {
                EXPECT_EQ(QTextDocumentFragment::fromHtml(row->stopButton()->toolTip()).toPlainText(), reason);
            }
            // A refused quit names the reason the monitor gave; its alert is rendered again too.
            EXPECT_EQ(DashboardView::actionMessage(ProcessTerminationResult::protectedBy(korean[c.pid]), false),
                      L("보호된 프로세스입니다. ", reason));
        }
    }
}

}  // namespace
}  // namespace pellwick::testing

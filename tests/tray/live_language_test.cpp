// The interface language switched while the tray's windows are open: the tray menu, the CPU
// panel (in the tray's window and beside her) with its rows, the rows' menus, the footer's
// menu, the drop notice and both alerts follow at once, without being built again.
#include "art/character_artwork_store.h"
#include "core/english_catalogue.h"
#include "core/localization.h"
#include "cpu_panel/dashboard_view.h"
#include "style/panel_style.h"
#include "cpu_panel/pellwick_app_model.h"
#include "cpu_panel/process_row.h"
#include "tray/tray_item.h"
#include "growth/growth_store.h"
#include "monitor/engine_fixture.h"
#include "platform/resource_bundle.h"
#include "support/language_guard.h"
#include "support/test_application.h"
#include "support/visible_texts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellwick::testing {
namespace {

// What a language leaves behind that is not its own: Hangul in English; in Korean, texts with
// Hangul that are not the catalogue's and texts equal to an English catalogue text. Texts
// holding one of `fromElsewhere` are left out: the monitor's own sentences (a row's safety
// reason), which its next reading renders anew, and texts joined from outside names and
// catalogue sentences.
std::vector<ShownText> strayTexts(const std::vector<const QWidget*>& roots, AppLanguage language,
                                  const QStringList& fromElsewhere = {})
{
    static const QStringList keys = catalogueKeys();
    static const QStringList englishTexts = [] {
        QStringList out;
        for (const auto& [ko, en] : EnglishCopy::rows())
            if (QString::fromUtf8(en).size() > 3)  // "OK" and the like may be shared
                out << QString::fromUtf8(en);
        return out;
    }();
    std::vector<ShownText> found;
    auto judge = [&](const QString& text, const QString& where) {
        if (text.isEmpty())
            return;
        for (const QString& other : fromElsewhere)
            if (text.contains(other))
                return;
        const bool stray = language == AppLanguage::english
                               ? containsHangul(text) && text != QStringLiteral("한국어")
                               : (containsHangul(text) && !isCatalogueText(text, keys)) || englishTexts.contains(text);
        if (stray)
            found.push_back({text, where});
    };
    for (const QWidget* root : roots) {
        for (const ShownText& t : shownTexts(root, true))
            judge(t.text, t.where);
        // Menu entries keep their texts in actions, outside the widget tree.
        for (const QMenu* menu : root->findChildren<QMenu*>())
            for (const QAction* action : menu->actions())
                judge(action->text(), QStringLiteral("menu ") + menu->objectName());
        if (const auto* menu = qobject_cast<const QMenu*>(root))
            for (const QAction* action : menu->actions())
                judge(action->text(), QStringLiteral("menu ") + menu->objectName());
    }
    return found;
}

class LiveLanguageTest : public EngineTest {
protected:
    LiveLanguageTest()
    {
        ensureApplication(ApplicationKind::widgets);
        make();
        settings.setLanguage(AppLanguage::korean);
        model = std::make_unique<PellwickAppModel>(settings, *engine);
        growth = std::make_unique<GrowthStore>(store, clock);
        artwork = std::make_unique<CharacterArtworkStore>(resources, [](MuseCharacter) { return PetOutfit::classic; },
                                                          [] { return DressupLook(); });
    }

    std::unique_ptr<TrayItem> makeTray()
    {
        TrayItem::Parts parts;
        parts.artwork = artwork.get();
        parts.resources = &resources;
        parts.growth = growth.get();
        return std::make_unique<TrayItem>(*model, parts);
    }

    void twoBusyRows()
    {
        const std::vector<ProcessSample> busy{proc(42, 90, 1, QStringLiteral("spinner")),
                                              proc(43, 60, 1, QStringLiteral("render"))};
        tick(0, busy);
        tick(130, busy);
    }

    // Switches to `language` and returns what stayed in the other one.
    std::vector<ShownText> switchTo(AppLanguage language, const std::vector<const QWidget*>& roots)
    {
        QStringList fromElsewhere;
        for (const MonitoredProcess& row : engine->processes())
            if (!row.safety.reason.isEmpty())
                fromElsewhere << row.safety.reason;
        // The confirmation's message: a process's name and number, then a catalogue sentence.
        if (language == AppLanguage::korean)
            fromElsewhere << QStringLiteral(" · PID ");
        settings.setLanguage(language);
        deliverQueued();
        return strayTexts(roots, language, fromElsewhere);
    }

    LanguageGuard guard;
    QTemporaryDir empty;
    FolderResourceBundle resources{empty.path()};
    std::unique_ptr<PellwickAppModel> model;
    std::unique_ptr<GrowthStore> growth;
    std::unique_ptr<CharacterArtworkStore> artwork;
};

TEST_F(LiveLanguageTest, TheTrayMenuFollowsWhileItIsOpen)
{
    auto tray = makeTray();
    QMenu* menu = tray->contextMenu();
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    const QString korean = menu->actions().front()->text();

    auto stray = switchTo(AppLanguage::english, {menu});
    EXPECT_TRUE(stray.empty()) << describe(stray).toStdString();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_NE(menu->actions().front()->text(), korean);

    stray = switchTo(AppLanguage::korean, {menu});
    EXPECT_TRUE(stray.empty()) << describe(stray).toStdString();
    EXPECT_EQ(menu->actions().front()->text(), korean);
    menu->hide();
}

TEST_F(LiveLanguageTest, TheTraysPanelWithItsRowsAndTheirMenusFollowsWhileOpen)
{
    auto tray = makeTray();
    twoBusyRows();
    tray->openPanel();
    DashboardView* view = tray->popup()->dashboard();
    view->refreshNow();
    ASSERT_EQ(view->rows().size(), 2u);
    QMenu* rowMenu = view->rows()[0]->menu();
    rowMenu->popup(QPoint(60, 60));
    ASSERT_TRUE(waitFor([&] { return rowMenu->isVisible(); }));
    const QString stopTip = view->rows()[1]->stopButton()->toolTip();

    auto stray = switchTo(AppLanguage::english, {tray->popup()});
    EXPECT_TRUE(stray.empty()) << describe(stray).toStdString();
    EXPECT_TRUE(rowMenu->isVisible());
    EXPECT_NE(view->rows()[1]->stopButton()->toolTip(), stopTip) << "every row, not only the first";

    stray = switchTo(AppLanguage::korean, {tray->popup()});
    EXPECT_TRUE(stray.empty()) << describe(stray).toStdString();
    EXPECT_EQ(view->rows()[1]->stopButton()->toolTip(), stopTip);
    rowMenu->hide();
    tray->closePanel();
}

TEST_F(LiveLanguageTest, ThePanelBesideHerFollowsWithItsNoticeMenusAndAlertsOpen)
{
    DashboardView view(settings, *engine, true, [] {});
    view.setAppModel(model.get());
    view.show();
    twoBusyRows();
    view.refreshNow();
    ASSERT_EQ(view.rows().size(), 2u);
    view.dropOnZone(0, QStringLiteral("/opt/work/spinner"), QStringLiteral("spinner"));
    const QString koreanNotice = *view.dropNotice();
    auto* notice = view.findChild<QLabel*>(QStringLiteral("dropNotice"));
    ASSERT_NE(notice, nullptr);
    QMenu* footer = view.findChild<QMenu*>(QStringLiteral("footerMenu"));
    ASSERT_NE(footer, nullptr);
    footer->popup(QPoint(80, 80));
    ASSERT_TRUE(waitFor([&] { return footer->isVisible(); }));

    auto stray = switchTo(AppLanguage::english, {&view});
    EXPECT_TRUE(stray.empty()) << describe(stray).toStdString();
    EXPECT_TRUE(footer->isVisible());
    stray = switchTo(AppLanguage::korean, {&view});
    EXPECT_TRUE(stray.empty()) << describe(stray).toStdString();
    footer->hide();

    // The confirmation open.
    view.requestTermination(view.rows()[1]->process());
    PanelAlert* confirm = view.confirmationAlert();
    ASSERT_TRUE(confirm);
    stray = switchTo(AppLanguage::english, {&view, confirm});
    EXPECT_TRUE(stray.empty()) << describe(stray).toStdString();
    EXPECT_NE(notice->text(), koreanNotice);
    EXPECT_TRUE(notice->text().startsWith(QStringLiteral("spinner\n")));
    EXPECT_TRUE(confirm->findChild<QLabel*>(QStringLiteral("alertMessage"))->text().startsWith(
        QStringLiteral("render · PID 43\n")));
    stray = switchTo(AppLanguage::korean, {&view, confirm});
    EXPECT_TRUE(stray.empty()) << describe(stray).toStdString();
    EXPECT_EQ(notice->text(), koreanNotice);

    // The result open: its message follows too, and the next answer still clears it.
    confirm->findChild<QAbstractButton*>(QStringLiteral("quitGentlyButton"))->click();
    deliverQueued();
    PanelAlert* result = view.resultAlert();
    ASSERT_TRUE(result);
    auto* message = result->findChild<QLabel*>(QStringLiteral("alertMessage"));
    const QString koreanResult = message->text();
    stray = switchTo(AppLanguage::english, {&view, result});
    EXPECT_TRUE(stray.empty()) << describe(stray).toStdString();
    EXPECT_NE(message->text(), koreanResult);
    EXPECT_EQ(view.currentActionMessage(), message->text());
    stray = switchTo(AppLanguage::korean, {&view, result});
    EXPECT_TRUE(stray.empty()) << describe(stray).toStdString();
    EXPECT_EQ(message->text(), koreanResult);
    result->findChild<QAbstractButton*>(QStringLiteral("okButton"))->click();
    deliverQueued();
    EXPECT_FALSE(view.currentActionMessage());
}

}  // namespace
}  // namespace pellwick::testing

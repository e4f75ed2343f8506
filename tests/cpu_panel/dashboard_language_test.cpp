// The CPU panel speaks only the chosen language: with English no visible text (the footer's
// menu included) holds Hangul; with Korean every Korean text is a catalogue text.
#include "core/english_catalogue.h"
#include "core/localization.h"
#include "cpu_panel/dashboard_view.h"
#include "style/panel_style.h"
#include "cpu_panel/pellwick_app_model.h"
#include "monitor/engine_fixture.h"
#include "support/test_application.h"
#include "support/language_guard.h"
#include "support/visible_texts.h"

#include <QMenu>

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

}  // namespace
}  // namespace pellwick::testing

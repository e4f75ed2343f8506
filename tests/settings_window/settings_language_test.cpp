// Every page of the settings window in both languages: with English chosen no visible text
// holds Hangul, with Korean chosen every Korean text is a catalogue text. Each page is also
// kept as a picture under the build folder's test output for a person to look at.
#include "settings_window/settings_window.h"

#include "core/english_catalogue.h"
#include "core/update_service.h"
#include "settings_window/general_page.h"
#include "settings_fixture.h"

#include "support/language_guard.h"
#include "support/visible_texts.h"

#include <QComboBox>
#include <QDir>
#include <QScrollBar>
#include <QScrollArea>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

QString outputFolder()
{
    const QString dir = qEnvironmentVariable("PELLWICK_BUILD_DIR") + "/test-output/settings-window";
    QDir().mkpath(dir);
    return dir;
}

class SettingsLanguageTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        UpdateService::Configuration config;
        config.endpoint = QUrl("https://updates.example.org/manifest.json");
        config.currentVersion = "1.0.0";
        config.allowedHosts = {"updates.example.org"};
        config.packageSuffix = ".deb";
        updates = std::make_unique<UpdateService>(config, [](const QUrl&, UpdateService::FetchDone done) {
            done(FetchResult::ok({"1.2.0", "https://updates.example.org/pellwick_1.2.0.deb",
                                  "Calmer walks and a quicker CPU panel."}));
        });
        updates->check();
        settings->allowAutomaticTermination("/usr/bin/stress-ng", "stress-ng");
        settings->allowAutomaticTermination("/opt/render/bin/very-long-renderer-name-with-many-parts", "renderer");
        settings->ignore(QString("/usr/lib/firefox/firefox"));
        settings->ignore(QString("Xorg"));
    }

    std::unique_ptr<SettingsWindow> makeWindow()
    {
        auto window = std::make_unique<SettingsWindow>(*settings);
        window->setPageFactory(SettingsPage::general, [this](AppSettings& s, QWidget* parent) {
            return new GeneralSettingsPage(s, *updates, [] { return std::optional<QString>(); }, parent);
        });
        return window;
    }

    std::unique_ptr<UpdateService> updates;
};

}  // namespace

TEST_F(SettingsLanguageTest, EveryPageSpeaksOnlyTheChosenLanguage)
{
    const QStringList keys = catalogueKeys();
    const QStringList allowed = {"한국어"};
    const QString out = outputFolder();
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::korean}) {
        settings->setLanguage(language);
        auto window = makeWindow();
        window->show();
        for (const SettingsPage page : SettingsPages::allCases()) {
            window->openPage(page);
            settle();
            const QString where = AppLanguages::rawValue(language) + "-" + SettingsPages::rawValue(page);
            if (language == AppLanguage::english) {
                const auto found = hangulTexts(window.get(), allowed, true);
                EXPECT_TRUE(found.empty()) << where.toStdString() << "\n" << describe(found).toStdString();
            } else {
                const auto found = koreanTextsOutsideCatalogue(window.get(), keys, allowed, true);
                EXPECT_TRUE(found.empty()) << where.toStdString() << "\n" << describe(found).toStdString();
            }
            window->grab().save(out + "/" + where + ".png");
            // The long General page once more, scrolled to its end.
            if (auto* form = window->pageWidget()->findChild<QScrollArea*>("general-form")) {
                form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
                window->grab().save(out + "/" + where + "-end.png");
            }
        }
    }
}

TEST_F(SettingsLanguageTest, SwitchingTheLanguageOnTheGeneralPageRedrawsTheWholeWindow)
{
    auto window = makeWindow();
    window->show();
    settle();
    auto* picker = window->findChild<QComboBox*>("general-language-picker");
    ASSERT_NE(picker, nullptr);
    const int english = picker->findText("English");
    picker->setCurrentIndex(english);
    emit picker->activated(english);
    settle();
    const auto found = hangulTexts(window.get(), {"한국어"}, true);
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
    EXPECT_EQ(window->findChild<QComboBox*>("general-language-picker")->currentText(), "English");
}

// The window stays open on each page while the language changes under it (from the tray's
// menu, say): the page, the sidebar and the header follow at once, both ways.
TEST_F(SettingsLanguageTest, EveryOpenPageFollowsASwitchBothWays)
{
    const QStringList keys = catalogueKeys();
    const QStringList allowed = {"한국어"};
    settings->setLanguage(AppLanguage::korean);
    auto window = makeWindow();
    window->show();
    for (const SettingsPage page : SettingsPages::allCases()) {
        const std::string where = SettingsPages::rawValue(page).toStdString();
        window->openPage(page);
        settle();
        settings->setLanguage(AppLanguage::english);
        settle();
        auto found = hangulTexts(window.get(), allowed, true);
        EXPECT_TRUE(found.empty()) << where << " in English\n" << describe(found).toStdString();
        settings->setLanguage(AppLanguage::korean);
        settle();
        found = koreanTextsOutsideCatalogue(window.get(), keys, allowed, true);
        EXPECT_TRUE(found.empty()) << where << " in Korean\n" << describe(found).toStdString();
        EXPECT_EQ(window->isVisible(), true);
    }
}

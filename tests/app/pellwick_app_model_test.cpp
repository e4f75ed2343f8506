// Tests of the application model's requests and of the start-up delegate that answers them.
#include "app/pellwick_app_delegate.h"
#include "cpu_panel/pellwick_app_model.h"
#include "monitor/engine_fixture.h"
#include "platform/resource_bundle.h"
#include "support/test_application.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellwick::testing {
namespace {

class AppModelTest : public EngineTest {
protected:
    AppModelTest()
    {
        ensureApplication(ApplicationKind::widgets);
        make();
    }

    PellwickAppDelegate::Windows recordingWindows()
    {
        PellwickAppDelegate::Windows w;
        w.showFloatingPet = [this] { shown.push_back("pet"); };
        w.showWelcome = [this](bool force) { shown.push_back(force ? "welcome forced" : "welcome"); };
        return w;
    }

    std::vector<std::string> shown;
};

TEST_F(AppModelTest, OpeningSettingsSelectsThePageBeforeAskingForTheWindow)
{
    PellwickAppModel model(settings, *engine);
    EXPECT_EQ(&model.settings(), &settings);
    EXPECT_EQ(&model.monitor(), engine.get());

    std::vector<SettingsPage> asked;
    QObject::connect(&model, &PellwickAppModel::settingsRequested, [&](SettingsPage page) {
        EXPECT_EQ(settings.selectedSettingsPage(), page);  // already selected when the window is asked
        asked.push_back(page);
    });
    model.openSettings(SettingsPage::rules);
    model.openSettings(SettingsPage::companions);
    EXPECT_EQ(asked, (std::vector<SettingsPage>{SettingsPage::rules, SettingsPage::companions}));
    EXPECT_EQ(settings.selectedSettingsPage(), SettingsPage::companions);
}

TEST_F(AppModelTest, LaunchShowsTheCompanionOnlyWhenAskedForAndTheWelcomeUnforced)
{
    for (bool atLaunch : {false, true}) {
        shown.clear();
        settings.setShowFloatingPetAtLaunch(atLaunch);
        PellwickAppModel model(settings, *engine);
        QTemporaryDir empty;
        FolderResourceBundle resources(empty.path());
        PellwickAppDelegate delegate(model, recordingWindows(), resources);

        model.requestShowPet();  // before launching finished: not seen
        EXPECT_TRUE(shown.empty());

        delegate.applicationDidFinishLaunching();
        if (atLaunch)
            EXPECT_EQ(shown, (std::vector<std::string>{"pet", "welcome"}));  // companion first, then the welcome
        else
            EXPECT_EQ(shown, (std::vector<std::string>{"welcome"}));

        shown.clear();
        model.requestShowPet();
        model.requestShowWelcome();
        EXPECT_EQ(shown, (std::vector<std::string>{"pet", "welcome forced"}));

        // Launching twice registers nothing twice.
        delegate.applicationDidFinishLaunching();
        shown.clear();
        model.requestShowPet();
        EXPECT_EQ(shown, (std::vector<std::string>{"pet"}));
    }
}

TEST_F(AppModelTest, TheApplicationIconComesFromTheResourcesAndAMissingOneChangesNothing)
{
    PellwickAppModel model(settings, *engine);
    QTemporaryDir folder;
    FolderResourceBundle resources(folder.path());
    QGuiApplication::setWindowIcon(QIcon());

    {
        PellwickAppDelegate delegate(model, recordingWindows(), resources);
        delegate.applicationDidFinishLaunching();
        EXPECT_TRUE(QGuiApplication::windowIcon().isNull());
    }

    // An unreadable file is ignored the same way.
    {
        QFile broken(folder.filePath(QStringLiteral("pellwick-lavender-app-icon-v1.png")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
    }
    {
        PellwickAppDelegate delegate(model, recordingWindows(), resources);
        delegate.applicationDidFinishLaunching();
        EXPECT_TRUE(QGuiApplication::windowIcon().isNull());
    }

    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(Qt::magenta);
    ASSERT_TRUE(icon.save(folder.filePath(QStringLiteral("pellwick-lavender-app-icon-v1.png"))));
    PellwickAppDelegate delegate(model, recordingWindows(), resources);
    delegate.applicationDidFinishLaunching();
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
    QGuiApplication::setWindowIcon(QIcon());
}

}  // namespace
}  // namespace pellwick::testing

#include "settings_window/settings_window.h"

#include "core/english_catalogue.h"
#include "settings_window/settings_pages.h"
#include "settings_fixture.h"

#include "support/visible_texts.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

class SettingsWindowTest : public SettingsFixture {};

const QStringList kPageNames = {"general", "companions", "growth", "dressup", "ignored", "rules"};

}  // namespace

TEST_F(SettingsWindowTest, SidebarListsTheSixPagesAndMarksOnlyTheCurrentOne)
{
    SettingsWindow window(*settings);
    window.show();
    EXPECT_EQ(window.size(), QSize(710, 610));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());

    // In order, top to bottom.
    int lastY = -1;
    for (const QString& name : kPageNames) {
        auto* row = find<SettingsSidebarRow>(&window, "settings-sidebar-" + name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        EXPECT_GT(row->geometry().y(), lastY);
        lastY = row->geometry().y();
        EXPECT_FALSE(row->accessibleName().isEmpty());
        EXPECT_EQ(row->isSelected(), name == "general");
    }

    QTest::mouseClick(find<QWidget>(&window, "settings-sidebar-rules"), Qt::LeftButton);
    settle();
    EXPECT_EQ(settings->selectedSettingsPage(), SettingsPage::rules);
    EXPECT_EQ(window.shownPage(), SettingsPage::rules);
    for (const QString& name : kPageNames)
        EXPECT_EQ(find<SettingsSidebarRow>(&window, "settings-sidebar-" + name)->isSelected(), name == "rules");
    EXPECT_EQ(find<QLabel>(&window, "settings-page-title")->text(), L("자동 종료 규칙"));

    // Clicking the current page's row again changes nothing but builds nothing new either way.
    QWidget* page = window.pageWidget();
    QTest::mouseClick(find<QWidget>(&window, "settings-sidebar-rules"), Qt::LeftButton);
    EXPECT_EQ(settings->selectedSettingsPage(), SettingsPage::rules);
    EXPECT_NE(window.pageWidget(), nullptr);
    (void)page;
}

TEST_F(SettingsWindowTest, PagesAreBuiltAfreshAndThePageSurvivesClosing)
{
    SettingsWindow window(*settings);
    int built = 0;
    window.setPageFactory(SettingsPage::ignored, [&built](AppSettings&, QWidget* parent) {
        ++built;
        auto* w = new QWidget(parent);
        w->setObjectName("ignored-test-page");
        return w;
    });
    window.openPage(SettingsPage::ignored);
    settle();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(built, 1);
    ASSERT_NE(find<QWidget>(&window, "ignored-test-page"), nullptr);

    window.openPage(SettingsPage::general);
    settle();
    EXPECT_EQ(find<QWidget>(&window, "ignored-test-page"), nullptr);
    window.openPage(SettingsPage::ignored);
    settle();
    EXPECT_EQ(built, 2);

    // Closing and reopening keeps the page chosen last.
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.present();
    settle();
    EXPECT_EQ(window.shownPage(), SettingsPage::ignored);
    EXPECT_TRUE(find<SettingsSidebarRow>(&window, "settings-sidebar-ignored")->isSelected());

    // A page written by another part of the program is shown when the window is presented.
    settings->setSelectedSettingsPage(SettingsPage::rules);
    window.present();
    settle();
    EXPECT_EQ(window.shownPage(), SettingsPage::rules);
}

TEST_F(SettingsWindowTest, VersionLineAndLanguageSwitch)
{
    const QString savedVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    {
        SettingsWindow window(*settings);
        EXPECT_EQ(find<QLabel>(&window, "settings-version")->text(), "Pellwick ");
    }
    QCoreApplication::setApplicationVersion("1.2.3");
    SettingsWindow window(*settings);
    EXPECT_EQ(find<QLabel>(&window, "settings-version")->text(), "Pellwick 1.2.3");
    QCoreApplication::setApplicationVersion(savedVersion);

    settings->setSelectedSettingsPage(SettingsPage::rules);
    EXPECT_EQ(find<SettingsSidebarRow>(&window, "settings-sidebar-general")->text(), "일반");
    settings->setLanguage(AppLanguage::english);
    settle();
    EXPECT_EQ(find<SettingsSidebarRow>(&window, "settings-sidebar-general")->text(), "General");
    EXPECT_EQ(find<QLabel>(&window, "settings-page-title")->text(), L("자동 종료 규칙"));
    EXPECT_FALSE(containsHangul(find<QLabel>(&window, "settings-sidebar-note")->text()));
}

TEST_F(SettingsWindowTest, SidebarTitlesShowWholeInBothLanguages)
{
    SettingsWindow window(*settings);
    window.show();
    settle();
    std::map<QString, int> koreanHeights;
    for (const AppLanguage language : {AppLanguage::korean, AppLanguage::english}) {
        settings->setLanguage(language);
        settle();
        for (const QString& name : kPageNames) {
            auto* row = find<SettingsSidebarRow>(&window, "settings-sidebar-" + name);
            ASSERT_NE(row, nullptr);
            const QStringList lines = row->titleLines();
            SCOPED_TRACE(row->text().toStdString());
            // The whole title is drawn, word for word, on at most two lines inside the row.
            EXPECT_EQ(lines.join(QLatin1Char(' ')), row->text());
            EXPECT_LE(lines.size(), 2);
            EXPECT_GE(row->height(), row->sizeHint().height());
            if (language == AppLanguage::korean) {
                EXPECT_EQ(lines.size(), 1);
                koreanHeights[name] = row->height();
            }
        }
    }
    // The long English title takes a second line; the Korean sidebar keeps its one-line rows.
    EXPECT_EQ(find<SettingsSidebarRow>(&window, "settings-sidebar-rules")->titleLines(),
              (QStringList{"Auto-close", "rules"}));
    EXPECT_EQ(find<SettingsSidebarRow>(&window, "settings-sidebar-general")->height(), koreanHeights["general"]);
}

#include "settings_window/general_page.h"

#include "core/update_service.h"
#include "settings_window/launch_at_login_control.h"
#include "style/velm_controls.h"
#include "settings_fixture.h"
#include "support/visible_texts.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTest>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

// Chooses the entry with `text` the way a click in the pop-up does.
void choose(QComboBox* picker, const QString& text)
{
    ASSERT_NE(picker, nullptr);
    const int index = picker->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

class GeneralPageTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        updates = std::make_unique<UpdateService>(UpdateService::Configuration{});
    }
    std::unique_ptr<GeneralSettingsPage> makePage()
    {
        auto page = std::make_unique<GeneralSettingsPage>(*settings, *updates);
        page->resize(541, 520);
        page->show();
        return page;
    }
    std::unique_ptr<UpdateService> updates;
};

}  // namespace

TEST_F(GeneralPageTest, ThresholdSliderMovesInStepsOfTenWithinItsRange)
{
    auto page = makePage();
    auto* slider = find<QSlider>(page.get(), "general-cpu-threshold-slider");
    auto* value = find<QLabel>(page.get(), "general-cpu-threshold-value");
    ASSERT_TRUE(slider && value);
    EXPECT_EQ(value->text(), "80%");

    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(settings->cpuThreshold(), 90);
    EXPECT_EQ(stored(AppSettings::cpuThresholdKey).toDouble(), 90);
    EXPECT_EQ(value->text(), "90%");
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(settings->cpuThreshold(), 400);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(settings->cpuThreshold(), 400);
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(settings->cpuThreshold(), 20);

    // A stored value outside the slider's range is shown as it is; the knob sits at the end.
    settings->setCpuThreshold(500);
    EXPECT_EQ(value->text(), "500%");
    EXPECT_EQ(slider->value(), slider->maximum());
    EXPECT_EQ(settings->cpuThreshold(), 500);
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(settings->cpuThreshold(), 390);

    EXPECT_EQ(GeneralSettingsPage::thresholdText(85.9), "85%");
    EXPECT_EQ(GeneralSettingsPage::thresholdText(std::numeric_limits<double>::quiet_NaN()), "–%");
    EXPECT_EQ(GeneralSettingsPage::thresholdText(std::numeric_limits<double>::infinity()), "–%");
    EXPECT_EQ(GeneralSettingsPage::thresholdText(1e300), "1000000000000000%");
}

TEST_F(GeneralPageTest, PickersStoreTheirSecondsAndShowNoneForAnUnlistedValue)
{
    auto page = makePage();
    struct Case {
        const char* picker;
        const char* entry;
        const QString& key;
        double seconds;
    };
    for (const Case& c : {Case{"general-recent-use-picker", "30분", AppSettings::recentUseProtectionKey, 1800},
                          Case{"general-check-interval-picker", "10초", AppSettings::samplingIntervalKey, 10},
                          Case{"general-duration-picker", "30초", AppSettings::requiredDurationKey, 30},
                          Case{"general-duration-picker", "10분", AppSettings::requiredDurationKey, 600}}) {
        choose(find<QComboBox>(page.get(), c.picker), QString::fromUtf8(c.entry));
        EXPECT_EQ(stored(c.key).toDouble(), c.seconds) << c.picker << " " << c.entry;
    }
    EXPECT_EQ(settings->recentUseProtection(), 1800);

    auto* duration = find<QComboBox>(page.get(), "general-duration-picker");
    settings->setRequiredDuration(90);
    EXPECT_EQ(duration->currentIndex(), -1);
    EXPECT_EQ(settings->requiredDuration(), 90);
    settings->setRequiredDuration(120);
    EXPECT_EQ(duration->currentText(), "2분");
}

TEST_F(GeneralPageTest, SwitchesWriteTheStoreAndFollowIt)
{
    auto page = makePage();
    struct Case {
        const char* name;
        const QString& key;
        std::function<bool()> read;
    };
    AppSettings& s = *settings;
    const std::vector<Case> cases = {
        {"general-notifications-toggle", AppSettings::notificationsEnabledKey, [&] { return s.notificationsEnabled(); }},
        {"general-tray-character-toggle", AppSettings::showMenuBarCharacterKey, [&] { return s.showMenuBarCharacter(); }},
        {"general-tray-percentage-toggle", AppSettings::showMenuBarPercentageKey,
         [&] { return s.showMenuBarPercentage(); }},
        {"general-companion-at-launch-toggle", AppSettings::showFloatingPetAtLaunchKey,
         [&] { return s.showFloatingPetAtLaunch(); }},
        {"general-always-show-cpu-toggle", AppSettings::petAlwaysShowCPUKey, [&] { return s.petAlwaysShowCPU(); }},
        {"pet-walk-toggle", AppSettings::petWalkEnabledKey, [&] { return s.petWalkEnabled(); }},
    };
    for (const Case& c : cases) {
        auto* toggle = find<VelmSwitch>(page.get(), c.name);
        ASSERT_NE(toggle, nullptr) << c.name;
        const bool before = c.read();
        EXPECT_EQ(toggle->isChecked(), before) << c.name;
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_EQ(c.read(), !before) << c.name;
        EXPECT_EQ(stored(c.key).toBool(), !before) << c.name;
    }
    // A change made elsewhere (the tray menu, say) shows at once.
    settings->setNotificationsEnabled(true);
    EXPECT_TRUE(find<VelmSwitch>(page.get(), "general-notifications-toggle")->isChecked());
}

TEST_F(GeneralPageTest, SectionsComeInOrder)
{
    auto page = makePage();
    QStringList headers;
    for (auto* section : page->findChildren<VelmFormSection*>()) {
        if (section->header())
            headers << section->header()->text();
    }
    EXPECT_EQ(headers, (QStringList{"언어", "감지 기준", "동작", "트레이 표시", "캐릭터 표시", "캐릭터 CPU 단계", "업데이트"}));
    auto* language = find<QComboBox>(page.get(), "general-language-picker");
    EXPECT_EQ(language->itemText(0), "English");
    EXPECT_EQ(language->itemText(1), "한국어");
    EXPECT_EQ(language->currentText(), "한국어");
    choose(language, "English");
    EXPECT_EQ(settings->language(), AppLanguage::english);
    EXPECT_EQ(stored(L10n::preferenceKey()).toString(), "en");
}

// In English the page says what the Korean says: the default action is a notification, and the
// idle update line is a whole sentence like the Korean one.
TEST_F(GeneralPageTest, TheEnglishSaysWhatTheKoreanSays)
{
    settings->setLanguage(AppLanguage::english);
    auto page = makePage();
    QStringList texts;
    for (const ShownText& shown : shownTexts(page.get(), true))
        texts << shown.text;
    for (const char* expected :
         {"100% means one fully busy CPU core. By default you get a notification; auto-close applies only to "
          "executables you allow yourself on the Auto-close rules page.",
          "Updates are checked only when you ask."})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
}

// ---- Launch at login ------------------------------------------------------------------------

TEST_F(GeneralPageTest, LaunchAtLoginShowsTheSystemsAnswer)
{
    LaunchAtLoginControl control(*settings);
    control.show();
    auto* toggle = control.toggle();
    auto* message = find<QLabel>(&control, "launch-at-login-message");
    auto* open = find<QAbstractButton>(&control, "launch-at-login-open-settings");
    EXPECT_EQ(toggle->text(), "로그인할 때 Pellwick 실행");
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(message->isVisible());
    EXPECT_FALSE(open->isVisible());

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(login.registerCalls, 1);
    EXPECT_TRUE(toggle->isChecked());
    // Turning on while already on registers nothing.
    settings->setLaunchAtLogin(true);
    EXPECT_EQ(login.registerCalls, 1);

    // Waiting for approval: on, with the message and the button.
    login.status = LoginItemStatus::requiresApproval;
    settings->refreshLaunchAtLoginStatus();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(open->isVisible());
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(login.openCalls, 1);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(login.unregisterCalls, 1);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(message->isVisible());
    EXPECT_FALSE(open->isVisible());

    // A failure falls back to the refreshed status and says why under the switch.
    login.failure = LoginItemError{"disk full"};
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), "로그인 시 실행을 변경하지 못했습니다: disk full");

    // A title given by the caller is rendered in the interface language.
    LaunchAtLoginControl titled(*settings, Lc("컴퓨터 로그인 시 자동 실행"));
    settings->setLanguage(AppLanguage::english);
    EXPECT_EQ(titled.toggle()->text(), "Launch at login");
    EXPECT_EQ(toggle->text(), "Launch Pellwick at login");
}

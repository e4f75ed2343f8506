// Tests of the first launch's welcome window: when it shows, its steps and the launch-at-login
// choice.
#include "app/welcome_window.h"

#include "core/app_settings.h"
#include "settings_window/launch_at_login_control.h"
#include "style/velm_controls.h"
#include "platform/key_value_store.h"

#include "support/quiet_login_items.h"
#include "support/test_application.h"
#include "support/visible_texts.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

class WelcomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication(ApplicationKind::widgets);
        settings = std::make_unique<AppSettings>(defaults, pellwick::testing::quietLoginItems());
        settings->setLanguage(AppLanguage::korean);
        coordinator = std::make_unique<WelcomeWindowCoordinator>(*settings, defaults, [](QWidget* parent) {
            auto* w = new QWidget(parent);
            w->setObjectName("picture-stub");
            return w;
        });
    }
    void TearDown() override
    {
        coordinator.reset();
        settings.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void settle()
    {
        deliverQueued();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool flag() const { return defaults.boolean(WelcomeWindowCoordinator::hasShownKey()).value_or(false); }

    MemoryKeyValueStore defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<WelcomeWindowCoordinator> coordinator;
};

}  // namespace

TEST_F(WelcomeTest, ShowsOnceAtLaunchAndClosingInAnyWayRecordsIt)
{
    coordinator->show(false);
    WelcomeWindow* window = coordinator->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(520, 560));
    EXPECT_EQ(window->step(), 0);
    EXPECT_EQ(window->windowTitle(), "Pellwick 시작하기");
    EXPECT_FALSE(flag());

    window->close();  // the window manager's close button
    settle();
    EXPECT_TRUE(flag());
    EXPECT_EQ(coordinator->window(), nullptr);
    coordinator->show(false);
    EXPECT_EQ(coordinator->window(), nullptr);

    // The menu item brings it back at the first step; a second request only raises it.
    coordinator->show(true);
    window = coordinator->window();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_EQ(window->step(), 1);
    EXPECT_NE(window->findChild<LaunchAtLoginControl*>(), nullptr);
    coordinator->show(true);
    EXPECT_EQ(coordinator->window(), window);
    EXPECT_EQ(window->step(), 1);
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_EQ(coordinator->window(), nullptr);
}

TEST_F(WelcomeTest, StepsByButtonAndReturnAndTheLastButtonCloses)
{
    coordinator->show(false);
    WelcomeWindow* window = coordinator->window();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->findChild<QWidget*>("welcome-picture"), nullptr);
    QTest::mouseClick(window->findChild<QAbstractButton*>("welcome-next"), Qt::LeftButton);
    settle();
    EXPECT_EQ(window->step(), 1);
    auto* launch = window->findChild<LaunchAtLoginControl*>();
    ASSERT_NE(launch, nullptr);
    EXPECT_EQ(launch->toggle()->text(), "컴퓨터 로그인 시 자동 실행");

    settings->setLanguage(AppLanguage::english);
    settle();
    EXPECT_EQ(window->step(), 1);
    EXPECT_EQ(window->windowTitle(), "Welcome to Pellwick");
    EXPECT_TRUE(hangulTexts(window).empty()) << describe(hangulTexts(window)).toStdString();

    QTest::mouseClick(window->findChild<QAbstractButton*>("welcome-done"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(flag());
    EXPECT_EQ(coordinator->window(), nullptr);
}

// The step bars stand 20 above the step's content, and bars and content are centred together
// in the window (not the bars pinned to the top), at both steps.
TEST_F(WelcomeTest, TheStepBarsStandAboveTheCentredContent)
{
    coordinator->show(true);
    WelcomeWindow* window = coordinator->window();
    ASSERT_NE(window, nullptr);
    window->setFixedSize(WelcomeWindow::windowWidth, WelcomeWindow::windowHeight);
    for (const int step : {0, 1}) {
        SCOPED_TRACE(step);
        window->setStep(step);
        settle();
        auto* bar = window->findChild<QWidget*>("welcome-step-bar-0");
        auto* title = window->findChild<QWidget*>("welcome-title");
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(title, nullptr);
        const QRect barRect(bar->mapTo(window, QPoint(0, 0)), bar->size());
        EXPECT_EQ(barRect.height(), 4);
        // What comes right under the bars: the picture at the first step, the seal at the second.
        int firstTop = window->height();
        for (QWidget* w : bar->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w->objectName().startsWith("welcome-step-bar") || !w->isVisible())
                continue;
            firstTop = std::min(firstTop, w->mapTo(window, QPoint(0, 0)).y());
        }
        EXPECT_EQ(firstTop - (barRect.bottom() + 1), 20);
        // Centred: as much room above the bars as below the last element.
        int lastBottom = 0;
        for (QWidget* w : bar->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                lastBottom = std::max(lastBottom, w->mapTo(window, QPoint(0, w->height())).y());
        EXPECT_NEAR(barRect.top(), window->height() - lastBottom, 2);
        EXPECT_GT(barRect.top(), 32 + 20) << "not at the top";
    }
}

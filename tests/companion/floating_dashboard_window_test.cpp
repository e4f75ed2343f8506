// Tests of the CPU panel's window beside the companion: where it opens and that it keeps its
// content.
#include "companion/floating_dashboard_window.h"

#include "companion/design_geometry.h"
#include "companion/pet_window.h"
#include "support/test_application.h"

#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace pellwick {
namespace {

// The worked examples are written bottom-up on a 1440 × 900 primary screen; they are turned
// into Qt coordinates by the one conversion the program uses.
TEST(FloatingDashboardPlacement, WorkedExamples)
{
    const DesignSpace space{QRectF(0, 0, 1440, 900)};
    struct Case {
        const char* name;
        QRectF pet;      // bottom-up
        QRectF visible;  // bottom-up
        QRectF panel;    // bottom-up
    };
    const QRectF screen(0, 0, 1440, 875);
    const Case cases[] = {
        {"room on her left", {1000, 86, 180, 236}, screen, {568, 86, 420, 590}},
        {"no room on her left: right", {100, 86, 180, 236}, screen, {292, 86, 420, 590}},
        {"no room either side: clamped over her", {410, 86, 180, 236}, {0, 0, 600, 875}, {172, 86, 420, 590}},
        {"screen narrower than 436: the left bound wins", {200, 86, 180, 236}, {0, 0, 400, 875}, {8, 86, 420, 590}},
        {"high on the screen: top held inside", {1000, 500, 180, 236}, screen, {568, 277, 420, 590}},
        {"exactly enough room on her left", {440, 86, 180, 236}, screen, {8, 86, 420, 590}},
        {"exactly 606 high: the whole panel", {1000, 86, 180, 236}, {0, 0, 1440, 606}, {568, 8, 420, 590}},
        // A 1024 x 600 screen with a 30-point panel at the bottom: 570 high, 554 inside the inset.
        // The panel takes that height, and its top (the title row) is on the screen.
        {"screen lower than 606: as high as the area", {584, 116, 180, 236}, {0, 30, 1024, 570}, {152, 38, 420, 554}},
        {"high on a low screen: the whole area", {584, 330, 180, 236}, {0, 30, 1024, 570}, {152, 38, 420, 554}},
        {"lower than the smallest panel: the top wins", {584, 10, 180, 100}, {0, 0, 1024, 200}, {152, -48, 420, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF got = FloatingDashboardPlacement::frame(space.toQt(c.pet), space.toQt(c.visible));
        EXPECT_EQ(got, space.toQt(c.panel));
        const QRectF inside = space.toQt(c.visible).adjusted(8, 8, -8, -8);
        EXPECT_GE(got.top(), inside.top()) << "its title row is on the screen";
        if (c.visible.height() >= 256)
            EXPECT_LE(got.bottom(), inside.bottom());
    }
}

class FloatingDashboardWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::ensureApplication(testing::ApplicationKind::widgets); }

    FloatingDashboardWindowTest()
        : pet(QStringLiteral("Pellwick.pet")), panel([this](std::function<void()> close) {
              ++built;
              auto* content = new QPushButton(QStringLiteral("x"));
              content->setObjectName(QStringLiteral("closeAction"));
              QObject::connect(content, &QPushButton::clicked, [close] { close(); });
              return content;
          })
    {
        panel.setAreaProvider([this](QWidget*) { return area; });
        panel.setCompositorProvider([] { return true; });
        QObject::connect(&panel, &FloatingDashboardWindow::closeRequested, [this] { ++closeRequests; });
        pet.setGeometry(1000, 578, 180, 236);
    }

    PetWindow pet;
    FloatingDashboardWindow panel;
    std::optional<QRectF> area = QRectF(0, 25, 1440, 875);
    int built = 0;
    int closeRequests = 0;
};

TEST_F(FloatingDashboardWindowTest, OpensBesideHerAndKeepsItsContent)
{
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(panel.window(), nullptr) << "no window before the first opening";
    panel.open(pet);
    ASSERT_NE(panel.window(), nullptr);
    EXPECT_TRUE(panel.isOpen());
    EXPECT_TRUE(panel.window()->isVisible());
    EXPECT_EQ(panel.window()->objectName(), QString("Pellwick.dashboard"));
    EXPECT_EQ(panel.window()->geometry(), QRect(568, 224, 420, 590));
    EXPECT_EQ(panel.window()->windowHandle()->transientParent(), pet.windowHandle());

    QWidget* first = panel.window()->content();
    panel.close();
    EXPECT_FALSE(panel.isOpen());
    EXPECT_FALSE(panel.window()->isVisible());
    panel.open(pet);
    EXPECT_EQ(panel.window()->content(), first);
    EXPECT_EQ(built, 1);
}

TEST_F(FloatingDashboardWindowTest, FollowsHerOnlyWhileOpen)
{
    panel.open(pet);
    pet.move(100, 578);
    panel.position(pet);
    EXPECT_EQ(panel.window()->geometry(), QRect(292, 224, 420, 590)) << "no room on her left any more";
    panel.close();
    pet.move(1000, 578);
    panel.position(pet);
    EXPECT_EQ(panel.window()->geometry().topLeft(), QPoint(292, 224));

    // Without a screen, her own frame is the area: lower than the panel, which takes its
    // smallest height with its top on her frame.
    area.reset();
    panel.open(pet);
    EXPECT_EQ(panel.window()->geometry(), QRect(1008, 586, 420, 240));
}

TEST_F(FloatingDashboardWindowTest, EscapeAndTheCloseActionAskToClose)
{
    panel.open(pet);
    auto* close = panel.window()->findChild<QPushButton*>(QStringLiteral("closeAction"));
    ASSERT_NE(close, nullptr);
    QTest::keyClick(panel.window(), Qt::Key_Escape);
    EXPECT_EQ(closeRequests, 1);
    QTest::keyClick(close, Qt::Key_Escape);  // from the control that has the keyboard
    EXPECT_EQ(closeRequests, 2);
    QTest::keyClick(close, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(closeRequests, 2);
    close->click();
    EXPECT_EQ(closeRequests, 3);
    EXPECT_TRUE(panel.isOpen()) << "the owner decides; the request alone closes nothing";
}

// The panel beside her is not always the active window (the settings window may have the
// keyboard): its rows and buttons still show their tool tips under the pointer.
TEST_F(FloatingDashboardWindowTest, ShowsToolTipsWhileAnotherWindowIsActive)
{
    panel.open(pet);
    QWidget other;
    other.setGeometry(100, 100, 200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(panel.window()->isActiveWindow());
    auto* button = panel.window()->findChild<QPushButton*>(QStringLiteral("closeAction"));
    ASSERT_NE(button, nullptr);
    button->setToolTip(QStringLiteral("close the panel"));
    QTest::mouseMove(button, button->rect().center());
    EXPECT_TRUE(testing::waitFor([] { return QToolTip::isVisible(); }, 3000));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("close the panel"));
    QToolTip::hideText();
}

}  // namespace
}  // namespace pellwick

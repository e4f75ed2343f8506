// Tests of the surface over her picture that tells a click from a drag, by pointer and by
// keyboard.
#include "companion/pet_character_interaction.h"

#include "support/test_application.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

TEST(PetDragSessionTest, ClickVersusDrag)
{
    struct Case {
        const char* name;
        std::vector<QPointF> moves;  // pointer offsets from the press, in order
        std::optional<QPointF> lastOrigin;
    };
    const QPointF origin(100, 200);
    const Case cases[] = {
        {"no move", {{0, 0}}, std::nullopt},
        {"3 points", {{3, 0}}, std::nullopt},
        {"just under 4 on a diagonal", {{2.8, 2.8}}, std::nullopt},
        {"exactly 4", {{0, -4}}, QPointF(100, 196)},
        {"5 points", {{5, 0}}, QPointF(105, 200)},
        {"away and back to 2", {{10, 0}, {2, 0}}, QPointF(102, 200)},
    };
    for (const Case& c : cases) {
        PetDragSession session{QPointF(50, 50), origin, false};
        std::optional<QPointF> last;
        for (QPointF m : c.moves)
            last = session.origin(QPointF(50, 50) + m);
        EXPECT_EQ(last, c.lastOrigin) << c.name;
    }
}

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication(ApplicationKind::widgets);
        window = std::make_unique<QWidget>();
        window->setGeometry(300, 300, 100, 100);
        surface = new PetCharacterInteractionView(window.get());
        surface->setGeometry(10, 10, 50, 50);
        surface->setOnClick([this] { ++clicks; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Sends a press at `at` (surface coordinates), moves through `path` and releases at the
    // last point.
    void gesture(QPoint at, const std::vector<QPoint>& path)
    {
        QTest::mousePress(surface, Qt::LeftButton, {}, at);
        for (QPoint p : path)
            QTest::mouseMove(surface, p);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, path.empty() ? at : path.back());
    }

    std::unique_ptr<QWidget> window;
    PetCharacterInteractionView* surface = nullptr;
    int clicks = 0;
};

TEST_F(SurfaceTest, PressAndReleaseIsOneClick)
{
    const QPoint start = window->pos();
    gesture({20, 20}, {});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(window->pos(), start);
    gesture({20, 20}, {{23, 20}});
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(window->pos(), start);
}

TEST_F(SurfaceTest, DragMovesTheWindowAndNeverClicks)
{
    // Points are given globally and mapped at each step: the window moves under the pointer.
    const auto at = [this](QPoint global) { return surface->mapFromGlobal(global); };
    const QPoint start = window->pos();
    const QPoint press = surface->mapToGlobal(QPoint(20, 20));
    QTest::mousePress(surface, Qt::LeftButton, {}, at(press));
    QTest::mouseMove(surface, at(press + QPoint(5, 0)));
    EXPECT_EQ(window->pos(), start + QPoint(5, 0));
    QTest::mouseMove(surface, at(press + QPoint(30, 12)));
    EXPECT_EQ(window->pos(), start + QPoint(30, 12));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at(press + QPoint(31, 12)));
    EXPECT_EQ(window->pos(), start + QPoint(31, 12));
    EXPECT_EQ(clicks, 0);

    // Away and back to 2 points: it stays 2 points from where it started.
    const QPoint second = window->pos();
    const QPoint press2 = surface->mapToGlobal(QPoint(20, 20));
    QTest::mousePress(surface, Qt::LeftButton, {}, at(press2));
    QTest::mouseMove(surface, at(press2 + QPoint(10, 0)));
    QTest::mouseMove(surface, at(press2 + QPoint(2, 0)));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at(press2 + QPoint(2, 0)));
    EXPECT_EQ(window->pos(), second + QPoint(2, 0));
    EXPECT_EQ(clicks, 0);
}

TEST_F(SurfaceTest, ReleaseOutsideTheSurfaceBeforeDraggingDoesNothing)
{
    const QPoint start = window->pos();
    // 3 points from a press at the surface's right edge ends outside it.
    gesture({48, 20}, {{51, 20}});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(window->pos(), start);
}

TEST_F(SurfaceTest, KeysAndTheAccessibilityPressClick)
{
    QTest::keyClick(surface, Qt::Key_Return);
    QTest::keyClick(surface, Qt::Key_Enter);
    QTest::keyClick(surface, Qt::Key_Space);
    EXPECT_EQ(clicks, 3);
    QTest::keyClick(surface, Qt::Key_Escape);
    QTest::keyClick(surface, Qt::Key_A);
    EXPECT_EQ(clicks, 3);

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(surface);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), surface->accessibleName());
    EXPECT_FALSE(a->text(QAccessible::Description).isEmpty());
    ASSERT_NE(a->actionInterface(), nullptr);
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 4);
}

}  // namespace

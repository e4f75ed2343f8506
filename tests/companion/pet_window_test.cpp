// Tests of the borderless floating window: its X11 traits and, without a compositor, its shape.
#include "companion/pet_window.h"

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/x11_window_traits.h"
#include "support/child_routine.h"
#include "support/desktop_requirement.h"
#include "support/test_application.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

using namespace pellwick;
using pellwick::testing::ApplicationKind;
using pellwick::testing::ensureApplication;

namespace {

// Paints an opaque 20 × 30 block at (10, 5) on a clear background.
class Block : public QWidget {
public:
    using QWidget::QWidget;
    QRect block{10, 5, 20, 30};

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(block, Qt::red);
    }
};

TEST(PetWindowTest, OpaqueRegionFollowsTheAlphaThreshold)
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Row 0: one run; rows 1 and 2: two equal runs (one band); row 3: alpha just below half.
    image.setPixel(1, 0, qRgba(0, 0, 0, 255));
    image.setPixel(2, 0, qRgba(0, 0, 0, 128));
    for (int y = 1; y <= 2; ++y) {
        image.setPixel(0, y, qRgba(9, 9, 9, 200));
        image.setPixel(4, y, qRgba(9, 9, 9, 255));
        image.setPixel(5, y, qRgba(9, 9, 9, 255));
    }
    image.setPixel(3, 3, qRgba(9, 9, 9, 127));

    const QRegion region = PetWindow::opaqueRegion(image);
    QRegion expected;
    expected += QRect(1, 0, 2, 1);
    expected += QRect(0, 1, 1, 2);
    expected += QRect(4, 1, 2, 2);
    EXPECT_EQ(region, expected);
    QImage clear(5, 5, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_TRUE(PetWindow::opaqueRegion(clear).isEmpty());
}

TEST(PetWindowTest, IsAFramelessTranslucentFloatingToolWindow)
{
    ensureApplication(ApplicationKind::widgets);
    PetWindow window(QStringLiteral("Pellwick.pet"));
    EXPECT_EQ(window.objectName(), QStringLiteral("Pellwick.pet"));
    EXPECT_TRUE(window.isWindow());
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
}

TEST(PetWindowTest, CutsItsShapeOnlyWithoutACompositor)
{
    ensureApplication(ApplicationKind::widgets);
    bool compositor = false;
    PetWindow window(QStringLiteral("Pellwick.pet"));
    window.setCompositorProvider([&] { return compositor; });
    auto* block = new Block;
    window.setContent(block);
    window.resize(60, 50);
    window.orderFront();
    ASSERT_TRUE(pellwick::testing::waitFor([&] { return window.shape().has_value(); }));
    EXPECT_EQ(*window.shape(), QRegion(block->block));
    // Cut on the server, not through Qt's mask, which would keep Qt from painting outside it.
    EXPECT_TRUE(window.mask().isEmpty());

    // The drawing changes: the shape follows the paint that draws it.
    block->block = QRect(0, 0, 8, 8);
    block->update();
    ASSERT_TRUE(pellwick::testing::waitFor([&] { return window.shape() == QRegion(0, 0, 8, 8); }));
    // Something drawn outside the cut, by a repaint of that place alone, is taken in (and
    // what is no longer drawn is left out).
    block->block = QRect(40, 30, 6, 6);
    block->update(QRect(40, 30, 6, 6));
    ASSERT_TRUE(pellwick::testing::waitFor([&] { return window.shape() == QRegion(40, 30, 6, 6); }));

    // A compositor arrives: the cut is dropped.
    compositor = true;
    window.refreshShape();
    EXPECT_FALSE(window.shape().has_value());

    window.orderOut();
    EXPECT_FALSE(window.isVisible());
}

// Without a compositor the server shows each pixel's colour as it is stored, alpha ignored: a
// half-clear pixel kept in the shape must be drawn solid in its own colour, and one left out
// clear.
TEST(PetWindowTest, WithoutACompositorKeptPixelsAreDrawnSolid)
{
    ensureApplication(ApplicationKind::widgets);
    class Soft : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(QRect(0, 0, 10, 10), QColor(200, 40, 40, 160));  // kept
            painter.fillRect(QRect(20, 0, 10, 10), QColor(40, 40, 200, 60));  // left out
            painter.fillRect(QRect(0, 20, 10, 10), QColor(10, 200, 10));      // solid already
        }
    };
    bool compositor = false;
    PetWindow window(QStringLiteral("Pellwick.pet"));
    window.setCompositorProvider([&] { return compositor; });
    window.setContent(new Soft);
    window.resize(40, 40);
    window.orderFront();
    ASSERT_TRUE(pellwick::testing::waitFor([&] { return window.shape().has_value(); }));
    EXPECT_EQ(*window.shape(), QRegion(0, 0, 10, 10) + QRegion(0, 20, 10, 10));
    const auto drawn = [&](int x, int y) {
        const QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        return image.pixel(x, y);
    };
    const QRgb kept = drawn(5, 5);
    EXPECT_EQ(qAlpha(kept), 255);
    EXPECT_NEAR(qRed(kept), 200, 1);
    EXPECT_NEAR(qGreen(kept), 40, 1);
    EXPECT_NEAR(qBlue(kept), 40, 1);
    EXPECT_EQ(qAlpha(drawn(25, 5)), 0);
    EXPECT_EQ(drawn(5, 25), qRgb(10, 200, 10));

    // With a compositor the pixels are blended as drawn again.
    compositor = true;
    window.refreshShape();
    EXPECT_EQ(qAlpha(drawn(5, 5)), 160);
    EXPECT_EQ(qAlpha(drawn(25, 5)), 60);
}

TEST(PetWindowTest, ReportsMovesAndVisibility)
{
    ensureApplication(ApplicationKind::widgets);
    PetWindow window(QStringLiteral("Pellwick.pet"));
    window.setCompositorProvider([] { return true; });
    window.resize(40, 40);
    int moves = 0;
    std::vector<bool> shown;
    QObject::connect(&window, &PetWindow::moved, [&] { ++moves; });
    QObject::connect(&window, &PetWindow::visibilityChanged, [&](bool v) { shown.push_back(v); });
    window.orderFront();
    window.move(123, 45);
    EXPECT_TRUE(pellwick::testing::waitFor([&] { return window.pos() == QPoint(123, 45) && moves > 0; }));
    window.orderFront();  // already shown: raised, not shown again
    window.orderOut();
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
}

}  // namespace

namespace {

// A picture two levels down with a graphics effect (as the companion's mood picture has) is cut
// where it is drawn.
// (fully opaque, as the mood picture stands between crossfades, and half-way through one).
TEST(PetWindowTest, ShapeFollowsChildrenWithGraphicsEffects)
{
    ensureApplication(ApplicationKind::widgets);
    for (double opacity : {1.0, 0.7}) {
        PetWindow window(QStringLiteral("Pellwick.pet"));
        window.setCompositorProvider([] { return false; });
        auto* content = new QWidget;
        auto* middle = new QWidget(content);
        middle->setGeometry(28, 36, 60, 60);
        auto* block = new Block(middle);
        block->block = QRect(0, 0, 10, 10);
        block->setGeometry(5, 5, 20, 20);
        auto* effect = new QGraphicsOpacityEffect(block);
        effect->setOpacity(opacity);
        block->setGraphicsEffect(effect);
        window.setContent(content);
        window.resize(100, 100);
        window.orderFront();
        ASSERT_TRUE(pellwick::testing::waitFor([&] { return window.shape().has_value(); }));
        EXPECT_EQ(*window.shape(), QRegion(33, 41, 10, 10)) << opacity;
        const QImage drawn = window.grab().toImage();
        EXPECT_EQ(qAlpha(drawn.pixel(35, 43)), 255) << opacity;
        EXPECT_EQ(qAlpha(drawn.pixel(65, 80)), 0) << opacity;
    }
}

}  // namespace

namespace {

// On the private X server with Qt's xcb platform: a window whose structure events a walk
// holds back gets them back before it is hidden, so Qt hears of its unmapping and of later
// moves. Prints each failed check; status 1 then.
const pellwick::testing::ChildRoutine hideChild("pet-window-hidden-while-quiet", [](int argc, char** argv) {
    QApplication app(argc, argv);
    pellwick::testing::ChildChecks check;
    PetWindow window(QStringLiteral("quiet"));
    window.setCompositorProvider([] { return true; });
    window.setGeometry(10, 10, 40, 30);
    window.orderFront();
    check(pellwick::testing::waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }), "shown");
    check(X11WindowTraits::quietStructureEvents(window.windowHandle()), "a walk holds the events back");
    window.orderOut();
    check(!X11WindowTraits::structureEventsQuiet(window.windowHandle()), "hiding gives them back");
    window.orderFront();
    check(pellwick::testing::waitFor([&] { return window.windowHandle()->isExposed(); }), "shown again");
    check(X11WindowTraits::moveWindow(window.windowHandle(), QPoint(90, 50)), "moved");
    check(pellwick::testing::waitFor([&] { return window.pos() == QPoint(90, 50); }), "Qt hears of the move");
    return check.status();
});

}  // namespace

TEST(PetWindowTest, HidingGivesBackTheStructureEventsAWalkHeldBack)
{
    ensureApplication(ApplicationKind::widgets);
    pellwick::testing::runChildOnPrivateXServer("pet-window-hidden-while-quiet");
}

namespace {

// On the private X server (no compositor there): what the window's content draws outside the
// window's present cut shows on the screen once drawn, though nothing else of the window is
// drawn again; and once it is gone, the screen shows what is below again.
const pellwick::testing::ChildRoutine cutChild("pet-window-cut-follows-the-drawing", [](int argc, char** argv) {
    QApplication app(argc, argv);
    pellwick::testing::ChildChecks check;
    class Parts : public QWidget {
    public:
        bool second = false;
        const QRect secondRect{60, 10, 20, 20};

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(QRect(10, 10, 20, 20), QColor(200, 0, 0));
            if (second)
                painter.fillRect(secondRect, QColor(0, 0, 200));
        }
    };
    PetWindow window(QStringLiteral("cut"));
    window.setCompositorProvider([] { return false; });
    auto* parts = new Parts;
    window.setContent(parts);
    window.setGeometry(100, 100, 100, 50);
    window.orderFront();
    QScreen* screen = QGuiApplication::primaryScreen();
    const auto shown = [&](int x, int y) { return screen->grabWindow(0, 100 + x, 100 + y, 1, 1).toImage().pixel(0, 0) & 0xffffffu; };
    check(pellwick::testing::waitFor([&] { return shown(15, 15) == 0xc80000u; }), "the first part shows");
    const QRgb below = shown(65, 15);
    check(below != 0xc8u, "the second part is not there yet");
    parts->second = true;
    parts->update(parts->secondRect);
    check(pellwick::testing::waitFor([&] { return shown(65, 15) == 0xc8u; }), "the second part shows once drawn");
    check(window.shape() == QRegion(10, 10, 20, 20) + QRegion(parts->secondRect), "the cut takes it in");
    parts->second = false;
    parts->update(parts->secondRect);
    check(pellwick::testing::waitFor([&] { return shown(65, 15) == below; }), "its place shows what is below once it went");
    check(shown(15, 15) == 0xc80000u, "the first part stays");
    return check.status();
});

}  // namespace

TEST(PetWindowTest, WithoutACompositorWhatIsDrawnOutsideTheCutShowsAtOnce)
{
    ensureApplication(ApplicationKind::widgets);
    pellwick::testing::runChildOnPrivateXServer("pet-window-cut-follows-the-drawing");
}

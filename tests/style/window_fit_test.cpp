// Tests of fitting the decorated windows into the usable area of a screen, small ones included.
#include "style/window_fit.h"

#include "support/child_routine.h"
#include "support/test_application.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace pellwick {
namespace {

// Windows of a size of their own on screens large and small: the frame (the window manager's
// title bar and border) is inside the usable area, its top first, and the content area shrinks
// only where the design size does not fit.
TEST(WindowFit, InsideTheUsableAreaWithItsTopReachable)
{
    const QMargins openbox(1, 22, 1, 1);
    const QRect large(0, 0, 1440, 870);
    const QRect small(0, 0, 1024, 570);  // 1024 x 600 with a 30-pixel panel at the bottom
    struct Case {
        const char* name;
        QSize design;
        QMargins frame;
        QRect area;
        std::optional<QRect> avoid;
        QPoint frameOrigin;
        QSize client;
    };
    const Case cases[] = {
        {"fits: centred at its size", {710, 610}, openbox, large, {}, {364, 118}, {710, 610}},
        {"settings on a low screen: as high as the area", {710, 610}, openbox, small, {}, {156, 0}, {710, 547}},
        {"welcome on a low screen", {520, 560}, openbox, small, {}, {251, 0}, {520, 547}},
        {"no frame known yet", {520, 560}, {}, small, {}, {252, 5}, {520, 560}},
        {"an area below a top panel", {520, 560}, openbox, QRect(0, 30, 1024, 570), {}, {251, 30}, {520, 547}},
        {"narrower than the window", {710, 610}, openbox, QRect(0, 0, 600, 870), {}, {0, 118}, {598, 610}},
        // Her default spot on the small screen (180 x 236 at 584, 248): the window opens on her left.
        {"beside her, on her left", {520, 560}, openbox, small, QRect(584, 248, 180, 236), {50, 0}, {520, 547}},
        {"no room on her left: on her right", {520, 560}, openbox, small, QRect(300, 248, 180, 236), {492, 0},
         {520, 547}},
        {"no room on either side: centred", {520, 560}, openbox, QRect(0, 0, 700, 570), QRect(260, 248, 180, 236),
         {89, 0}, {520, 547}},
        {"not under her: where it is", {520, 560}, openbox, large, QRect(1200, 600, 180, 236), {459, 143},
         {520, 560}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowFit::Placement p = WindowFit::place(c.design, c.frame, c.area, c.avoid);
        EXPECT_EQ(p.frameOrigin, c.frameOrigin);
        EXPECT_EQ(p.clientSize, c.client);
        const QRect outer(p.frameOrigin, p.clientSize.grownBy(c.frame));
        EXPECT_GE(outer.top(), c.area.top());
        EXPECT_LE(outer.bottom(), c.area.bottom());
        if (c.avoid && outer.width() + 2 * WindowFit::avoidGap + c.avoid->width() <= c.area.width())
            EXPECT_FALSE(outer.intersects(*c.avoid));
    }
}

// In a process of its own, so no window has shown a frame before: a window placed before its
// frame is known (the design higher than the screen) is fitted again once the window manager's
// frame shows, so the frame ends inside the usable area. The offscreen platform frames windows
// with 2 pixels on every side.
const testing::ChildRoutine refitChild("window-fit-again-with-the-real-frame", [](int argc, char** argv) {
    QApplication app(argc, argv);
    testing::ChildChecks check;
    check(WindowFit::knownFrameMargins().isNull(), "no frame known yet");
    QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize design(520, area.height() + 40);
    WindowFit::centre(&window, design);
    check(window.height() == area.height(), "placed as high as the area while no frame is known");
    window.show();
    check(testing::waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }), "shown");
    const QMargins frame(2, 2, 2, 2);
    // The offscreen platform frames the window as it shows, without telling: a move reports
    // the frame, as the window manager's framing of a new window does on X11.
    window.move(window.frameGeometry().topLeft() + QPoint(1, 1));
    check(testing::waitFor([&] { return WindowFit::knownFrameMargins() == frame; }), "the frame is seen");
    check(testing::waitFor([&] { return area.contains(window.frameGeometry()); }), "the frame inside the area");
    check(window.height() == area.height() - 4, "the window as high as the area less its frame");
    check(window.width() == design.width(), "as wide as its design");
    return check.status();
});

TEST(WindowFit, FittedAgainOnceTheRealFrameIsKnown)
{
    testing::ensureApplication(testing::ApplicationKind::widgets);
    QProcess child;
    testing::startChild(child, "window-fit-again-with-the-real-frame", {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
    ASSERT_TRUE(child.waitForStarted(10'000));
    ASSERT_TRUE(child.waitForFinished(60'000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

}  // namespace
}  // namespace pellwick

// Tests of fitting the decorated windows into the usable area of a screen, small ones included.
#include "style/window_fit.h"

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

}  // namespace
}  // namespace pellwick

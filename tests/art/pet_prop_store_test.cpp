/*
 * Checks the props a companion can hold: the levels they need, how long a shown prop lasts, how
 * the shared sheet is cut and where the view draws it. Timing runs on a fake scheduler, so the
 * tests can stop just before and just after a prop is due to go. Sheets are written to and removed
 * from a temporary bundle to show what the store remembers.
 */
#include "art/pet_prop_store.h"

#include "art_test_support.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

QImage propsSheet(int width = 768, int height = 256)
{
    QImage sheet(width, height, QImage::Format_RGBA8888_Premultiplied);
    QPainter p(&sheet);
    p.fillRect(QRect(0, 0, 256, height), QColor(255, 0, 0));
    p.fillRect(QRect(256, 0, 256, height), QColor(0, 255, 0));
    // The last cell takes whatever width is left, so a sheet 767 wide is still fully painted.
    p.fillRect(QRect(512, 0, width - 512, height), QColor(0, 0, 255));
    return sheet;
}

}  // namespace

TEST(PetProp, LevelsAndAmbient)
{
    EXPECT_EQ(PetProps::level(PetProp::fan), 9);
    EXPECT_EQ(PetProps::level(PetProp::iceCream), 11);
    EXPECT_EQ(PetProps::level(PetProp::mug), 6);
    EXPECT_EQ(PetProps::fromRawValue(2), PetProp::mug);
    EXPECT_EQ(PetProps::fromRawValue(3), std::nullopt);
    EXPECT_EQ(PetProps::fromRawValue(-1), std::nullopt);
    // Level 9 is exactly what the fan needs, and 8 falls short. Hot and cool give no prop at any
    // level tried, even 50.
    EXPECT_EQ(PetProps::ambient(ThermalMood::warm, 9), PetProp::fan);
    EXPECT_EQ(PetProps::ambient(ThermalMood::warm, 8), std::nullopt);
    EXPECT_EQ(PetProps::ambient(ThermalMood::hot, 50), std::nullopt);
    EXPECT_EQ(PetProps::ambient(ThermalMood::cool, 50), std::nullopt);
}

TEST(PetPropStore, MomentTiming)
{
    TempBundle files;
    FakeScheduler scheduler;
    PetPropStore store(scheduler, files.bundle());
    store.show(PetProp::mug);
    scheduler.advance(5);
    // Replaces the mug at 5 s. The default time is 10 s, so the ice cream is due to go at 15 while
    // the mug's own time would have been 10.
    store.show(PetProp::iceCream);
    scheduler.advance(5);  // the first timer's time: it never clears the ice cream
    EXPECT_EQ(store.moment(), PetProp::iceCream);
    // Stops at 14.999; the next step goes to 15.001.
    scheduler.advance(4.999);
    EXPECT_EQ(store.moment(), PetProp::iceCream);
    scheduler.advance(0.002);
    EXPECT_EQ(store.moment(), std::nullopt);
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    store.show(PetProp::fan, 3);
    // Clearing early must also drop the timer, or it would still be pending.
    store.clear();
    EXPECT_EQ(store.moment(), std::nullopt);
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    store.show(PetProp::fan, std::nan(""));
    scheduler.advance(0);
    EXPECT_EQ(store.moment(), std::nullopt) << "a time that is not a number clears at once";
}

TEST(PetPropStore, SheetSizeRuleAndCache)
{
    TempBundle files;
    FakeScheduler scheduler;
    PetPropStore store(scheduler, files.bundle());
    EXPECT_TRUE(store.image(PetProp::mug).isNull()) << "no sheet";
    // One column short spoils the whole sheet, even for the two props whose cells are complete.
    ASSERT_TRUE(files.write(PetProps::resource(), propsSheet(767, 256)));
    for (PetProp prop : PetProps::allCases())
        EXPECT_TRUE(store.image(prop).isNull());
    // The earlier failures were not remembered: once a sheet of the right size exists, it is read.
    ASSERT_TRUE(files.write(PetProps::resource(), propsSheet()));
    const QImage mug = store.image(PetProp::mug);
    ASSERT_EQ(mug.size(), QSize(256, 256));
    EXPECT_EQ(pixel(mug, 0, 0), (Rgba{0, 0, 255, 255}));
    // Only the mug has been asked for so far, so the other two can succeed only if all three were
    // cut together.
    ASSERT_TRUE(files.remove(PetProps::resource()));
    // Reads the last pixel of the fan's cell; green here would mean the cut ran into the next
    // cell.
    EXPECT_EQ(pixel(store.image(PetProp::fan), 255, 255), (Rgba{255, 0, 0, 255})) << "cut with the mug and cached";
    EXPECT_EQ(pixel(store.image(PetProp::iceCream), 0, 0), (Rgba{0, 255, 0, 255}));
}

TEST(PetPropView, PlacementAndInput)
{
    // The square spans 137 to 197 across and 332.8 to 392.8 down, so it lies wholly inside the
    // view.
    const QRectF r = PetPropView::propRect(QSizeF(200, 400));
    EXPECT_DOUBLE_EQ(r.width(), 60);
    EXPECT_DOUBLE_EQ(r.height(), 60);
    EXPECT_NEAR(r.center().x(), 167, 1e-9);
    EXPECT_NEAR(r.center().y(), 362.8, 1e-9);

    ensureWidgetsApplication();
    TempBundle files;
    ASSERT_TRUE(files.write(PetProps::resource(), propsSheet()));
    FakeScheduler scheduler;
    PetPropStore store(scheduler, files.bundle());
    PetPropView view(store);
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
    view.resize(200, 400);
    view.setProp(PetProp::mug);
    QImage shot(200, 400, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    // Without the flag for the window background, only what the view paints itself reaches the
    // image, so untouched pixels stay transparent.
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    // The first point is at the middle of the prop; the second lies left of and above it.
    EXPECT_EQ(qAlpha(shot.pixel(167, 362)), 255);
    EXPECT_EQ(qAlpha(shot.pixel(100, 200)), 0);
}

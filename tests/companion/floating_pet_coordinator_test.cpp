// Tests of the owner of the companion's window: first placement, saved corners, size changes,
// the panel beside her and what her walks are told.
#include "companion/floating_pet_coordinator.h"

#include "art/pet_motion_player.h"
#include "core/app_settings.h"
#include "companion/pet_window.h"
#include "companion_test_support.h"
#include "platform/key_value_store.h"
#include "platform/resource_bundle.h"
#include "support/fakes.h"
#include "support/test_application.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

// A 1440 × 900 screen with a 25-point panel at the top.
const QRectF kVisible{0, 25, 1440, 875};

class CoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(ApplicationKind::widgets); }

    FloatingPetCoordinator::Desktop desktop()
    {
        FloatingPetCoordinator::Desktop d;
        d.visibleAreas = [this] { return areas; };
        d.visibleAreaOf = [this](const QRectF& frame) -> std::optional<QRectF> {
            for (const QRectF& a : areas)
                if (a.adjusted(-1000, -1000, 1000, 1000).intersects(frame))
                    return a;
            return std::nullopt;
        };
        d.pointer = [this] {
            ++pointerReads;
            return pointer;
        };
        d.reduceMotion = [this] { return reduceMotion; };
        d.lowPower = [this] { return lowPower; };
        d.compositorPresent = [] { return true; };
        d.fullScreen = [this](const QRectF&) {
            ++fullScreenAsked;
            return fullScreen;
        };
        return d;
    }

    std::unique_ptr<FloatingPetCoordinator> make()
    {
        auto c = std::make_unique<FloatingPetCoordinator>(*settings, defaults, desktop(), [](FloatingPetCoordinator&) {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("content"));
            return w;
        });
        c->setOpenedHook([this] { ++opened; });
        return c;
    }

    QRect frame(FloatingPetCoordinator& c) { return c.window()->geometry(); }

    MemoryKeyValueStore defaults;
    std::unique_ptr<AppSettings> settings = memorySettings(defaults);
    std::vector<QRectF> areas{kVisible};
    QPointF pointer{0, 0};
    bool reduceMotion = false;
    bool lowPower = false;
    bool fullScreen = false;
    int fullScreenAsked = 0;
    int pointerReads = 0;
    int opened = 0;
};

TEST_F(CoordinatorTest, FirstShowUsesTheDefaultSpotAndLaterShowsOnlyRaise)
{
    auto c = make();
    EXPECT_EQ(c->window(), nullptr);
    c->show();
    ASSERT_NE(c->window(), nullptr);
    EXPECT_EQ(c->window()->objectName(), QStringLiteral("Pellwick.pet"));
    EXPECT_EQ(frame(*c), QRect(1000, 578, 180, 236));  // bottom-up (1000, 86)
    PetWindow* first = c->window();
    c->show();
    EXPECT_EQ(c->window(), first);
    c->hidePet();
    EXPECT_FALSE(first->isVisible());
    c->show();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(frame(*c), QRect(1000, 578, 180, 236));

    // While nothing could bring her back (no tray icon), hiding leaves her, panel and all.
    bool trayIcon = false;
    c->setHideAllowed([&] { return trayIcon; });
    c->setExpanded(true);
    c->hidePet();
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(c->isExpanded());
    trayIcon = true;
    c->hidePet();
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(c->isExpanded());
}

TEST_F(CoordinatorTest, PlacementFromTheSavedCorner)
{
    struct Case {
        const char* name;
        std::optional<QVariant> x, y;
        QRect expected;
    };
    const Case cases[] = {
        {"a saved corner", QVariant(700.0), QVariant(600.0), {520, 364, 180, 236}},
        {"15 past the right edge: fitted 8 inside", QVariant(1455.0), QVariant(600.0), {1252, 364, 180, 236}},
        {"on no screen", QVariant(5000.0), QVariant(600.0), {1000, 578, 180, 236}},
        {"only one key", QVariant(700.0), std::nullopt, {1000, 578, 180, 236}},
        {"a text where a number belongs", QVariant(QStringLiteral("700")), QVariant(600.0), {1000, 578, 180, 236}},
        {"not a number", QVariant(std::nan("")), QVariant(600.0), {1000, 578, 180, 236}},
        {"an infinity", QVariant(700.0), QVariant(HUGE_VAL), {1000, 578, 180, 236}},
    };
    for (const Case& k : cases) {
        defaults.remove(FloatingPetCoordinator::anchorXKey);
        defaults.remove(FloatingPetCoordinator::anchorYKey);
        if (k.x)
            defaults.setValue(FloatingPetCoordinator::anchorXKey, *k.x);
        if (k.y)
            defaults.setValue(FloatingPetCoordinator::anchorYKey, *k.y);
        auto c = make();
        c->show();
        EXPECT_EQ(frame(*c), k.expected) << k.name;
    }
}

TEST_F(CoordinatorTest, UserMovesSaveTheCornerOnceTheWindowRests)
{
    auto c = make();
    c->show();
    c->window()->move(300, 200);
    ASSERT_TRUE(waitFor([&] { return defaults.contains(FloatingPetCoordinator::anchorXKey); }));
    EXPECT_EQ(defaults.number(FloatingPetCoordinator::anchorXKey), 480.0);
    EXPECT_EQ(defaults.number(FloatingPetCoordinator::anchorYKey), 436.0);

    // A move the walk made is not saved.
    bool byUser = false;
    FloatingPetCoordinator::WalkHooks hooks;
    hooks.noteWindowMoved = [&] { return byUser; };
    c->setWalkHooks(hooks);
    c->window()->move(10, 200);
    deliverQueued();
    c->flushAnchor();
    EXPECT_EQ(defaults.number(FloatingPetCoordinator::anchorXKey), 480.0);
    byUser = true;
    c->window()->move(20, 200);
    deliverQueued();
    c->flushAnchor();
    EXPECT_EQ(defaults.number(FloatingPetCoordinator::anchorXKey), 200.0);

    // The next launch puts her back there.
    auto again = make();
    again->show();
    EXPECT_EQ(frame(*again), QRect(20, 200, 180, 236));
}

TEST_F(CoordinatorTest, ScaleChangesKeepTheCornerAndStayInside)
{
    auto c = make();
    c->show();
    settings->setCharacterScale(2.0);
    EXPECT_EQ(frame(*c), QRect(912, 430, 268, 384));
    settings->setCharacterScale(0.7);
    EXPECT_EQ(frame(*c), QRect(1000, 622, 180, 192));
    // Near the top: pushed down so the top stays 8 inside.
    c->window()->move(600, 40);
    settings->setCharacterScale(2.0);
    EXPECT_EQ(frame(*c).top(), 25 + 8);
}

TEST_F(CoordinatorTest, ExpandingRecordsTheOpeningAndCallsThePanel)
{
    auto c = make();
    std::vector<QString> calls;
    FloatingPetCoordinator::DashboardHooks panel;
    panel.open = [&](PetWindow&) { calls.push_back(QStringLiteral("open")); };
    panel.close = [&] { calls.push_back(QStringLiteral("close")); };
    panel.position = [&](PetWindow&) { calls.push_back(QStringLiteral("position")); };
    c->setDashboardHooks(panel);

    c->setExpanded(true);  // no window yet: ignored
    EXPECT_FALSE(c->isExpanded());
    EXPECT_TRUE(calls.empty());

    c->show();
    calls.clear();
    c->setExpanded(true);
    c->setExpanded(true);
    EXPECT_TRUE(c->isExpanded());
    EXPECT_TRUE(c->presentation().isExpanded());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("open"), QStringLiteral("position")}));

    // The panel follows her moves while open.
    calls.clear();
    c->window()->move(400, 300);
    ASSERT_TRUE(waitFor([&] { return !calls.empty(); }));
    EXPECT_EQ(calls.back(), QStringLiteral("position"));

    // Hiding closes the panel first.
    calls.clear();
    c->hidePet();
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("close")}));
    EXPECT_FALSE(c->isExpanded());
    EXPECT_FALSE(c->presentation().isExpanded());
    c->setExpanded(true);
    EXPECT_EQ(opened, 2);
}

TEST_F(CoordinatorTest, WalkConditionsAndHooks)
{
    auto c = make();
    FloatingPetConditions none = c->walkConditions(true);
    EXPECT_FALSE(none.petVisible);
    EXPECT_FALSE(none.pointerOnPet);
    EXPECT_FALSE(none.fullScreen);

    std::vector<bool> enabled;
    int attached = 0;
    std::function<FloatingPetConditions(bool)> conditions;
    FloatingPetCoordinator::WalkHooks hooks;
    hooks.attach = [&](PetWindow&, std::function<double()> scale, std::function<FloatingPetConditions(bool)> cond) {
        ++attached;
        EXPECT_EQ(scale(), 1.0);
        conditions = cond;
    };
    hooks.setEnabled = [&](bool on) { enabled.push_back(on); };
    c->setWalkHooks(hooks);
    ThermalMood mood = ThermalMood::cool;
    c->setMood([&] { return mood; });
    c->show();
    EXPECT_EQ(attached, 1);
    EXPECT_EQ(enabled, std::vector<bool>{true});  // the current value at once
    settings->setPetWalkEnabled(true);           // unchanged: not passed on again
    settings->setPetWalkEnabled(false);
    EXPECT_EQ(enabled, (std::vector<bool>{true, false}));

    FloatingPetConditions expected;
    expected.enabled = false;
    EXPECT_EQ(conditions(false), expected);

    settings->setPetWalkEnabled(true);
    mood = ThermalMood::warm;
    reduceMotion = true;
    lowPower = true;
    pointer = QPointF(1050, 600);
    fullScreen = true;
    settings->setCharacterStyle(MuseCharacter::midnight);
    FloatingPetConditions now = conditions(false);
    EXPECT_FALSE(now.isCool);
    EXPECT_TRUE(now.reduceMotion);
    EXPECT_TRUE(now.lowPower);
    EXPECT_TRUE(now.pointerOnPet);
    EXPECT_FALSE(now.isVessa);
    EXPECT_FALSE(now.fullScreen);
    EXPECT_EQ(fullScreenAsked, 0);  // the costly test only when asked
    EXPECT_TRUE(conditions(true).fullScreen);
    EXPECT_EQ(fullScreenAsked, 1);

    c->setExpanded(true);
    EXPECT_TRUE(conditions(false).dashboardOpen);
    c->hidePet();
    EXPECT_FALSE(conditions(false).petVisible);

    // Once the coordinator is gone the provider says walking is off.
    c.reset();
    EXPECT_FALSE(conditions(false).enabled);
}

TEST_F(CoordinatorTest, WhileSheWalksThePointerIsReadEveryFewStepsAndWhenItComesOntoHer)
{
    auto c = make();
    bool walking = false;
    std::optional<QPoint> walkOrigin;
    int stops = 0;
    FloatingPetCoordinator::WalkHooks hooks;
    hooks.isWalking = [&] { return walking; };
    hooks.walkingOrigin = [&] { return walkOrigin; };
    hooks.stop = [&] {
        ++stops;
        walking = false;
    };
    c->setWalkHooks(hooks);
    c->show();
    const QRect home = frame(*c);
    pointer = QPointF(home.center());

    // At rest every look reads the pointer.
    pointerReads = 0;
    EXPECT_TRUE(c->walkConditions(false).pointerOnPet);
    EXPECT_TRUE(c->walkConditions(true).pointerOnPet);
    EXPECT_EQ(pointerReads, 2);

    // While she walks, her place is the walk's (Qt may still have her at home), and one
    // reading serves four looks: a pointer that came onto her shows by the fourth step.
    pointer = QPointF(5, 5);
    EXPECT_FALSE(c->walkConditions(true).pointerOnPet);
    walking = true;
    walkOrigin = home.topLeft() + QPoint(300, 0);
    pointer = QPointF(home.center() + QPoint(300, 0));
    pointerReads = 0;
    std::vector<bool> seen;
    for (int step = 0; step < 8; ++step)
        seen.push_back(c->walkConditions(false).pointerOnPet);
    EXPECT_EQ(pointerReads, 2);
    EXPECT_EQ(seen, (std::vector<bool>{false, false, false, true, true, true, true, true}));

    // The pointer leaves her: the last reading stands for three more looks at most.
    pointer = QPointF(5, 5);
    int stepsUntilSeen = 0;
    while (c->walkConditions(false).pointerOnPet && stepsUntilSeen < 10)
        ++stepsUntilSeen;
    EXPECT_LE(stepsUntilSeen, FloatingPetCoordinator::pointerReadEvery - 1);

    // She walks under the pointer: the window's enter makes the next look read it at once.
    EXPECT_FALSE(c->walkConditions(false).pointerOnPet);
    pointer = QPointF(home.center() + QPoint(300, 0));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(c->window(), &enter);
    pointerReads = 0;
    EXPECT_TRUE(c->walkConditions(false).pointerOnPet);
    EXPECT_EQ(pointerReads, 1);

    // Opening the panel or a new size first ends the walk, so that Qt knows where she is.
    c->setExpanded(true);
    EXPECT_EQ(stops, 1);
    c->setExpanded(false);
    walking = true;
    settings->setCharacterScale(1.5);
    EXPECT_EQ(stops, 2);
    settings->setCharacterScale(1.2);
    EXPECT_EQ(stops, 2) << "nothing to stop at rest";
}

// Her motions are held back by the same desktop facts as her walks, and while she walks:
// each fact, set alone, reaches the motion player the coordinator drives, and nothing plays
// before her window exists or once the coordinator is gone.
TEST_F(CoordinatorTest, MotionsFollowTheDesktopFactsAndHerWalk)
{
    FakeScheduler scheduler;
    QTemporaryDir folder;
    FolderResourceBundle bundle(folder.path());
    PetMotionPlayer player(
        scheduler, bundle, [](MuseCharacter) { return PetOutfit::classic; }, [] { return DressupLook(); }, [] {});
    auto c = make();
    bool walking = false;
    FloatingPetCoordinator::WalkHooks hooks;
    hooks.isWalking = [&] { return walking; };
    c->setWalkHooks(hooks);
    ThermalMood mood = ThermalMood::cool;
    c->setMood([&] { return mood; });
    c->setMotionHook([&player](FloatingPetCoordinator& self) { self.driveMotions(player); });
    EXPECT_FALSE(player.conditions(PetMotion::wave).canPlay()) << "nothing plays before her window";
    c->show();
    ASSERT_EQ(player.conditions(PetMotion::wave), PetMotionConditions{});

    struct Case {
        const char* fact;
        std::function<void(bool)> set;
        PetMotionConditions expected;
    };
    PetMotionConditions reduced, saving, warm, moving, hidden;
    reduced.reduceMotion = true;
    saving.lowPower = true;
    warm.isCool = false;
    moving.walking = true;
    hidden.petVisible = false;
    const Case cases[] = {
        {"reduce motion", [&](bool on) { reduceMotion = on; }, reduced},
        {"power saver", [&](bool on) { lowPower = on; }, saving},
        {"warm", [&](bool on) { mood = on ? ThermalMood::warm : ThermalMood::cool; }, warm},
        {"walking", [&](bool on) { walking = on; }, moving},
        {"hidden", [&](bool on) { on ? c->hidePet() : c->show(); }, hidden},
    };
    for (const Case& k : cases) {
        k.set(true);
        EXPECT_EQ(player.conditions(PetMotion::wave), k.expected) << k.fact;
        k.set(false);
        EXPECT_EQ(player.conditions(PetMotion::stretch), PetMotionConditions{}) << k.fact;
    }
    settings->setCharacterStyle(MuseCharacter::midnight);
    EXPECT_EQ(player.conditions(PetMotion::wave), PetMotionConditions{}) << "another companion: the same facts";

    c.reset();
    EXPECT_FALSE(player.conditions(PetMotion::wave).petVisible);
}

}  // namespace

// Tests of the first companion's walks: when they start, what blocks them and how she steps.
#include "companion/pet_walk_controller.h"

#include "support/fakes.h"
#include "support/test_application.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace pellwick {
namespace {

using testing::FakeClock;
using testing::FakeScheduler;
using testing::ScriptedRandom;
using Heading = PetWalkRules::Heading;

// Red is i * 30, so cells 0 to 7 run from 0 to 210 and all differ. QImage compares by content, so
// equality with cell(i) tells a test which frame is showing.
QImage cell(int i)
{
    QImage image(10, 20, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor(i * 30, 0, 0));
    return image;
}

std::vector<QImage> eightCells()
{
    std::vector<QImage> v;
    for (int i = 0; i < 8; ++i)
        v.push_back(cell(i));
    return v;
}

// The companion window of 180 x 236 on a 1440 x 900 screen, with every outside service faked.
class WalkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::ensureApplication(testing::ApplicationKind::widgets); }

    // The lambdas capture this and read the fixture's fields when called, so a test can change
    // motionPlaying, area or outfit after construction and the next call sees it. A test that
    // replaces a service itself builds the controller again.
    WalkTest()
    {
        services.motionPlaying = [this] { return motionPlaying; };
        services.clearPose = [this] { ++poseClears; };
        services.roaming = [this] { return roaming; };
        services.outfit = [this] { return outfit; };
        services.look = [this] { return look; };
        // The request is recorded before the missing list is consulted, so loaded also counts
        // attempts that found nothing. The look is ignored here; tests notice a change of look by
        // a further load.
        services.loadFrames = [this](const QString& resource, const DressupLook&) {
            loaded.push_back(resource);
            return missing.contains(resource) ? std::vector<QImage>{} : eightCells();
        };
        services.visibleArea = [this](QWidget*) { return area; };
        controller = std::make_unique<PetWalkController>(clock, scheduler, random, services);
        window.setGeometry(500, 600, 180, 236);
        // The connection belongs to this controller object, so frameChanges stands still in a test
        // that builds another one.
        QObject::connect(controller.get(), &PetWalkController::frameChanged, [this] { ++frameChanges; });
    }

    // Attaching takes the window's present place as her home, so tests position the window first.
    // The last callback hands out the current conditions and notes in asked whether the
    // full-screen test was wanted.
    void attach()
    {
        controller->attach(&window, [this] { return scale; }, [this](bool full) {
            asked.push_back(full);
            return conditions;
        });
    }
    // Steps through the walk until it ends or `seconds` pass.
    void runFor(double seconds)
    {
        const double end = scheduler.now() + seconds;
        // Jumps from one due timer to the next and stops before one that lies past the end. The
        // 1e-9 lets in a timer due exactly at the end despite rounding.
        while (scheduler.pendingCount() > 0 && scheduler.now() + scheduler.nextDelay() <= end + 1e-9)
            scheduler.advance(scheduler.nextDelay());
    }
    // Gives the walk's own length only while the schedule is off: a waiting schedule timer would
    // keep the loop going towards the 100 seconds.
    double walkSeconds()
    {
        const double start = scheduler.now();
        runFor(100);
        return scheduler.now() - start;
    }

    FakeClock clock;
    // The scheduler is given the clock, so advancing it moves the clock too. Members are destroyed
    // in reverse order, so the controller goes before the clock, scheduler and random source it
    // was built with.
    FakeScheduler scheduler{&clock};
    ScriptedRandom random;
    PetWalkServices services;
    std::unique_ptr<PetWalkController> controller;
    QWidget window{nullptr, Qt::FramelessWindowHint};
    // No value means the window has no visible area, which blocks a walk as hidden. With a margin
    // of 8 and a window 180 wide, left edges run from 8 to 1440 - 180 - 8 = 1252.
    std::optional<QRect> area = QRect(0, 0, 1440, 900);
    PetWalkConditions conditions;
    double scale = 1;
    bool motionPlaying = false;
    bool roaming = false;
    PetOutfit outfit = PetOutfit::classic;
    DressupLook look;
    QStringList missing;
    QStringList loaded;
    // One entry for each time the conditions were asked for: true when the full-screen test was
    // wanted, false when not.
    std::vector<bool> asked;
    int poseClears = 0;
    int frameChanges = 0;
};

TEST_F(WalkTest, BeforeAttachWalkingIsOff)
{
    // With nothing attached the answer is disabled. A controller whose window has gone answers
    // hidden instead, see WindowGoingAwayEndsTheWalk.
    EXPECT_EQ(controller->walkNow(), PetWalkBlock::disabled);
    EXPECT_FALSE(controller->isWalking());
    EXPECT_FALSE(controller->noteWindowMoved());
}

TEST_F(WalkTest, ReasonsAndNoOps)
{
    attach();
    conditions.pointerOnPet = true;
    EXPECT_EQ(controller->walkNow(), PetWalkBlock::pointer);
    EXPECT_EQ(asked, std::vector<bool>{true}) << "a walk about to start asks for the full-screen test";
    conditions.pointerOnPet = false;

    // A null result means there is no reason to report, not that she walks, hence the isWalking
    // check after it. A playing motion is such a silent refusal.
    motionPlaying = true;
    EXPECT_EQ(controller->walkNow(), std::nullopt);
    EXPECT_FALSE(controller->isWalking());
    motionPlaying = false;

    // All conditions are back at values that block nothing, so hidden comes from the absent area
    // alone.
    area.reset();
    EXPECT_EQ(controller->walkNow(), PetWalkBlock::hidden);
    area = QRect(0, 0, 1440, 900);

    // Unlike the refusals above, this attempt has a length and a direction scripted and fails at
    // the pictures. It must leave no trace: the window unmoved and no step timer.
    missing << PetOutfits::walkResource(PetOutfit::classic);
    random.push(0.5);
    random.push(0.9);
    EXPECT_EQ(controller->walkNow(), PetWalkBlock::artwork);
    EXPECT_EQ(window.pos(), QPoint(500, 600));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(WalkTest, NoRoomIsNoWalkAndNoReason)
{
    // Allowed left edges 320 ... 390 around a home at 330: 10 points left, 60 right.
    area = QRect(312, 0, 266, 900);
    // Moved before attach so that 330 becomes home. The edges follow from the area: 312 + 8 = 320
    // and 312 + 266 - 180 - 8 = 390. The shortest walk at scale 1 is 70, more than either side
    // offers.
    window.move(330, 600);
    attach();
    random.push(0.5);
    random.push(0.2);
    EXPECT_EQ(controller->walkNow(), std::nullopt);
    EXPECT_FALSE(controller->isWalking());
    EXPECT_EQ(window.pos(), QPoint(330, 600));
    EXPECT_EQ(frameChanges, 0);
}

TEST_F(WalkTest, WalkTakesItsTimeAtEachScale)
{
    struct Case {
        double scale;
        double seconds;
    };
    // Speed is 70 points a second times the scale, so the same 210 points take 210 / 70 = 3 s and
    // 210 / 140 = 1.5 s.
    for (const Case c : {Case{1, 3.0}, Case{2, 1.5}}) {
        SCOPED_TRACE(c.scale);
        scale = c.scale;
        // Attaching at 500 makes that her home in both rounds. The move to 400 is not reported
        // through noteWindowMoved, so the home and its right limit of 680 stay.
        window.move(500, 600);
        attach();
        window.move(400, 600);  // where an earlier walk left her: 280 points of her band to the right
        // Length 70·s + 170·s·unit = 210 points: unit = (210 − 70·s) / (170·s).
        random.push((210 - 70 * c.scale) / (170 * c.scale));
        // The length value above works out at 140 / 170, about 0.82, for scale 1 and 70 / 340,
        // about 0.21, for scale 2.
        random.push(0.9);  // rightward
        ASSERT_EQ(controller->walkNow(), std::nullopt);
        ASSERT_TRUE(controller->isWalking());
        EXPECT_NEAR(controller->walkDuration(), c.seconds, 1e-9);
        EXPECT_FALSE(controller->facingLeft());
        const double took = walkSeconds();
        // A walk ends on a step, so it may overrun its duration by up to one step.
        EXPECT_NEAR(took, c.seconds, PetWalkController::stepSeconds + 1e-6);
        EXPECT_EQ(window.pos(), QPoint(610, 600)) << "she ends where the walk ends";
        EXPECT_FALSE(controller->isWalking());
        EXPECT_TRUE(controller->frame().isNull());
        EXPECT_EQ(scheduler.pendingCount(), 0u) << "no timer while she does not walk";
    }
}

TEST_F(WalkTest, StepsMoveByWholePointsAndPublishFramesOnlyWhenTheyChange)
{
    attach();
    random.push(0);    // the shortest walk, 70 points: one second
    random.push(0.1);  // leftward
    std::vector<QPoint> origins;
    ASSERT_EQ(controller->walkNow(), std::nullopt);
    EXPECT_TRUE(controller->facingLeft());
    EXPECT_EQ(poseClears, 1);
    // Frame 0 is published by walkNow itself, before the first timer fires.
    EXPECT_EQ(frameChanges, 1);
    EXPECT_EQ(controller->frame(), cell(0));
    int steps = 0;
    while (scheduler.pendingCount() > 0) {
        scheduler.advance(scheduler.nextDelay());
        ++steps;
        origins.push_back(window.pos());
    }
    // About 30 steps in the second; 8 new frames, then none at the end.
    EXPECT_NEAR(steps, 31, 1);
    EXPECT_EQ(frameChanges, 1 + 7 + 1 + 1) << "frames 1..7, frame 0 of the next second, then none";
    // Equal neighbours are allowed, since a step need not reach a new whole point; going back is
    // not.
    for (size_t i = 1; i < origins.size(); ++i) {
        EXPECT_LE(origins[i].x(), origins[i - 1].x());
        EXPECT_EQ(origins[i].y(), 600);
    }
    EXPECT_EQ(window.pos(), QPoint(430, 600));
    EXPECT_TRUE(controller->facingLeft()) << "keeps its value after the walk";
    EXPECT_FALSE(controller->noteWindowMoved()) << "the walk's own last move";
}

TEST_F(WalkTest, AWindowThatReportsItsPlaceLateGetsEachStepsMoveOnce)
{
    // A moveWindow that just records stands in for a slow window system. The controller has to go
    // by the last place it sent, because window.pos() stays at 500 and comparing with that could
    // send the same move again.
    std::vector<QPoint> moves;
    services.moveWindow = [&](QWidget*, QPoint origin) { moves.push_back(origin); };  // the window stays put
    controller = std::make_unique<PetWalkController>(clock, scheduler, random, services);
    attach();
    random.push(0);    // 70 points
    random.push(0.1);  // leftward
    ASSERT_EQ(controller->walkNow(), std::nullopt);
    runFor(100);
    ASSERT_FALSE(moves.empty());
    for (size_t i = 1; i < moves.size(); ++i)
        EXPECT_LT(moves[i].x(), moves[i - 1].x()) << "step " << i << ": no move repeated, none back";
    EXPECT_EQ(moves.back(), QPoint(430, 600));
    EXPECT_EQ(window.pos(), QPoint(500, 600));
    window.move(430, 600);  // the window system reports the last move now
    EXPECT_FALSE(controller->noteWindowMoved()) << "still the walk's own move";
    // The late report matches the last place sent, so it is not taken for a drag, which would have
    // made 430 the new home.
    EXPECT_EQ(controller->homeX(), 500);
}

TEST_F(WalkTest, LateStepsDoNotSlowTheWalk)
{
    attach();
    random.push(0);
    random.push(0.9);
    ASSERT_EQ(controller->walkNow(), std::nullopt);
    // Moves the clock without running a timer. Place and frame follow from the elapsed time, not
    // from the number of steps: 0.633 x 70 = 44.3 rounds to 44, and 0.633 x 8 = 5.07 gives frame
    // 5.
    clock.advance(0.6);  // the machine stalls for 0.6 s before the first step
    scheduler.advance(scheduler.nextDelay());
    EXPECT_EQ(window.pos(), QPoint(500 + 44, 600)) << "0.633 s of 1 s: 44.3 points";
    EXPECT_EQ(controller->frame(), cell(5));
    runFor(1);
    EXPECT_EQ(window.pos(), QPoint(570, 600));
}

TEST_F(WalkTest, ConditionTurningFalseStopsHerWhereSheStands)
{
    attach();
    // The longest walk, 240 points, is cut to the 180 allowed from home. That lasts about 2.6 s,
    // so she is still on her way when the condition changes after 0.5 s.
    random.push(1);
    random.push(0.9);
    ASSERT_EQ(controller->walkNow(), std::nullopt);
    runFor(0.5);
    const QPoint stopped = window.pos();
    EXPECT_GT(stopped.x(), 500);
    asked.clear();
    conditions.isCool = false;
    runFor(0.1);
    EXPECT_FALSE(controller->isWalking());
    EXPECT_TRUE(controller->frame().isNull());
    // A step checks the conditions before it moves, so the one that finds the block leaves her
    // where the last step put her. The single entry in asked shows that the first step after the
    // change ended the walk.
    EXPECT_EQ(window.pos(), stopped);
    EXPECT_EQ(asked, std::vector<bool>{false}) << "steps never ask for the costly full-screen test";
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(WalkTest, VerticalWalksFaceTheViewerAndFallBackToTheSideSheet)
{
    // With roaming on, a walk takes a third random value for its height, after length and
    // direction: 0 is the top and 1 the bottom.
    roaming = true;
    attach();
    // x: shortest roaming walk of 70 to the left; y: to the top of the screen.
    random.push(0);
    random.push(0.1);
    random.push(0);
    ASSERT_EQ(controller->walkNow(), std::nullopt);
    // From (500, 600) to (430, 8) dx is -70 and dy is -592, so the way up decides the heading.
    EXPECT_EQ(controller->heading(), Heading::back);
    EXPECT_FALSE(controller->facingLeft()) << "a vertical walk to the left is not mirrored";
    EXPECT_EQ(loaded.back(), PetOutfits::directionalWalkResource(PetOutfit::classic, false));
    runFor(100);
    EXPECT_EQ(window.pos(), QPoint(430, 8));

    // A satin walk with another hair colour has no directional sheet: she walks sideways.
    outfit = PetOutfit::satin;
    look = DressupLook(HairColor::ash);
    random.push(0);
    random.push(0.9);
    random.push(1);
    ASSERT_EQ(controller->walkNow(), std::nullopt);
    // She goes down from the top here, which would face the viewer. Without a sheet for that, the
    // heading itself becomes side, so that it agrees with the pictures shown.
    EXPECT_EQ(controller->heading(), Heading::side);
    EXPECT_EQ(loaded.back(), PetOutfits::walkResource(outfit));
    EXPECT_FALSE(controller->facingLeft());
    // Stopped at once, she is still at the top, so the next walk with height value 1 goes down as
    // well and wants the sheet marked missing below.
    controller->stop();

    // A directional sheet that is missing falls back too.
    outfit = PetOutfit::classic;
    look = DressupLook();
    missing << PetOutfits::directionalWalkResource(PetOutfit::classic, true);
    random.push(0);
    random.push(0.1);
    random.push(1);
    ASSERT_EQ(controller->walkNow(), std::nullopt);
    EXPECT_EQ(controller->heading(), Heading::side);
    EXPECT_TRUE(controller->facingLeft());
}

TEST_F(WalkTest, WalkNowDuringAWalkChangesNothing)
{
    attach();
    random.push(0.5);
    random.push(0.9);
    ASSERT_EQ(controller->walkNow(), std::nullopt);
    runFor(0.2);
    const QPoint at = window.pos();
    // An unchanged count shows that the second call added no timer of its own. The first walk took
    // both scripted values, so a second plan would have had none to draw.
    const size_t pending = scheduler.pendingCount();
    EXPECT_EQ(controller->walkNow(), std::nullopt);
    EXPECT_EQ(window.pos(), at);
    EXPECT_EQ(scheduler.pendingCount(), pending);
    EXPECT_EQ(random.remaining(), 0u);
}

TEST_F(WalkTest, DragResetsHomeAndTheNextWalkStaysNearIt)
{
    attach();
    EXPECT_EQ(controller->homeX(), 500);
    window.move(1000, 300);  // the user drags her
    // No walk put the window here, so the move counts as the user's and its place becomes home.
    EXPECT_TRUE(controller->noteWindowMoved());
    EXPECT_EQ(controller->homeX(), 1000);
    random.push(1);
    random.push(0.9);
    ASSERT_EQ(controller->walkNow(), std::nullopt);
    runFor(100);
    // The longest walk would reach 1240, still inside the screen's limit of 1252, so it is the
    // distance from home that cuts it to 1180.
    EXPECT_EQ(window.pos(), QPoint(1180, 300)) << "at most 180 from the new home";
    EXPECT_FALSE(controller->noteWindowMoved());
    EXPECT_EQ(controller->homeX(), 1000) << "the walk's end is not a new home";
}

TEST_F(WalkTest, MovesDuringAWalkAreTheWalks)
{
    attach();
    random.push(0.5);
    random.push(0.9);
    ASSERT_EQ(controller->walkNow(), std::nullopt);
    runFor(0.2);
    // She is away from home by now, yet a move seen while a walk runs must not shift the home, or
    // she could drift along the screen walk by walk.
    EXPECT_FALSE(controller->noteWindowMoved());
    EXPECT_EQ(controller->homeX(), 500);
}

TEST_F(WalkTest, ScheduleRunsWhileOnAndSwitchingOffStopsAWalk)
{
    attach();
    random.push(0.5);  // first delay: 45 s
    controller->setEnabled(true);
    EXPECT_NEAR(scheduler.nextDelay(), 45, 1e-9);
    // All three values must be scripted before time moves, because the attempt at 45 s draws them
    // inside advance.
    random.push(0);    // walk length
    random.push(0.9);  // right
    random.push(0);    // next wait: 240 s
    scheduler.advance(45);
    EXPECT_TRUE(controller->isWalking());
    runFor(0.5);
    controller->setEnabled(false);
    EXPECT_FALSE(controller->isWalking());
    EXPECT_TRUE(controller->frame().isNull());
    // Both timers are gone, the walk's next step and the schedule's next turn.
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // Switching on while she walks lets the walk finish and restarts only the schedule.
    random.push(0);
    controller->setEnabled(true);
    random.push(0);
    random.push(0.9);
    random.push(1);
    scheduler.advance(30);
    ASSERT_TRUE(controller->isWalking());
    random.push(1);  // the restarted schedule: 60 s
    controller->setEnabled(true);
    EXPECT_TRUE(controller->isWalking());
    // The shortest walk takes 1 s, so 1.1 s finishes it long before the 60 s are up. The one timer
    // left is the schedule's.
    runFor(1.1);
    EXPECT_FALSE(controller->isWalking());
    EXPECT_EQ(scheduler.pendingCount(), 1u);

    // A blocked scheduled attempt waits for the next turn.
    conditions.lowPower = true;
    // A blocked attempt draws no length or direction, so this single value goes to the next wait:
    // 0 gives 240 s and 0.5 gives 420 s.
    random.push(0.5);
    scheduler.advance(scheduler.nextDelay());
    EXPECT_FALSE(controller->isWalking());
    EXPECT_NEAR(scheduler.nextDelay(), 420, 1e-9);
}

TEST_F(WalkTest, WindowGoingAwayEndsTheWalk)
{
    auto doomed = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    doomed->setGeometry(500, 600, 180, 236);
    controller->attach(doomed.get(), [] { return 1.0; }, [](bool) { return PetWalkConditions{}; });
    random.push(0.5);
    random.push(0.9);
    ASSERT_EQ(controller->walkNow(), std::nullopt);
    doomed.reset();
    // The widget was deleted in mid-walk, so a plain pointer kept by the controller would dangle
    // at the next step. It has to notice the loss and drop the walk, its frame and its timer.
    runFor(0.1);
    EXPECT_FALSE(controller->isWalking());
    EXPECT_TRUE(controller->frame().isNull());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_EQ(controller->walkNow(), PetWalkBlock::hidden);
}

TEST_F(WalkTest, ARunOfWalksLoadsItsFramesOnceAndGivesThemBackAfterARest)
{
    attach();
    // Makes one shortest walk and lets it finish; 0.9 sends her right and 0.1 left. An ASSERT that
    // fails leaves just the lambda, not the test.
    auto walk = [&](double preferLeft) {
        random.push(0);
        random.push(preferLeft);
        ASSERT_EQ(controller->walkNow(), std::nullopt);
        EXPECT_EQ(controller->frame(), cell(0));
        runFor(100);
    };
    walk(0.9);
    walk(0.1);
    EXPECT_EQ(loaded.size(), 1u) << "the second walk reuses the first one's frames";
    EXPECT_EQ(controller->keptFrameSets(), 1u);

    look = DressupLook(HairColor::ash);  // another look is another set of frames
    walk(0.9);
    EXPECT_EQ(loaded.size(), 2u);
    EXPECT_EQ(controller->keptFrameSets(), 2u);

    // A rest as long as the keeping time gives them back; not while a walk runs.
    controller->setKeepFramesMs(0);
    random.push(0);
    random.push(0.1);
    ASSERT_EQ(controller->walkNow(), std::nullopt);
    // Gives a keeping time of 0 the chance to run out in mid-walk; both sets must survive it.
    testing::deliverQueued();
    EXPECT_EQ(controller->keptFrameSets(), 2u);
    runFor(100);
    EXPECT_TRUE(testing::waitFor([&] { return controller->keptFrameSets() == 0; }));
    walk(0.9);
    EXPECT_EQ(loaded.size(), 3u);

    // Missing pictures are not kept: the next walk looks again.
    missing << PetOutfits::walkResource(PetOutfit::classic);
    // The frames for ash were loaded just now and may still be kept. Changing the look forces a
    // load, which then meets the missing sheet.
    look = DressupLook();
    random.push(0);
    random.push(0.9);
    EXPECT_EQ(controller->walkNow(), PetWalkBlock::artwork);
    missing.clear();
    walk(0.1);
    // Three loads before, one that found nothing and one that looked again make five.
    EXPECT_EQ(loaded.size(), 5u);
}

TEST_F(WalkTest, QuietStepsAreGivenBackAndTheToolkitLearnsWhereSheStands)
{
    std::vector<QPoint> moves;
    int begun = 0;
    int ended = 0;
    bool quiet = true;
    services.moveWindow = [&](QWidget*, QPoint origin) { moves.push_back(origin); };  // unheard
    // Returning true says that the toolkit does not hear of the steps. The controller then owes
    // one endSteps for that walk; after false it owes none.
    services.beginSteps = [&](QWidget*) {
        ++begun;
        return quiet;
    };
    services.endSteps = [&](QWidget*) { ++ended; };
    controller = std::make_unique<PetWalkController>(clock, scheduler, random, services);
    attach();

    // A walk to its end: given back once, and the window is told of the last step.
    random.push(0);
    random.push(0.1);
    ASSERT_EQ(controller->walkNow(), std::nullopt);
    EXPECT_EQ(begun, 1);
    // During a walk walkingOrigin is the place to rely on, as window.pos() is out of date until
    // the walk ends.
    EXPECT_EQ(controller->walkingOrigin(), QPoint(500, 600));
    runFor(0.5);
    EXPECT_EQ(window.pos(), QPoint(500, 600)) << "the toolkit does not hear of the steps";
    EXPECT_EQ(controller->walkingOrigin(), moves.back());
    runFor(100);
    EXPECT_EQ(ended, 1);
    // The recording moveWindow does not touch the window, so the controller itself has brought it
    // to 430 at the end.
    EXPECT_EQ(window.pos(), QPoint(430, 600));
    EXPECT_EQ(controller->walkingOrigin(), std::nullopt);
    EXPECT_FALSE(controller->noteWindowMoved()) << "telling the window is not a move of the user's";
    EXPECT_EQ(controller->homeX(), 500);

    // Stopped, switched off: given back each time, where she stands.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        random.push(0);
        random.push(0.9);
        ASSERT_EQ(controller->walkNow(), std::nullopt);
        runFor(0.3);
        if (way == 0)
            controller->stop();
        else
            controller->setEnabled(false);
        // One endSteps came from the finished walk above, so the counts here are 2 and then 3.
        EXPECT_EQ(ended, 2 + way);
        EXPECT_EQ(window.pos(), moves.back());
    }

    // Moved by other hands during the walk (a drag): that place stands.
    random.push(0);
    random.push(0.9);
    ASSERT_EQ(controller->walkNow(), std::nullopt);
    runFor(0.2);
    // The window no longer stands where the walk left it, so ending the walk must not write the
    // last step's place over the new one.
    window.move(900, 100);
    conditions.pointerOnPet = true;
    runFor(0.1);
    EXPECT_FALSE(controller->isWalking());
    EXPECT_EQ(ended, 4);
    EXPECT_EQ(window.pos(), QPoint(900, 100));
    conditions.pointerOnPet = false;

    // Steps the toolkit hears of need no giving back.
    quiet = false;
    random.push(0);
    random.push(0.1);
    ASSERT_EQ(controller->walkNow(), std::nullopt);
    runFor(100);
    // Five walks began: one finished, two were ended by hand, one was dragged and one was heard.
    // The last adds nothing to ended.
    EXPECT_EQ(begun, 5);
    EXPECT_EQ(ended, 4);
}

}  // namespace
}  // namespace pellwick

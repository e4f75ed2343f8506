// Tests of the floating companion's root view: what she shows, her menu, and how she answers
// the stores.
#include "companion/floating_pet_view.h"

#include "core/app_settings.h"
#include "core/localization.h"
#include "companion/compact_pet_content.h"
#include "companion/floating_pet_presentation.h"
#include "companion/pet_behavior.h"
#include "companion/pet_chatter.h"
#include "companion_test_support.h"
#include "style/panel_style.h"
#include "companion/pet_character_interaction.h"
#include "growth/gift_store.h"
#include "growth/growth_store.h"
#include "platform/resource_bundle.h"
#include "support/fakes.h"
#include "support/growth_moments.h"
#include "support/test_application.h"
#include "support/visible_texts.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QCoreApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

const QTimeZone kSeoul("Asia/Seoul");

double seoul(const char* iso)
{
    return localTime(kSeoul, iso);
}

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication(ApplicationKind::widgets);
        L10n::setLanguage(AppLanguage::korean);
    }

    // A view of `character` at growth `level`, with the hint already seen unless asked.
    std::unique_ptr<FloatingPetView> make(int level, MuseCharacter character = MuseCharacter::blonde, bool hintSeen = true,
                                          std::optional<std::int64_t> xp = std::nullopt)
    {
        GrowthState state;
        state.xpByCharacter[MuseCharacters::rawValue(character)] = xp.value_or(xpAtLevel(level));
        defaults.setValue(GrowthStore::storageKey(), state.encode());
        if (hintSeen)
            defaults.setValue(FloatingPetView::hintKey, true);
        // Earlier views keep their stores alive until the test ends.
        growthStores.push_back(std::make_unique<GrowthStore>(defaults, clock));
        growth = growthStores.back().get();
        giftStores.push_back(std::make_unique<GiftStore>(
            defaults, clock, random, [](PetOutfit) { return true; }, [level] { return level; }, [] { return 0.0; }));
        gifts = giftStores.back().get();
        settings->setCharacterStyle(character);

        FloatingPetServices s;
        s.settings = settings.get();
        s.defaults = &defaults;
        s.growth = growth;
        s.chatter = &chatter;
        s.props = &props;
        s.gifts = gifts;
        s.behavior = &behavior;
        s.scheduler = &scheduler;
        s.clock = &clock;
        s.random = &random;
        s.makePicture = [] { return new QWidget; };
        s.play = [this](PetMotion m) {
            played.push_back(m);
            return playResult;
        };
        s.motionPlaying = [this] { return motionPlaying; };
        s.blondeOutfit = [] { return PetOutfit::classic; };
        s.poseHasArt = [this](PetPose, PetOutfit) { return showerArt; };
        s.idleChoices = [this](int, PetOutfit) { return idlePoses; };
        s.quit = [this] { ++quits; };
        auto view = std::make_unique<FloatingPetView>(
            s, presentation, [this](bool e) { toggles.push_back(e); }, [this] { ++hides; });
        return view;
    }

    QStringList menuItems(FloatingPetView& view)
    {
        std::unique_ptr<QMenu> menu(view.buildMenu());
        QStringList names;
        for (QAction* a : menu->actions())
            names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return names;
    }

    MemoryKeyValueStore defaults;
    std::unique_ptr<AppSettings> settings = memorySettings(defaults);
    FakeClock clock{seoul("2024-03-06T14:00:00"), kSeoul};
    FakeScheduler scheduler{&clock};
    ScriptedRandom random;
    std::vector<std::unique_ptr<GrowthStore>> growthStores;
    std::vector<std::unique_ptr<GiftStore>> giftStores;
    GrowthStore* growth = nullptr;
    GiftStore* gifts = nullptr;
    PetBehavior behavior{scheduler, random, clock};
    QTemporaryDir folder;
    FolderResourceBundle bundle{folder.path()};
    PetPropStore props{scheduler, bundle};
    PetChatter chatter{defaults, scheduler, clock, random};
    FloatingPetPresentation presentation;

    std::vector<PetMotion> played;
    bool playResult = true;
    bool motionPlaying = false;
    bool showerArt = true;
    std::vector<PetPose> idlePoses;
    std::vector<bool> toggles;
    int hides = 0;
    int quits = 0;
};

TEST_F(ViewTest, TheHintUntilTheFirstClick)
{
    auto view = make(1, MuseCharacter::blonde, false);
    chatter.say(QStringLiteral("chatter"));
    EXPECT_EQ(view->collapsedMessage(), QStringLiteral("나를 눌러봐요"));
    EXPECT_EQ(view->content()->message(), QStringLiteral("나를 눌러봐요"));

    // Opening from the menu keeps the hint.
    std::unique_ptr<QMenu> menu(view->buildMenu());
    menu->actions().front()->trigger();
    EXPECT_EQ(toggles, std::vector<bool>{true});
    EXPECT_EQ(view->collapsedMessage(), QStringLiteral("나를 눌러봐요"));
    presentation.setExpanded(false);

    view->click();
    EXPECT_EQ(toggles, (std::vector<bool>{true, true}));
    EXPECT_TRUE(presentation.isExpanded());
    EXPECT_EQ(defaults.boolean(FloatingPetView::hintKey), true);
    EXPECT_EQ(view->collapsedMessage(), QStringLiteral("chatter"));
    view->click();
    EXPECT_EQ(toggles.back(), false);
}

TEST_F(ViewTest, MenuByCompanionAndLevel)
{
    const QStringList always = {QStringLiteral("companionMenuToggle")};
    EXPECT_EQ(menuItems(*make(1, MuseCharacter::midnight)),
              (QStringList{"companionMenuToggle", "companionMenuHide", "-", "companionMenuQuit"}));
    EXPECT_EQ(menuItems(*make(3)),
              (QStringList{"companionMenuToggle", "companionMenuPat", "companionMenuHide", "-", "companionMenuQuit"}));
    EXPECT_EQ(menuItems(*make(4)), (QStringList{"companionMenuToggle", "companionMenuPat", "companionMenuWave",
                                                "companionMenuHide", "-", "companionMenuQuit"}));
    auto view = make(8);
    EXPECT_EQ(menuItems(*view), (QStringList{"companionMenuToggle", "companionMenuPat", "companionMenuWave",
                                             "companionMenuStretch", "companionMenuHide", "-", "companionMenuQuit"}));
    std::unique_ptr<QMenu> menu(view->buildMenu());
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("CPU 관리 열기"));
    menu->actions().at(4)->trigger();
    menu->actions().at(6)->trigger();
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(quits, 1);
    presentation.setExpanded(true);
    menu.reset(view->buildMenu());
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("관리 화면 접기"));

    // With nothing to bring her back (no tray icon) she is not offered to hide, and the offer
    // returns with the icon.
    bool trayIcon = false;
    view->setCanHide([&] { return trayIcon; });
    EXPECT_FALSE(menuItems(*view).contains("companionMenuHide"));
    trayIcon = true;
    EXPECT_TRUE(menuItems(*view).contains("companionMenuHide"));
}

TEST_F(ViewTest, NonLivingCompanionHasNoChatterPropOrGift)
{
    auto view = make(20, MuseCharacter::midnight);
    chatter.say(QStringLiteral("chatter"));
    props.show(PetProp::mug);
    EXPECT_NE(view->collapsedMessage(), QStringLiteral("chatter"));
    EXPECT_FALSE(view->currentProp().has_value());
    view->react(PetBehaviorEvent::startled);
    view->pat();  // from nowhere: the menu has no pat, but nothing breaks
    EXPECT_TRUE(played.empty());
}

TEST_F(ViewTest, MoodAnnouncements)
{
    auto view = make(1);
    view->start();
    const QString cool = ThermalMoods::compactMessage(ThermalMood::cool, MuseCharacter::blonde);
    // The first mood after showing: announced after 2 s, shown 5 s.
    scheduler.advance(1.9);
    EXPECT_FALSE(view->moodLine().has_value());
    scheduler.advance(0.1);
    EXPECT_EQ(view->moodLine(), cool);
    EXPECT_EQ(view->collapsedMessage(), cool);
    scheduler.advance(5);
    EXPECT_FALSE(view->moodLine().has_value());

    // Cool, warm and hot within 2 s: only hot, and only once 45 s have passed.
    scheduler.advance(60);
    view->moodDidChange(ThermalMood::warm);
    scheduler.advance(1);
    view->moodDidChange(ThermalMood::hot);
    scheduler.advance(1.5);
    EXPECT_FALSE(view->moodLine().has_value());
    scheduler.advance(0.5);
    EXPECT_EQ(view->moodLine(), ThermalMoods::compactMessage(ThermalMood::hot, MuseCharacter::blonde));

    // A change while a line shows empties the bubble at once; warm 30 s later is not
    // announced, overload is (after 2 s, for 8 s).
    scheduler.advance(1);
    view->moodDidChange(ThermalMood::warm);
    EXPECT_FALSE(view->moodLine().has_value());
    scheduler.advance(29);
    EXPECT_FALSE(view->moodLine().has_value());
    view->moodDidChange(ThermalMood::overload);
    scheduler.advance(2);
    EXPECT_EQ(view->moodLine(), ThermalMoods::compactMessage(ThermalMood::overload, MuseCharacter::blonde));
    scheduler.advance(7.9);
    EXPECT_TRUE(view->moodLine().has_value());
    scheduler.advance(0.1);
    EXPECT_FALSE(view->moodLine().has_value());

    // While chatter talks, a mood announcement is recorded but not visible.
    scheduler.advance(100);
    chatter.say(QStringLiteral("chatter"), 30);
    view->moodDidChange(ThermalMood::cool);
    scheduler.advance(2);
    EXPECT_EQ(view->moodLine(), cool);
    EXPECT_EQ(view->collapsedMessage(), QStringLiteral("chatter"));
}

TEST_F(ViewTest, BehaviourEvents)
{
    auto view = make(15);
    random.push(0.0);
    view->react(PetBehaviorEvent::startled);
    EXPECT_EQ(chatter.line(), QStringLiteral("어? 갑자기 바빠졌어요!"));

    random.push(0.5);
    view->react(PetBehaviorEvent::relieved);
    EXPECT_EQ(chatter.line(), QStringLiteral("살았다… 고마워요!"));
    EXPECT_EQ(played, std::vector<PetMotion>{PetMotion::wave});

    random.push(0.0);
    view->react(PetBehaviorEvent::hotSpell);
    EXPECT_EQ(behavior.pose(), PetPose::shower);
    EXPECT_EQ(chatter.line(), QStringLiteral("더워서 안 되겠어요… 찬물로 식힐게요!"));
    behavior.clearPose();

    // No shower art for her outfit: neither pose nor line.
    showerArt = false;
    chatter.clear();
    view->react(PetBehaviorEvent::hotSpell);
    EXPECT_FALSE(behavior.pose().has_value());
    EXPECT_FALSE(chatter.line().has_value());

    // While the CPU panel is open nothing reacts.
    presentation.setExpanded(true);
    view->react(PetBehaviorEvent::startled);
    EXPECT_FALSE(chatter.line().has_value());
    EXPECT_EQ(random.remaining(), 0u);
}

// The events her behaviour counts reach the view by themselves: a jump of the CPU read by
// her behaviour store startles her, with no call from outside.
TEST_F(ViewTest, HerBehaviourEventsMakeHerReact)
{
    auto view = make(15);
    random.push(0.0);  // the idle gap of each update, and her line
    random.push(0.0);
    random.push(0.0);
    behavior.update(0, 100, 300, 600, clock.now());
    behavior.update(400, 100, 300, 600, clock.now() + 3);
    ASSERT_EQ(behavior.lastEvent(), PetBehaviorEvent::startled);
    EXPECT_EQ(chatter.line(), QStringLiteral("어? 갑자기 바빠졌어요!"));
    EXPECT_EQ(random.remaining(), 0u);
}

TEST_F(ViewTest, BelowTheShowerAndWaveLevels)
{
    auto view = make(3);
    random.push(0.0);
    view->react(PetBehaviorEvent::relieved);
    EXPECT_TRUE(played.empty());  // the line only
    view->react(PetBehaviorEvent::hotSpell);
    EXPECT_FALSE(behavior.pose().has_value());
}

TEST_F(ViewTest, IdleReactions)
{
    struct Case {
        const char* name;
        int level;
        std::vector<PetPose> poses;
        std::vector<double> rolls;
        std::optional<PetPose> pose;
        std::optional<QString> line;
        std::vector<PetMotion> played;
    };
    const Case cases[] = {
        {"lie on heads for 90-180 s", 10, {PetPose::crouch, PetPose::lie}, {0.9, 0.1, 0.0, 0.0}, PetPose::lie,
         QStringLiteral("뭐 하고 있어요? 궁금해요."), {}},
        // One pose to pick from draws no roll for the pick.
        {"crouch on heads: no line", 10, {PetPose::crouch}, {0.4, 0.5}, PetPose::crouch, std::nullopt, {}},
        {"tails: stretch", 10, {PetPose::crouch}, {0.6, 0.0}, std::nullopt, std::nullopt, {PetMotion::stretch}},
        {"no poses: wave below its level does nothing", 3, {}, {0.3}, std::nullopt, std::nullopt, {}},
        {"no poses: a cheer", 3, {}, {0.6, 0.0}, std::nullopt, QStringLiteral("안 졸려요?"), {}},
        {"no poses: no cheer below 3", 2, {}, {0.9}, std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        played.clear();
        behavior.clearPose();
        chatter.clear();
        idlePoses = c.poses;
        auto view = make(c.level);
        for (double r : c.rolls)
            random.push(r);
        view->react(PetBehaviorEvent::idle);
        EXPECT_EQ(behavior.pose(), c.pose) << c.name;
        EXPECT_EQ(chatter.line(), c.line) << c.name;
        EXPECT_EQ(played, c.played) << c.name;
        EXPECT_EQ(random.remaining(), 0u) << c.name;
    }
    // The held idle pose ends after its drawn time (0.0 gives 90 s).
    idlePoses = {PetPose::crouch};
    behavior.clearPose();
    auto view = make(10);
    random.push(0.0);
    random.push(0.0);
    view->react(PetBehaviorEvent::idle);
    scheduler.advance(89.9);
    EXPECT_EQ(behavior.pose(), PetPose::crouch);
    scheduler.advance(0.2);
    EXPECT_FALSE(behavior.pose().has_value());
}

TEST_F(ViewTest, PatsCountFromZeroAndRequestsRefusedWhileWarmAreExplained)
{
    auto view = make(1);
    view->pat();
    EXPECT_EQ(chatter.line(), QStringLiteral("헤헤, 간지러워."));
    view->pat();
    EXPECT_EQ(chatter.line(), QStringLiteral("고마워!"));
    EXPECT_EQ(view->patCount(), 2);
    EXPECT_TRUE(growth->state().completedMissions.count(GrowthMission::pat));

    chatter.clear();
    playResult = false;
    view->request(PetMotion::wave);  // cool: refused for another reason, nothing said
    EXPECT_FALSE(chatter.line().has_value());
    for (int i = 0; i < 100; ++i)
        random.push(0.5);  // idle gaps and any startled line
    behavior.update(1000, 100, 300, 600, clock.now());
    for (int i = 0; i < 20 && behavior.mood() == ThermalMood::cool; ++i) {
        clock.advance(3);
        behavior.update(1000, 100, 300, 600, clock.now());
    }
    ASSERT_NE(behavior.mood(), ThermalMood::cool);
    chatter.clear();
    motionPlaying = true;
    view->request(PetMotion::wave);
    EXPECT_FALSE(chatter.line().has_value());
    motionPlaying = false;
    view->request(PetMotion::wave);
    EXPECT_EQ(chatter.line(), QStringLiteral("지금은 더워서… 식으면 할게."));
}

TEST_F(ViewTest, DailyGreetingWithTheMorningMug)
{
    clock.set(seoul("2024-03-06T08:00:00"));
    auto view = make(6);
    view->start();
    EXPECT_EQ(chatter.line(), QStringLiteral("좋은 아침! 같이 힘내자."));
    EXPECT_EQ(played, std::vector<PetMotion>{PetMotion::wave});
    EXPECT_EQ(props.moment(), PetProp::mug);
    // A second showing the same day: nothing.
    played.clear();
    props.clear();
    auto again = make(6);
    again->start();
    EXPECT_TRUE(played.empty());
    EXPECT_FALSE(props.moment().has_value());

    // At 11 the greeting comes without the mug.
    clock.set(seoul("2024-03-07T11:00:00"));
    auto late = make(6);
    late->greetIfNeeded();
    EXPECT_EQ(chatter.line(), QStringLiteral("오후도 내가 지켜볼게."));
    EXPECT_FALSE(props.moment().has_value());
}

TEST_F(ViewTest, MissionsWeeklyGoalsAndGiftHints)
{
    auto view = make(11);
    view->missionsChanged({GrowthMission::coolDown, GrowthMission::companionTime});
    EXPECT_EQ(chatter.line(), QStringLiteral("휴, 시원해! 고마워."));
    EXPECT_EQ(props.moment(), PetProp::iceCream);
    EXPECT_EQ(played, std::vector<PetMotion>{PetMotion::stretch});
    // The same set again: nothing new.
    chatter.clear();
    played.clear();
    view->missionsChanged({GrowthMission::coolDown, GrowthMission::companionTime});
    EXPECT_FALSE(chatter.line().has_value());
    EXPECT_TRUE(played.empty());

    auto six = make(6);
    props.clear();
    six->missionsChanged({GrowthMission::coolDown, GrowthMission::companionTime});
    EXPECT_EQ(chatter.line(), QStringLiteral("휴, 시원해! 고마워."));
    EXPECT_FALSE(props.moment().has_value());
    EXPECT_TRUE(played.empty());

    view->weeklyFinishedChanged(WeeklyMission::pats);
    EXPECT_EQ(chatter.line(), QStringLiteral("이번 주 쓰다듬기 다 모았다!"));
    EXPECT_EQ(played.back(), PetMotion::wave);

    // A gift hint for another companion is cleared without a word.
    chatter.clear();
    auto other = make(11, MuseCharacter::rose);
    other->giftHintChanged(QStringLiteral("hint"));
    EXPECT_FALSE(chatter.line().has_value());
    other->giftAnnounced();
    EXPECT_FALSE(chatter.line().has_value());
    view->giftHintChanged(QStringLiteral("hint"));
    EXPECT_FALSE(chatter.line().has_value());  // rose is still the selected one
    settings->setCharacterStyle(MuseCharacter::blonde);
    view->giftHintChanged(QStringLiteral("hint"));
    EXPECT_EQ(chatter.line(), QStringLiteral("hint"));
    view->openGift();  // nothing waiting
    EXPECT_EQ(chatter.line(), QStringLiteral("hint"));
}

TEST_F(ViewTest, WorryAndFocus)
{
    auto view = make(25);
    view->overloadChanged(true);
    EXPECT_EQ(chatter.line(), QStringLiteral("많이 뜨거워… 괜찮아?"));
    chatter.clear();
    view->overloadChanged(false);
    view->overloadChanged(true);  // within the cool-down
    EXPECT_FALSE(chatter.line().has_value());
    view->focusChanged(true);  // today's time together is below two hours
    EXPECT_FALSE(chatter.line().has_value());
}

TEST_F(ViewTest, LevelUpLineStaysEightSeconds)
{
    // Five points short of level 2: the pat mission's experience levels her up.
    auto view = make(1, MuseCharacter::blonde, true, xpAtLevel(2) - 5);
    view->start();
    view->pat();
    ASSERT_TRUE(growth->levelUp().has_value());
    EXPECT_EQ(view->collapsedMessage(), growth->levelUp()->message());
    EXPECT_EQ(view->content()->message(), growth->levelUp()->message());
    scheduler.advance(7.9);
    EXPECT_TRUE(growth->levelUp().has_value());
    scheduler.advance(0.2);
    EXPECT_FALSE(growth->levelUp().has_value());
    EXPECT_EQ(view->collapsedMessage(), chatter.line().has_value() ? chatter.line() : view->moodLine());
}

// Her right-click menu open, her tool tips and what a screen reader hears: a switch of the
// interface language reaches them at once, and the menu takes the house look.
TEST_F(ViewTest, HerMenuAndHerAccessibleTextsFollowALanguageSwitchWhileOpen)
{
    auto view = make(8);
    view->resize(180, 236);
    view->show();
    QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(90, 120), QPoint(300, 300));
    QCoreApplication::sendEvent(view.get(), &press);
    QMenu* menu = view->openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    const QStringList names = menuItems(*view);

    auto leftovers = [&] {
        std::vector<ShownText> found = hangulTexts(view.get(), {}, true);
        for (const QAction* action : menu->actions())
            if (containsHangul(action->text()))
                found.push_back({action->text(), QStringLiteral("menu ") + action->objectName()});
        return found;
    };
    ASSERT_FALSE(leftovers().empty()) << "Korean to begin with";
    settings->setLanguage(AppLanguage::english);
    EXPECT_TRUE(leftovers().empty()) << describe(leftovers()).toStdString();
    EXPECT_TRUE(menu->isVisible());
    QStringList after;
    for (QAction* a : menu->actions())
        after << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(after, names) << "the same entries, in the same order";
    auto* surface = view->content()->surface();
    EXPECT_FALSE(surface->accessibleName().isEmpty());
    EXPECT_FALSE(surface->accessibleDescription().isEmpty());
    EXPECT_FALSE(surface->toolTip().isEmpty());
    EXPECT_FALSE(view->content()->giftButton()->toolTip().isEmpty());

    // The entries still act.
    menu->actions().front()->trigger();
    EXPECT_EQ(toggles, std::vector<bool>{true});

    settings->setLanguage(AppLanguage::korean);
    EXPECT_EQ(surface->accessibleName(), QStringLiteral("CPU 관리 열기"));
    EXPECT_EQ(view->content()->giftButton()->toolTip(), QStringLiteral("선물 열기"));
    menu->close();
}

// Her menu holds the pointer while open, so her window hears no leave: once it closes, the
// badge and the handle stay only while the pointer still rests on her.
TEST_F(ViewTest, TheHoverEndsWithHerMenuWhenThePointerIsElsewhere)
{
    auto view = make(8);
    view->resize(180, 236);
    view->show();
    CompactPetContent* content = view->content();
    const QPoint onHer = content->inputRegion().isEmpty() ? content->rect().center()
                                                          : content->inputRegion().boundingRect().center();
    for (const bool pointerOnHer : {true, false}) {
        SCOPED_TRACE(pointerOnHer ? "pointer on her" : "pointer elsewhere");
        content->setHoveringForTesting(true);
        QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(90, 120), view->mapToGlobal(QPoint(90, 120)));
        QCoreApplication::sendEvent(view.get(), &press);
        QMenu* menu = view->openMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
        QCursor::setPos(pointerOnHer ? content->mapToGlobal(onHer) : content->mapToGlobal(QPoint(-400, -400)));
        menu->close();
        EXPECT_EQ(content->hovering(), pointerOnHer);
        EXPECT_EQ(content->badgeShown(), pointerOnHer);
    }
}

TEST_F(ViewTest, HerMenuHasTheLookOfEveryOtherMenu)
{
    auto view = make(8);
    std::unique_ptr<QMenu> hers(view->buildMenu());
    std::unique_ptr<QMenu> house(PanelStyle::menu());
    house->addAction(QStringLiteral("x"));
    hers->ensurePolished();
    house->ensurePolished();
    EXPECT_EQ(hers->styleSheet(), house->styleSheet());
    EXPECT_EQ(hers->font(), house->font());
    // Drawn on the house's paper, not the toolkit's grey.
    const QImage picture = hers->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, picture.height() - 3)).name(), VelmTheme::paper().name());
}

}  // namespace

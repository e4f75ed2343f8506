// The floating companion's root view: what she shows, what a click and her menu do, and how
// she answers the stores; placed in her window by the coordinator.
#include "companion/floating_pet_view.h"

#include "art/character_artwork_store.h"
#include "art/character_views.h"
#include "art/pet_outfit_store.h"
#include "art/pet_pose_art.h"
#include "core/app_settings.h"
#include "core/localization.h"
#include "companion/compact_pet_content.h"
#include "companion/floating_pet_presentation.h"
#include "companion/pet_behavior.h"
#include "companion/pet_chatter.h"
#include "companion/pet_walk_controller.h"
#include "style/panel_style.h"
#include "growth/dressup_store.h"
#include "growth/gift_store.h"
#include "growth/growth_store.h"
#include "growth/vessa_gift_talk.h"
#include "growth/vessa_rewards.h"
#include "platform/clock.h"
#include "platform/key_value_store.h"
#include "platform/random.h"
#include "platform/resource_bundle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace pellwick {

namespace PetBubbleRules {

double visibleSeconds(ThermalMood mood)
{
    return mood == ThermalMood::overload ? 8 : 5;
}

bool shouldAnnounce(ThermalMood mood, double lastSpoken, double now)
{
    return mood == ThermalMood::overload || now - lastSpoken >= minimumGap;
}

}  // namespace PetBubbleRules

const QString FloatingPetView::hintKey = QStringLiteral("hasSeenFloatingPetHint");

FloatingPetServices FloatingPetServices::shared()
{
    FloatingPetServices s;
    s.settings = &AppSettings::shared();
    s.defaults = &standardDefaults();
    s.growth = &GrowthStore::shared();
    s.chatter = &PetChatter::shared();
    s.props = &PetPropStore::shared();
    s.gifts = &GiftStore::shared();
    s.behavior = &PetBehavior::shared();
    s.scheduler = &TimerScheduler::shared();
    s.clock = &SystemClock::shared();
    s.random = &SystemRandom::shared();
    s.makePicture = [] {
        PetPoseSources sources;
        sources.walkFrame = [] { return PetWalkController::shared().frame(); };
        sources.facingLeft = [] { return PetWalkController::shared().facingLeft(); };
        sources.pose = [] { return PetBehavior::shared().pose(); };
        sources.mood = [] { return PetBehavior::shared().mood(); };
        sources.outfit = [] { return PetOutfitStore::shared().outfit(MuseCharacter::blonde); };
        sources.look = [] { return DressupStore::shared().look(); };
        auto* view = new PetPoseView(std::move(sources), PetMotionPlayer::shared(), PetPoseArt::shared(),
                                     CharacterArtworkStore::shared(), standardDefaults(), 0);
        view->moodView()->watch(AppSettings::shared());
        QObject::connect(&PetWalkController::shared(), &PetWalkController::frameChanged, view,
                         &PetPoseView::refreshWalkFrame);
        QObject::connect(&PetWalkController::shared(), &PetWalkController::facingLeftChanged, view,
                         &PetPoseView::refresh);
        QObject::connect(&PetBehavior::shared(), &PetBehavior::moodChanged, view, &PetPoseView::refresh);
        QObject::connect(&PetBehavior::shared(), &PetBehavior::poseChanged, view, &PetPoseView::refresh);
        QObject::connect(&PetOutfitStore::shared(), &PetOutfitStore::selectionsChanged, view, &PetPoseView::refresh);
        QObject::connect(&DressupStore::shared(), &DressupStore::stateChanged, view, &PetPoseView::refresh);
        QObject::connect(&AppSettings::shared(), &AppSettings::characterStyleChanged, view, &PetPoseView::refresh);
        return view;
    };
    s.play = [](PetMotion motion) { return PetMotionPlayer::shared().play(motion); };
    s.motionPlaying = [] { return PetMotionPlayer::shared().current().has_value(); };
    s.blondeOutfit = [] { return PetOutfitStore::shared().outfit(MuseCharacter::blonde); };
    s.poseHasArt = [](PetPose pose, PetOutfit outfit) { return PetPoses::hasArt(pose, outfit); };
    s.idleChoices = [](int level, PetOutfit outfit) { return PetPoses::idleChoices(level, outfit); };
    s.quit = [] { QCoreApplication::quit(); };
    return s;
}

FloatingPetView::FloatingPetView(FloatingPetServices services, FloatingPetPresentation& presentation,
                                 std::function<void(bool)> toggleExpanded, std::function<void()> hidePet, QWidget* parent)
    : QWidget(parent)
    , s_(std::move(services))
    , presentation_(presentation)
    , toggleExpanded_(std::move(toggleExpanded))
    , hidePet_(std::move(hidePet))
{
    setObjectName(QStringLiteral("companionView"));
    setAttribute(Qt::WA_TranslucentBackground);
    content_ = new CompactPetContent(s_.makePicture ? s_.makePicture() : nullptr, *s_.props, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    content_->setScale(s_.settings->characterScale());
    content_->setAlwaysShowCPU(s_.settings->petAlwaysShowCPU());
    content_->setOpenDashboard([this] { click(); });
    content_->setOpenGift([this] { openGift(); });

    AppSettings& settings = *s_.settings;
    connect(&settings, &AppSettings::characterScaleChanged, this, [this](double scale) { content_->setScale(scale); });
    connect(&settings, &AppSettings::petAlwaysShowCPUChanged, content_, &CompactPetContent::setAlwaysShowCPU);
    connect(&settings, &AppSettings::characterStyleChanged, this, &FloatingPetView::refreshContent);
    connect(&settings, &AppSettings::languageChanged, this, &FloatingPetView::retranslate);
    connect(s_.chatter, &PetChatter::lineChanged, this, &FloatingPetView::refreshMessage);
    connect(s_.props, &PetPropStore::momentChanged, this, &FloatingPetView::refreshContent);
    connect(s_.gifts, &GiftStore::stateChanged, this, &FloatingPetView::refreshContent);

    // Change triggers: they fire with each new value, never for the value at creation.
    lastHint_ = s_.gifts->hint();
    lastDay_ = s_.growth->state().day;
    lastMissions_ = s_.growth->state().completedMissions;
    lastWeekly_ = s_.growth->weeklyFinished();
    lastOverload_ = s_.behavior->mood() == ThermalMood::overload;
    lastFocus_ = s_.growth->state().companionSeconds >= PetChatter::focusSeconds;
    connect(s_.behavior, &PetBehavior::eventCountChanged, this, [this] { react(s_.behavior->lastEvent()); });
    connect(s_.gifts, &GiftStore::announcementChanged, this, [this] { giftAnnounced(); });
    connect(s_.gifts, &GiftStore::hintChanged, this, [this] {
        const std::optional<QString> hint = s_.gifts->hint();
        if (hint == lastHint_)
            return;
        lastHint_ = hint;
        giftHintChanged(hint);
    });
    connect(s_.growth, &GrowthStore::levelUpChanged, this, [this] {
        restartLevelUpTask();
        refreshMessage();
    });
    connect(s_.growth, &GrowthStore::stateChanged, this, &FloatingPetView::onGrowthStateChanged);
    connect(s_.growth, &GrowthStore::weeklyFinishedChanged, this, [this] {
        const std::optional<WeeklyMission> weekly = s_.growth->weeklyFinished();
        if (weekly == lastWeekly_)
            return;
        lastWeekly_ = weekly;
        weeklyFinishedChanged(weekly);
    });
    connect(s_.behavior, &PetBehavior::moodChanged, this, &FloatingPetView::moodDidChange);
    refreshContent();
}

FloatingPetView::~FloatingPetView()
{
    if (moodTask_)
        s_.scheduler->cancel(*moodTask_);
    if (levelUpTask_)
        s_.scheduler->cancel(*levelUpTask_);
}

MuseCharacter FloatingPetView::displayedCharacter() const
{
    return s_.settings->characterStyle();
}

bool FloatingPetView::living() const
{
    return CompanionRoster::isLiving(displayedCharacter());
}

int FloatingPetView::level() const
{
    return s_.growth->progress(displayedCharacter()).level;
}

bool FloatingPetView::hasSeenHint() const
{
    return s_.defaults->boolean(hintKey).value_or(false);
}

double FloatingPetView::now() const
{
    return s_.clock->now();
}

int FloatingPetView::hourNow() const
{
    return dateTimeFromSeconds(now(), s_.clock->timeZone()).time().hour();
}

PetOutfit FloatingPetView::blondeOutfit() const
{
    return s_.blondeOutfit ? s_.blondeOutfit() : PetOutfit::classic;
}

std::optional<QString> FloatingPetView::collapsedMessage() const
{
    if (!hasSeenHint())
        return L("나를 눌러봐요");
    if (const std::optional<GrowthLevelUp>& up = s_.growth->levelUp(); up && up->character == displayedCharacter())
        return up->message();
    if (living() && s_.chatter->line())
        return s_.chatter->line();
    return moodLine_;
}

std::optional<PetProp> FloatingPetView::currentProp() const
{
    if (!living())
        return std::nullopt;
    if (const std::optional<PetProp> moment = s_.props->moment())
        return moment;
    return PetProps::ambient(s_.behavior->mood(), level());
}

void FloatingPetView::setCpu(double cpu)
{
    content_->setCpu(cpu);
    if (auto* picture = qobject_cast<PetPoseView*>(content_->picture()))
        picture->setCpu(cpu);
}

void FloatingPetView::refreshMessage()
{
    content_->setMessage(collapsedMessage());
}

void FloatingPetView::refreshContent()
{
    refreshMessage();
    content_->setProp(currentProp());
    content_->setGift(s_.gifts->hasPending() && displayedCharacter() == MuseCharacter::blonde);
}

void FloatingPetView::click()
{
    s_.defaults->setValue(hintKey, true);
    const bool expand = !presentation_.isExpanded();
    presentation_.setExpanded(expand);
    refreshMessage();
    if (toggleExpanded_)
        toggleExpanded_(expand);
}

void FloatingPetView::toggleFromMenu()
{
    const bool expand = !presentation_.isExpanded();
    presentation_.setExpanded(expand);
    if (toggleExpanded_)
        toggleExpanded_(expand);
}

QMenu* FloatingPetView::buildMenu(QWidget* parent)
{
    QMenu* menu = PanelStyle::menu(parent);
    menu->setObjectName(QStringLiteral("companionMenu"));
    fillMenu(menu);
    return menu;
}

void FloatingPetView::fillMenu(QMenu* menu)
{
    menu->clear();
    QAction* toggle = menu->addAction(presentation_.isExpanded() ? L("관리 화면 접기") : L("CPU 관리 열기"));
    toggle->setObjectName(QStringLiteral("companionMenuToggle"));
    connect(toggle, &QAction::triggered, this, &FloatingPetView::toggleFromMenu);
    if (living()) {
        QAction* patAction = menu->addAction(L("쓰다듬기"));
        patAction->setObjectName(QStringLiteral("companionMenuPat"));
        connect(patAction, &QAction::triggered, this, &FloatingPetView::pat);
        if (level() >= VessaRewards::waveMotion) {
            QAction* wave = menu->addAction(L("손 흔들어 줘"));
            wave->setObjectName(QStringLiteral("companionMenuWave"));
            connect(wave, &QAction::triggered, this, [this] { request(PetMotion::wave); });
        }
        if (level() >= VessaRewards::stretchMotion) {
            QAction* stretch = menu->addAction(L("기지개 켜 볼래?"));
            stretch->setObjectName(QStringLiteral("companionMenuStretch"));
            connect(stretch, &QAction::triggered, this, [this] { request(PetMotion::stretch); });
        }
    }
    // Hidden, she comes back only through the tray icon: without one she is not offered.
    if (!canHide_ || canHide_()) {
        QAction* hide = menu->addAction(L("캐릭터 숨기기"));
        hide->setObjectName(QStringLiteral("companionMenuHide"));
        connect(hide, &QAction::triggered, this, [this] {
            if (hidePet_)
                hidePet_();
        });
    }
    menu->addSeparator();
    QAction* quit = menu->addAction(L("Pellwick 종료"));
    quit->setObjectName(QStringLiteral("companionMenuQuit"));
    connect(quit, &QAction::triggered, this, [this] {
        if (s_.quit)
            s_.quit();
    });
}

QMenu* FloatingPetView::openMenu() const
{
    return menu_.data();
}

void FloatingPetView::retranslate()
{
    content_->retranslate();
    refreshContent();
    if (menu_ && menu_->isVisible()) {
        fillMenu(menu_);
        menu_->adjustSize();
    }
}

void FloatingPetView::contextMenuEvent(QContextMenuEvent* event)
{
    if (menu_)
        menu_->close();
    QMenu* menu = buildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::aboutToHide, content_, &CompactPetContent::recheckHover);
    menu_ = menu;
    menu->popup(event->globalPos());
    event->accept();
}

void FloatingPetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    start();
}

void FloatingPetView::start()
{
    if (started_)
        return;
    started_ = true;
    restartLevelUpTask();
    restartMoodTask(s_.behavior->mood());
    seenMissions_ = s_.growth->state().completedMissions;
    greetIfNeeded();
}

// --- keyed tasks -------------------------------------------------------------------------

void FloatingPetView::setMoodLine(std::optional<QString> line)
{
    moodLine_ = std::move(line);
    refreshMessage();
}

void FloatingPetView::restartMoodTask(ThermalMood mood)
{
    if (moodKey_ == mood && moodTask_)
        return;
    moodKey_ = mood;
    if (moodTask_) {
        s_.scheduler->cancel(*moodTask_);
        moodTask_.reset();
        // A line on show is cleared as its cut-short wait ends.
        if (moodTaskShowing_)
            setMoodLine(std::nullopt);
    }
    moodTaskShowing_ = false;
    QPointer<FloatingPetView> self(this);
    moodTask_ = s_.scheduler->schedule(PetBubbleRules::settleSeconds, [self, mood] {
        if (!self)
            return;
        self->moodTask_.reset();
        const double t = self->now();
        if (!PetBubbleRules::shouldAnnounce(mood, self->lastMoodLine_, t))
            return;
        self->lastMoodLine_ = t;
        self->setMoodLine(ThermalMoods::compactMessage(mood, self->displayedCharacter()));
        self->moodTaskShowing_ = true;
        self->moodTask_ = self->s_.scheduler->schedule(PetBubbleRules::visibleSeconds(mood), [self] {
            if (!self)
                return;
            self->moodTask_.reset();
            self->moodTaskShowing_ = false;
            self->setMoodLine(std::nullopt);
        });
    });
}

void FloatingPetView::restartLevelUpTask()
{
    const std::optional<GrowthLevelUp>& up = s_.growth->levelUp();
    const std::optional<int> key = up ? std::optional<int>(up->level) : std::nullopt;
    if (levelUpKeySet_ && key == levelUpKey_)
        return;
    levelUpKeySet_ = true;
    levelUpKey_ = key;
    if (levelUpTask_) {
        s_.scheduler->cancel(*levelUpTask_);
        levelUpTask_.reset();
    }
    if (!key)
        return;
    QPointer<FloatingPetView> self(this);
    levelUpTask_ = s_.scheduler->schedule(levelUpSeconds, [self] {
        if (!self)
            return;
        self->levelUpTask_.reset();
        self->s_.growth->clearLevelUp();
    });
}

void FloatingPetView::moodDidChange(ThermalMood mood)
{
    if (started_)
        restartMoodTask(mood);
    content_->setProp(currentProp());
    const bool overload = mood == ThermalMood::overload;
    if (overload != lastOverload_) {
        lastOverload_ = overload;
        overloadChanged(overload);
    }
}

void FloatingPetView::onGrowthStateChanged()
{
    const auto& state = s_.growth->state();
    content_->setProp(currentProp());
    if (state.day != lastDay_) {
        lastDay_ = state.day;
        greetIfNeeded();
    }
    if (state.completedMissions != lastMissions_) {
        lastMissions_ = state.completedMissions;
        missionsChanged(state.completedMissions);
    }
    const bool focus = state.companionSeconds >= PetChatter::focusSeconds;
    if (focus != lastFocus_) {
        lastFocus_ = focus;
        focusChanged(focus);
    }
}

// --- reactions ---------------------------------------------------------------------------

void FloatingPetView::say(const QString& line, std::optional<double> seconds)
{
    if (seconds)
        s_.chatter->say(line, *seconds);
    else
        s_.chatter->say(line);
}

bool FloatingPetView::play(PetMotion motion)
{
    return s_.play && s_.play(motion);
}

void FloatingPetView::react(std::optional<PetBehaviorEvent> event)
{
    if (!event || !living() || presentation_.isExpanded())
        return;
    const int L = level();
    Random& random = *s_.random;
    switch (*event) {
    case PetBehaviorEvent::startled:
        say(VessaTalk::startled(random), 4);
        return;
    case PetBehaviorEvent::relieved:
        say(VessaTalk::relieved(random), 5);
        if (L >= VessaRewards::waveMotion)
            play(PetMotion::wave);
        return;
    case PetBehaviorEvent::hotSpell: {
        const PetOutfit outfit = blondeOutfit();
        if (displayedCharacter() != MuseCharacter::blonde || L < PetPoses::level(PetPose::shower)
            || !(s_.poseHasArt && s_.poseHasArt(PetPose::shower, outfit)))
            return;
        s_.behavior->hold(PetPose::shower);
        say(VessaTalk::shower(random), 5);
        return;
    }
    case PetBehaviorEvent::idle:
        break;
    }

    const PetOutfit outfit = blondeOutfit();
    std::vector<PetPose> choices;
    if (displayedCharacter() == MuseCharacter::blonde && s_.idleChoices)
        choices = s_.idleChoices(L, outfit);
    if (!choices.empty()) {
        const PetPose pose = choices.at(static_cast<size_t>(random.uniformInt(0, static_cast<int>(choices.size()) - 1)));
        if (clampedRoll(random.roll()) < 0.5) {
            const double seconds = 90 + clampedRoll(random.roll()) * 90;
            s_.behavior->hold(pose, seconds);
            if (pose == PetPose::lie)
                say(VessaTalk::curious(random), 5);
            else if (pose == PetPose::cat)
                say(VessaTalk::catStretch(random), 5);
            return;
        }
    }
    switch (random.uniformInt(0, 3)) {
    case 0:
        if (L >= VessaRewards::stretchMotion)
            play(PetMotion::stretch);
        break;
    case 1:
        if (L >= VessaRewards::waveMotion)
            play(PetMotion::wave);
        break;
    case 2:
        if (const std::optional<QString> line = VessaTalk::cheer(L, random))
            say(*line, 6);
        break;
    default: {
        std::optional<QString> line = VessaTalk::rareLine(outfit, random);
        if (!line)
            line = VessaTalk::cheer(L, random);
        if (line)
            say(*line, 6);
        break;
    }
    }
}

void FloatingPetView::pat()
{
    s_.growth->recordPat(displayedCharacter(), now());
    say(VessaTalk::pat(level(), patCount_, hourNow()), 4);
    ++patCount_;
}

void FloatingPetView::request(PetMotion motion)
{
    if (play(motion))
        return;
    if (s_.motionPlaying && s_.motionPlaying())
        return;
    if (s_.behavior->mood() == ThermalMood::cool)
        return;
    say(VessaTalk::tooHotToMove(), 4);
}

void FloatingPetView::greetIfNeeded()
{
    if (!living())
        return;
    const int L = level();
    if (!s_.chatter->greetIfNeeded(L, now()))
        return;
    if (L >= VessaRewards::waveMotion)
        play(PetMotion::wave);
    const int hour = hourNow();
    if (L >= PetProps::level(PetProp::mug) && hour >= 5 && hour <= 10)
        s_.props->show(PetProp::mug);
}

void FloatingPetView::openGift()
{
    const std::optional<OpenedGift> opened = s_.gifts->open();
    if (!opened)
        return;
    say(VessaGiftTalk::reveal(opened->item, opened->tier, opened->anniversary), 9);
    play(PetMotion::stretch);
}

void FloatingPetView::giftAnnounced()
{
    if (displayedCharacter() != MuseCharacter::blonde)
        return;
    say(VessaGiftTalk::announce(), 8);
    play(PetMotion::wave);
}

void FloatingPetView::giftHintChanged(const std::optional<QString>& hint)
{
    if (!hint)
        return;
    const QString line = *hint;
    s_.gifts->clearHint();
    if (displayedCharacter() == MuseCharacter::blonde)
        say(line, 7);
}

void FloatingPetView::missionsChanged(const std::set<GrowthMission>& completed)
{
    std::set<GrowthMission> fresh;
    std::set_difference(completed.begin(), completed.end(), seenMissions_.begin(), seenMissions_.end(),
                        std::inserter(fresh, fresh.begin()));
    seenMissions_ = completed;
    if (!living())
        return;
    const int L = level();
    const auto& state = s_.growth->state();
    if (fresh.count(GrowthMission::coolDown) && L >= VessaRewards::coolDownThanks) {
        say(VessaTalk::coolDownThanks());
        if (L >= PetProps::level(PetProp::iceCream))
            s_.props->show(PetProp::iceCream);
    } else if (fresh.count(GrowthMission::companionTime) && state.streakDays >= 2 && L >= VessaRewards::streakTalk) {
        say(VessaTalk::streak(state.streakDays, L));
    }
    if (fresh.count(GrowthMission::companionTime) && L >= VessaRewards::stretchMotion)
        play(PetMotion::stretch);
}

void FloatingPetView::weeklyFinishedChanged(std::optional<WeeklyMission> mission)
{
    if (!mission)
        return;
    s_.growth->clearWeeklyFinished();
    if (!living())
        return;
    say(VessaTalk::weeklyDone(*mission), 8);
    play(PetMotion::wave);
}

void FloatingPetView::overloadChanged(bool overload)
{
    if (overload && living())
        s_.chatter->worryIfNeeded(level(), now());
}

void FloatingPetView::focusChanged(bool focused)
{
    if (!focused || !living())
        return;
    const int L = level();
    const bool cheered = s_.chatter->cheerFocusIfNeeded(L, s_.growth->state().companionSeconds, now());
    if (cheered && L >= VessaRewards::stretchMotion)
        play(PetMotion::stretch);
}

}  // namespace pellwick

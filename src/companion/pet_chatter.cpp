// What the first companion says: her bubble line's store, the remarks rationed by time and her
// book of lines; for her floating view.
#include "companion/pet_chatter.h"

#include "core/localization.h"
#include "growth/growth_store.h"
#include "growth/vessa_rewards.h"
#include "platform/clock.h"
#include "platform/key_value_store.h"
#include "platform/random.h"

#include <QDate>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace pellwick {

namespace {

QString pick(Random& random, const QStringList& lines)
{
    return lines.at(random.uniformInt(0, static_cast<int>(lines.size()) - 1));
}

QDateTime localTime(const Clock& clock, double now)
{
    return dateTimeFromSeconds(now, clock.timeZone());
}

std::optional<QDate> parseDay(const QString& key)
{
    const QDate date = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

}  // namespace

namespace VessaTalk {

QString startled(Random& random)
{
    return pick(random, {L("어? 갑자기 바빠졌어요!"), L("앗, 뭔가 시작됐네요?"), L("우와, 열심히 돌아가요!")});
}

QString relieved(Random& random)
{
    return pick(random, {L("휴, 이제 좀 시원해요."), L("살았다… 고마워요!"), L("다시 여유로워졌어요.")});
}

QString shower(Random& random)
{
    return pick(random, {L("더워서 안 되겠어요… 찬물로 식힐게요!"), L("시원하다~ 살 것 같아요.")});
}

QString catStretch(Random& random)
{
    return pick(random, {L("냐옹~ 고양이처럼 쭉 늘려 봤어요."), L("어때요? 저 좀 유연하죠?")});
}

QString curious(Random& random)
{
    return pick(random, {L("뭐 하고 있어요? 궁금해요."), L("저도 구경할래요!")});
}

QString coolDownThanks() { return L("휴, 시원해! 고마워."); }
QString tooHotToMove() { return L("지금은 더워서… 식으면 할게."); }
QString worry() { return L("많이 뜨거워… 괜찮아?"); }
QString focusCheer() { return L("두 시간째야. 잠깐 쉬자."); }

QString greeting(int hour)
{
    if (hour >= 5 && hour <= 10)
        return L("좋은 아침! 같이 힘내자.");
    if (hour >= 11 && hour <= 16)
        return L("오후도 내가 지켜볼게.");
    if (hour >= 17 && hour <= 21)
        return L("오늘도 수고 많았어.");
    return L("늦었네. 무리하지 마.");
}

std::optional<QString> weekdayGreeting(int weekday, int hour)
{
    if ((weekday == 1 || weekday == 7) && hour >= 5 && hour <= 21)
        return L("주말인데 같이 있네. 좋다.");
    if (weekday == 2 && hour >= 5 && hour <= 11)
        return L("월요일이야. 천천히 시작하자.");
    if (weekday == 6 && hour >= 17 && hour <= 23)
        return L("금요일 저녁! 이번 주 고생했어.");
    return std::nullopt;
}

QString anniversary(int days)
{
    if (days >= 365)
        return L("만난 지 벌써 1년이야!");
    return L("우리 만난 지 ", days, "일째야!");
}

QString newMonth(int month)
{
    QString name;
    if (L10n::language() == AppLanguage::english && month >= 1 && month <= 12)
        name = QLocale(QLocale::English, QLocale::UnitedStates).standaloneMonthName(month, QLocale::LongFormat);
    else
        name = L(month, "월");
    return L(name, "이야. 이번 달도 잘 부탁해.");
}

QString streak(qint64 days, int level)
{
    if (level >= VessaRewards::weekStreak && days >= 7 && days % 7 == 0)
        return L(days / 7, "주 내내 와줬네. 고마워!");
    return L("벌써 ", days, "일째야!");
}

QString weeklyDone(WeeklyMission mission)
{
    switch (mission) {
    case WeeklyMission::daysTogether:
        return L("이번 주 5일 함께했어! 최고야.");
    case WeeklyMission::coolDowns:
        return L("이번 주도 시원하게 지켜줬네.");
    case WeeklyMission::pats:
        break;
    }
    return L("이번 주 쓰다듬기 다 모았다!");
}

QString pat(int level, int count, int hour)
{
    if (level >= VessaRewards::lateNight && hour >= 0 && hour <= 4)
        return count % 2 == 0 ? L("이 시간까지? 조금만 하고 자자.") : L("졸려도 옆에 있을게.");
    QStringList lines = {L("헤헤, 간지러워."), L("고마워!")};
    if (level >= VessaRewards::morePats)
        lines << L("기분 좋다…") << L("한 번 더 해줄래?");
    if (level >= VessaRewards::closeTalk)
        lines << L("네 손 따뜻하다.") << L("역시 너밖에 없어.");
    if (level >= VessaRewards::warmPats)
        lines << L("오늘도 고생했지?") << L("이러다 버릇 되겠어.");
    if (level >= VessaRewards::partnerTalk)
        lines << L("앞으로도 계속 같이 있자.") << L("넌 최고의 파트너야.");
    const int n = static_cast<int>(lines.size());
    return lines.at(((count % n) + n) % n);
}

QStringList cheerLines(int level)
{
    QStringList lines;
    if (level >= VessaRewards::askTalk)
        lines << L("안 졸려요?") << L("물 한 잔 마셨어요?") << L("오늘 점심은 뭐 먹었어요?") << L("어깨 안 뻐근해요?");
    if (level >= VessaRewards::cheerTalk)
        lines << L("열심히 하네요! 저도 응원할게요!") << L("조금만 더 힘내요!") << L("옆에서 지켜보고 있을게요.");
    if (level >= VessaRewards::empathyTalk)
        lines << L("많이 바쁘죠? 다 잘될 거예요.") << L("힘들면 잠깐 쉬어도 괜찮아요.") << L("오늘 하루도 고생 많았어요.");
    if (level >= VessaRewards::praiseTalk)
        lines << L("열심히 하는 모습 멋지다!") << L("집중하는 얼굴, 꽤 멋있는 거 알아요?") << L("역시 대단해요!");
    if (level >= VessaRewards::warmCheer)
        lines << L("같이 있으면 시간이 금방 가요.") << L("오늘도 같이 있어 줘서 고마워요.")
              << L("무리하지 말아요. 제가 걱정되잖아요.");
    if (level >= VessaRewards::heartTalk)
        lines << L("사실… 당신 오는 시간 기다려요.") << L("같이 있으면 마음이 편해져요.");
    if (level >= VessaRewards::promiseTalk)
        lines << L("앞으로도 이렇게 같이 일해요. 약속!") << L("힘든 날에도 제가 옆에 있을게요.");
    if (level >= VessaRewards::thanksTalk)
        lines << L("이렇게 오래 함께해 줘서 정말 고마워요.") << L("당신 덕분에 매일이 즐거워요.");
    return lines;
}

std::optional<QString> cheer(int level, Random& random)
{
    const QStringList lines = cheerLines(level);
    if (lines.isEmpty())
        return std::nullopt;
    return pick(random, lines);
}

std::optional<QString> rareLine(PetOutfit outfit, Random& random)
{
    switch (outfit) {
    case PetOutfit::redcarpet:
        return pick(random, {L("오늘 밤 주인공은 당신이에요. 에스코트해 줄래요?"), L("레드 카펫 위를 걷는 기분이에요!")});
    case PetOutfit::champagne:
        return pick(random, {L("건배! 오늘도 수고한 우리를 위해!"), L("반짝반짝, 파티 시작이에요!")});
    default:
        return std::nullopt;
    }
}

int weekdayNumber(int qtDayOfWeek)
{
    return qtDayOfWeek % 7 + 1;
}

}  // namespace VessaTalk

const QString PetChatter::firstMetDayKey = QStringLiteral("vessaFirstMetDay_v1");
const QString PetChatter::greetingDayKey = QStringLiteral("vessaGreetingDay_v1");
const QString PetChatter::greetingMonthKey = QStringLiteral("vessaGreetingMonth_v1");
const QString PetChatter::focusCheerDayKey = QStringLiteral("vessaFocusCheerDay_v1");

PetChatter::PetChatter(KeyValueStore& defaults, Scheduler& scheduler, Clock& clock, Random& random, QObject* parent)
    : QObject(parent), defaults_(defaults), scheduler_(scheduler), clock_(clock), random_(random)
{
}

PetChatter::~PetChatter()
{
    if (clearTask_)
        scheduler_.cancel(*clearTask_);
}

PetChatter& PetChatter::shared()
{
    static PetChatter* chatter =
        new PetChatter(standardDefaults(), TimerScheduler::shared(), SystemClock::shared(), SystemRandom::shared());
    return *chatter;
}

void PetChatter::setLine(std::optional<QString> line)
{
    line_ = std::move(line);
    emit lineChanged(line_);
}

void PetChatter::say(const QString& text, double seconds)
{
    if (!std::isfinite(seconds))
        seconds = defaultSeconds;
    setLine(text);
    if (clearTask_)
        scheduler_.cancel(*clearTask_);
    QPointer<PetChatter> self(this);
    clearTask_ = scheduler_.schedule(std::max(0.0, seconds), [self] {
        if (!self)
            return;
        self->clearTask_.reset();
        self->setLine(std::nullopt);
    });
}

void PetChatter::clear()
{
    if (clearTask_)
        scheduler_.cancel(*clearTask_);
    clearTask_.reset();
    if (line_)
        setLine(std::nullopt);
}

int PetChatter::daysTogether(double now)
{
    const QString today = GrowthStore::dayKey(now, clock_.timeZone());
    const std::optional<QString> first = defaults_.text(firstMetDayKey);
    if (!defaults_.contains(firstMetDayKey)) {
        defaults_.setValue(firstMetDayKey, today);
        return 1;
    }
    if (!first)
        return 1;
    const std::optional<QDate> from = parseDay(*first);
    const std::optional<QDate> to = parseDay(today);
    if (!from || !to)
        return 1;
    const qint64 days = from->daysTo(*to) + 1;
    return static_cast<int>(std::clamp<qint64>(days, 1, 1'000'000));
}

bool PetChatter::greetIfNeeded(int level, double now)
{
    const int days = daysTogether(now);
    if (level < VessaRewards::greetings)
        return false;
    const QString today = GrowthStore::dayKey(now, clock_.timeZone());
    if (defaults_.text(greetingDayKey) == today)
        return false;
    defaults_.setValue(greetingDayKey, today);
    say(greetingLine(level, now, days), 8);
    return true;
}

QString PetChatter::greetingLine(int level, double now, int days)
{
    if (level >= VessaRewards::anniversary
        && std::find(VessaTalk::anniversaryDays.begin(), VessaTalk::anniversaryDays.end(), days)
               != VessaTalk::anniversaryDays.end())
        return VessaTalk::anniversary(days);
    const QString month = GrowthStore::dayKey(now, clock_.timeZone()).left(7);
    const std::optional<QString> previous = defaults_.text(greetingMonthKey);
    defaults_.setValue(greetingMonthKey, month);
    const QDateTime local = localTime(clock_, now);
    const int hour = local.time().hour();
    if (level >= VessaRewards::monthTalk && previous && *previous != month)
        return VessaTalk::newMonth(local.date().month());
    if (level >= VessaRewards::weekdayTalk) {
        if (const std::optional<QString> line =
                VessaTalk::weekdayGreeting(VessaTalk::weekdayNumber(local.date().dayOfWeek()), hour))
            return *line;
    }
    return VessaTalk::greeting(hour);
}

bool PetChatter::worryIfNeeded(int level, double now)
{
    if (level < VessaRewards::worry)
        return false;
    if (lastWorry_ && now - *lastWorry_ < worryCooldown)
        return false;
    lastWorry_ = now;
    say(VessaTalk::worry(), 6);
    return true;
}

bool PetChatter::cheerFocusIfNeeded(int level, double companionSeconds, double now)
{
    if (!(level >= VessaRewards::focusCheer && companionSeconds >= focusSeconds))
        return false;
    const QString today = GrowthStore::dayKey(now, clock_.timeZone());
    if (defaults_.text(focusCheerDayKey) == today)
        return false;
    defaults_.setValue(focusCheerDayKey, today);
    say(VessaTalk::focusCheer(), 8);
    return true;
}

}  // namespace pellwick

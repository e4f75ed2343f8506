// The levels at which the first companion's rewards open, for her window, walks, props and the
// growth page.
#include "growth/vessa_rewards.h"

#include "core/localization.h"

#include <algorithm>

namespace pellwick {

QString VessaReward::id() const
{
    return QString::number(level) + QLatin1Char('-') + title;
}

namespace VessaRewards {
std::vector<VessaReward> all()
{
    // Written grouped by kind; the sort below puts them in level order and keeps the
    // written order within a level.
    std::vector<VessaReward> list{
        {1, L("쓰다듬기 반응"), L("우클릭 → 쓰다듬기")},
        {greetings, L("시간대별 인사"), L("하루 첫 만남에 인사해요")},
        {morePats, L("새 쓰다듬기 반응"), L("반응이 더 다양해져요")},
        {askTalk, L("안부 묻기"), L("안 졸려요? 물 마셨어요?")},
        {waveMotion, L("손 흔들기"), L("인사할 때 손을 흔들어요")},
        {coolDownThanks, L("고마움 표현"), L("컴퓨터를 식히면 고마워해요")},
        {crouchPose, L("새 자세: 웅크려 앉기"), L("한가할 때 웅크려 앉아 올려다봐요")},
        {morningMug, L("모닝 머그컵"), L("아침 인사 때 머그컵을 들고 와요")},
        {cheerTalk, L("응원 한마디"), L("열심히 하면 응원해 줘요")},
        {streakTalk, L("연속 출석 축하"), L("연속으로 만난 날을 기억해요")},
        {stretchMotion, L("기지개"), L("30분 함께하면 기지개를 켜요")},
        {miniFan, L("미니 선풍기"), L("컴퓨터가 따뜻해지면 선풍기를 꺼내요")},
        {empathyTalk, L("공감해 주기"), L("힘들 땐 쉬어도 된다고 말해요")},
        {closeTalk, L("가까워진 대사"), L("더 다정한 반응이 열려요")},
        {liePose, L("새 자세: 엎드려 꽃받침"), L("엎드려서 뭐 하는지 궁금해해요")},
        {iceCream, L("아이스크림"), L("컴퓨터를 식혀 주면 아이스크림을 먹어요")},
        {weekdayTalk, L("요일 인사"), L("월요일·금요일·주말을 알아봐요")},
        {worry, L("걱정해 주기"), L("컴퓨터가 과열되면 걱정해요")},
        {praiseTalk, L("칭찬하기"), L("열심히 하는 모습을 칭찬해요")},
        {showerPose, L("새 자세: 시원한 샤워"), L("너무 더우면 찬물로 몸을 식혀요")},
        {anniversary, L("기념일"), L("만난 지 7·30·100일을 기억해요")},
        {lateNight, L("늦은 밤 반응"), L("새벽에 쓰다듬으면 걱정해요")},
        {warmPats, L("다정한 쓰다듬기"), L("쓰다듬기 반응이 또 늘어요")},
        {catPose, L("새 자세: 고양이 스트레칭"), L("고양이처럼 기지개를 켜며 돌아봐요")},
        {warmCheer, L("다정한 응원"), L("더 마음이 담긴 응원을 해요")},
        {monthTalk, L("새달 인사"), L("달이 바뀌면 인사해요")},
        {focusCheer, L("집중 응원"), L("2시간 함께하면 쉬자고 해요")},
        {weekStreak, L("일주일 출석 축하"), L("7일 연속이면 특별히 축하해요")},
        {partnerTalk, L("하나뿐인 파트너"), L("가장 특별한 대사가 열려요")},
        {giftGapOne, L("선물 더 자주"), L("깜짝 선물 간격이 짧아져요")},
        {heartTalk, L("속마음"), L("마음속 이야기를 들려줘요")},
        {giftOdds, L("더 좋은 선물"), L("고급·희귀 선물이 더 잘 나와요")},
        {promiseTalk, L("약속"), L("함께하자는 약속을 해요")},
        {giftPity, L("희귀 보장"), L("희귀 이상 선물이 더 빨리 와요")},
        {freeRoam, L("자유 산책"), L("화면 어디든 돌아다녀요")},
        {giftGapTwo, L("선물 더더 자주"), L("깜짝 선물 간격이 또 짧아져요")},
        {rarePickOne, L("레어 골라 받기"), L("레어 선물 하나를 직접 골라요")},
        {thanksTalk, L("고마운 마음"), L("함께한 시간에 고마워해요")},
        {rarePickTwo, L("레어 하나 더"), L("레어를 또 고르고, 레어가 더 잘 나와요")},
    };
    std::stable_sort(list.begin(), list.end(),
                     [](const VessaReward& a, const VessaReward& b) { return a.level < b.level; });
    return list;
}

std::optional<VessaReward> next(int level)
{
    for (const auto& reward : all())
        if (reward.level > level)
            return reward;
    return std::nullopt;
}
}  // namespace VessaRewards

}  // namespace pellwick

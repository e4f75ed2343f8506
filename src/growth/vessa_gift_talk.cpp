// What the first companion says about gifts, for her floating view and the gift book.
#include "growth/vessa_gift_talk.h"

#include "core/localization.h"

namespace pellwick::VessaGiftTalk {

const QString& announce()
{
    static const QString line = L("선물을 준비했어요!");
    return line;
}

const QStringList& hints()
{
    static const QStringList lines{
        L("오늘 오래 같이 있으면… 뭔가 준비해 볼게요."),
        L("열심히 하는 거 보니까 뭔가 주고 싶어져요."),
        L("컴퓨터가 시원하면 저도 기분이 좋아져요. 좋은 일이 생길지도?"),
        L("매일 와 주면, 특별한 날엔 깜짝 놀랄 거예요."),
        L("조금만 더 같이 있어 줄래요? 궁금한 게 생길 거예요."),
    };
    return lines;
}

QString reveal(const GiftItem& item, GiftTier tier, std::optional<std::int64_t> anniversary)
{
    if (item.isAffection())
        return L("오늘은 제 마음이에요. 늘 고마워요!");
    if (!anniversary)
        return L("[", GiftTiers::title(tier), "] ", item.displayName(), " 골라 봤어요!");
    return L("함께한 지 ", *anniversary, "일 기념! [", GiftTiers::title(tier), "] ", item.displayName());
}

}  // namespace pellwick::VessaGiftTalk

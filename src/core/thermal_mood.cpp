// The companion's stage for a total CPU and her lines about it, for the art, her window, the
// tray icon and the CPU panel.
#include "core/thermal_mood.h"

#include "core/localization.h"

namespace pellwick {

namespace ThermalMoods {

namespace {
QString premiumLine(ThermalMood mood)
{
    switch (mood) {
    case ThermalMood::cool:
        return L("너랑 있으니 좋네");
    case ThermalMood::warm:
        return L("조금 더워지는걸…");
    case ThermalMood::hot:
        return L("우리, 잠깐… 너무 뜨거워.");
    case ThermalMood::overload:
        return L("더는 못 참겠어…");
    }
    return QString();
}
}  // namespace

const std::vector<ThermalMood>& allCases()
{
    static const std::vector<ThermalMood> cases{ThermalMood::cool, ThermalMood::warm, ThermalMood::hot,
                                                ThermalMood::overload};
    return cases;
}

ThermalMood from(double cpu, double warm, double hot, double overload)
{
    if (cpu < warm)
        return ThermalMood::cool;
    if (cpu < hot)
        return ThermalMood::warm;
    if (cpu < overload)
        return ThermalMood::hot;
    return ThermalMood::overload;
}

ThermalMood from(double cpu, const CharacterStages& stages)
{
    return from(cpu, stages.warm(), stages.hot(), stages.overload());
}

int spriteIndex(ThermalMood mood)
{
    return static_cast<int>(mood);
}

QString menuSymbol(ThermalMood mood)
{
    switch (mood) {
    case ThermalMood::cool:
        return QStringLiteral("sparkles");
    case ThermalMood::warm:
        return QStringLiteral("sun.min.fill");
    case ThermalMood::hot:
        return QStringLiteral("flame.fill");
    case ThermalMood::overload:
        return QStringLiteral("exclamationmark.triangle.fill");
    }
    return QString();
}

QString message(ThermalMood mood)
{
    switch (mood) {
    case ThermalMood::cool:
        return L("베사는 지금 여유로워요.");
    case ThermalMood::warm:
        return L("조금 더워지기 시작했어요.");
    case ThermalMood::hot:
        return L("팬이 필요해요. 원인을 살펴봐요.");
    case ThermalMood::overload:
        return L("과열 상태예요! 지금 확인해요.");
    }
    return QString();
}

QString compactMessage(ThermalMood mood)
{
    switch (mood) {
    case ThermalMood::cool:
        return L("지금은 여유로워요");
    case ThermalMood::warm:
        return L("조금 더워졌어요");
    case ThermalMood::hot:
        return L("팬이 필요해요");
    case ThermalMood::overload:
        return L("과열! 확인해줘요");
    }
    return QString();
}

QString compactMessage(ThermalMood mood, MuseCharacter character)
{
    return MuseCharacters::isPremium(character) ? premiumLine(mood) : compactMessage(mood);
}

QString message(ThermalMood mood, MuseCharacter character)
{
    return MuseCharacters::isPremium(character) ? premiumLine(mood) : message(mood);
}

}  // namespace ThermalMoods

}  // namespace pellwick

// Why a process may not be quit and whom that blocks, for the safety evaluator, the monitor and
// the termination gate.
#include "monitor/safety_decision.h"

#include "core/enum_names.h"
#include "core/localization.h"

#include <QHashFunctions>

namespace pellwick {

namespace ProtectionKinds {

namespace {
constexpr auto names = enumNames<ProtectionKind>({"none", "system", "foreground", "recentlyUsed", "audio",
                                                  "remoteAccess", "development", "ignored"});
}  // namespace

const std::array<ProtectionKind, 8>& allCases() { return names.cases(); }
QString rawValue(ProtectionKind kind) { return names.name(kind); }
std::optional<ProtectionKind> fromRawValue(const QString& raw) { return names.value(raw); }

QString title(ProtectionKind kind)
{
    switch (kind) {
    case ProtectionKind::none: return L("종료 후보");
    case ProtectionKind::system: return L("시스템 보호");
    case ProtectionKind::foreground: return L("사용 중");
    case ProtectionKind::recentlyUsed: return L("최근 사용");
    case ProtectionKind::audio: return L("오디오 보호");
    case ProtectionKind::remoteAccess: return L("원격 연결 보호");
    case ProtectionKind::development: return L("개발 작업 보호");
    case ProtectionKind::ignored: return L("무시됨");
    }
    return L("종료 후보");
}

}  // namespace ProtectionKinds

SafetyDecision SafetyDecision::allowed()
{
    return {ProtectionKind::none, L("백그라운드에서 기준을 초과했습니다."), false, false};
}

size_t qHash(const SafetyDecision& d, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, ProtectionKinds::rawValue(d.kind));
    seed = combine(seed, d.reason);
    seed = combine(seed, d.blocksAutomaticTermination);
    seed = combine(seed, d.blocksManualTermination);
    return seed;
}

}  // namespace pellwick

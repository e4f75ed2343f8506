// The program's two notifications (a heavy process, an automatic quit), for the monitor engine.
#include "monitor/notification_service.h"

#include "core/localization.h"
#include "core/outside_text.h"

#include <cmath>
#include <limits>

namespace pellwick {

NotificationService::NotificationService(Notifier& notifier, Clock& clock) : notifier_(notifier), clock_(clock) {}

void NotificationService::notifyCandidate(qint32 pid, const QString& name, double secondsAboveThreshold)
{
    const QString key = QStringLiteral("candidate-") + QString::number(pid);
    notifier_.post(key, L("CPU를 오래 사용 중입니다"),
                   L(OutsideText::shown(name), "이(가) ", compactDuration(secondsAboveThreshold),
                     " 동안 평균 기준을 넘었습니다. Pellwick에서 확인하세요."));
}

void NotificationService::notifyAutomaticTermination(qint32 pid, const QString& name)
{
    const double now = std::trunc(clock_.now());
    // A clock outside the integer range cannot be printed exactly; 0 keeps the text sane.
    const qint64 seconds = std::isfinite(now) && std::abs(now) < 9.0e18 ? static_cast<qint64>(now) : 0;
    const QString key =
        QStringLiteral("automatic-") + QString::number(pid) + QLatin1Char('-') + QString::number(seconds);
    notifier_.post(key, L("허용된 프로세스에 종료를 요청했습니다"),
                   L(OutsideText::shown(name), "이(가) 자동 종료 규칙과 안전 조건을 충족해 종료 신호를 보냈습니다. 실제 종료 여부는 목록에서 확인하세요."));
}

}  // namespace pellwick

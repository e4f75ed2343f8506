// The last step before a signal leaves the program: the row the request came from and a
// sample taken just now must describe one process lifetime of this user, the safety
// decision and the automatic-request rules must allow it, and a last kernel reading,
// taken with the process already pinned, must agree.
#pragma once

#include "core/process_instance.h"
#include "core/process_sample.h"
#include "monitor/safety_decision.h"
#include "platform/signal_sender.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellwick {

struct ProcessTerminationResult {
    enum class Kind { protectedBy, failed, success };
    Kind kind = Kind::success;
    QString message;  // the refusal reason, or the C library's text for a refused signal

    static ProcessTerminationResult success() { return {Kind::success, {}}; }
    static ProcessTerminationResult protectedBy(QString reason) { return {Kind::protectedBy, std::move(reason)}; }
    static ProcessTerminationResult failed(QString error) { return {Kind::failed, std::move(error)}; }

    bool isSuccess() const { return kind == Kind::success; }
    bool operator==(const ProcessTerminationResult&) const = default;
};

class ProcessTerminationGate {
public:
    using InstanceReader = std::function<std::optional<ProcessInstance>(qint32 pid)>;

    // `readInstance` defaults to ProcessInstance::read, `sender` to SignalSender::shared().
    // `ownUserID` defaults to the program's real user id.
    static ProcessTerminationResult request(const ProcessSample& expected, const ProcessSample& current,
                                            const SafetyDecision& safety, bool automatic, bool ruleAllows,
                                            bool force = false, const InstanceReader& readInstance = {},
                                            SignalSender* sender = nullptr,
                                            std::optional<quint32> ownUserID = std::nullopt);
};

}  // namespace pellwick

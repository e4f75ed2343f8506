// Why a process may not be quit, and whether that blocks the user, an automatic rule, or both.
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace pellwick {

enum class ProtectionKind { none, system, foreground, recentlyUsed, audio, remoteAccess, development, ignored };

namespace ProtectionKinds {
const std::array<ProtectionKind, 8>& allCases();
QString rawValue(ProtectionKind kind);  // the case name: "none", "recentlyUsed", ...
std::optional<ProtectionKind> fromRawValue(const QString& raw);
QString title(ProtectionKind kind);     // rendered in the current interface language
}  // namespace ProtectionKinds

struct SafetyDecision {
    ProtectionKind kind = ProtectionKind::none;
    QString reason;  // already rendered in the interface language of the moment it was made
    bool blocksAutomaticTermination = false;
    bool blocksManualTermination = false;

    // Nothing protects the process.
    static SafetyDecision allowed();

    bool operator==(const SafetyDecision&) const = default;
};

size_t qHash(const SafetyDecision& decision, size_t seed = 0);

}  // namespace pellwick

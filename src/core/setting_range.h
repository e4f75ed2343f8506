// The ranges the settings window offers for the numeric settings. A stored value outside
// its range is brought to the nearest end when it is loaded, so that nothing edited into
// the file can make the program warn about every process at once or sample without pause.
#pragma once

namespace pellwick {

struct SettingRange {
    double minimum;
    double maximum;

    // The value limited to the range; `fallback` for NaN.
    double clamped(double value, double fallback) const;
    bool contains(double value) const { return value >= minimum && value <= maximum; }
};

namespace SettingRanges {
// The general settings: the CPU slider and the three pickers' first and last entries.
inline constexpr SettingRange cpuThreshold{20, 400};
inline constexpr SettingRange requiredDuration{30, 600};
inline constexpr SettingRange recentUseProtection{120, 1800};
inline constexpr SettingRange samplingInterval{2, 10};
// One auto-termination rule's three steppers.
inline constexpr SettingRange ruleCpuThreshold{20, 400};
inline constexpr SettingRange ruleRequiredDuration{30, 1800};
inline constexpr SettingRange ruleBackgroundDuration{60, 3600};
}  // namespace SettingRanges

}  // namespace pellwick

// The three thresholds of total CPU (100 = one fully busy core) at which the companion's
// stages 2, 3 and 4 start. Stage 1 always starts at 0.
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace pellwick {

struct StageRange {
    double lower;
    double upper;
    // False for NaN and infinities.
    bool contains(double v) const { return v >= lower && v <= upper; }
};

class CharacterStages {
public:
    static constexpr StageRange allowedRange{0.0, 10000.0};

    // The defaults: warm 100, hot 300, overload 600.
    CharacterStages() = default;
    static CharacterStages defaults() { return CharacterStages(); }

    // The thresholds when every one is finite, inside allowedRange and
    // warm <= hot <= overload; nothing otherwise.
    static std::optional<CharacterStages> make(double warm, double hot, double overload);
    // parse() of each text in the order warm, hot, overload, then the numeric form.
    static std::optional<CharacterStages> make(const QString& warm, const QString& hot, const QString& overload);

    double warm() const { return warm_; }
    double hot() const { return hot_; }
    double overload() const { return overload_; }

    // The four stage starts: 0, warm, hot, overload.
    std::array<double, 4> values() const { return {0.0, warm_, hot_, overload_}; }

    // A typed number: digits with optional thousands groups and fraction, no sign or
    // exponent, surrounding white space ignored, inside allowedRange.
    static std::optional<double> parse(const QString& text);
    // The shown text of a threshold: whole numbers without a decimal point, others the
    // shortest fixed notation that reads back as the same value (never an exponent).
    static QString text(double value);

    bool operator==(const CharacterStages&) const = default;

private:
    CharacterStages(double warm, double hot, double overload) : warm_(warm), hot_(hot), overload_(overload) {}

    double warm_ = 100.0;
    double hot_ = 300.0;
    double overload_ = 600.0;
};

}  // namespace pellwick

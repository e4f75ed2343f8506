// The stage editor's model: one row per threshold, each a preset or a custom number being
// typed, validated as a whole before the thresholds are applied.
#pragma once

#include "core/character_stages.h"

#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace pellwick {

// Stage numbers name the thresholds by the stage they start.
inline constexpr int kWarmStage = 2;
inline constexpr int kHotStage = 3;
inline constexpr int kOverloadStage = 4;

class CharacterStageChoice {
public:
    static CharacterStageChoice preset(double value) { return CharacterStageChoice(false, value); }
    static CharacterStageChoice custom() { return CharacterStageChoice(true, 0.0); }

    bool isCustom() const { return custom_; }
    // The preset's value; nothing for custom.
    std::optional<double> presetValue() const { return custom_ ? std::nullopt : std::optional<double>(value_); }

    // Two presets are equal when their values compare equal.
    bool operator==(const CharacterStageChoice& other) const
    {
        return custom_ == other.custom_ && (custom_ || value_ == other.value_);
    }

private:
    CharacterStageChoice(bool custom, double value) : custom_(custom), value_(value) {}
    bool custom_;
    double value_;
};

size_t qHash(const CharacterStageChoice& choice, size_t seed = 0);

struct CharacterStageInput {
    CharacterStageChoice choice = CharacterStageChoice::custom();
    QString text;
    bool isEditing = false;

    CharacterStageInput() = default;
    // Custom when forced, when there are no presets or when no preset equals the value.
    CharacterStageInput(double value, const std::vector<double>& presets, bool forceCustom = false);

    bool isCustom() const { return choice.isCustom(); }
    // The preset's value, or the parse of the typed text.
    std::optional<double> value() const;

    void select(const CharacterStageChoice& choice);
    void beginEditing();
    void finishEditing();

    bool operator==(const CharacterStageInput&) const = default;
};

struct CharacterStageDraft {
    CharacterStageInput warm;
    CharacterStageInput hot;
    CharacterStageInput overload;

    static const std::vector<double>& warmPresets();      // 50, 100, 150
    static const std::vector<double>& hotPresets();       // 200, 300, 400
    static const std::vector<double>& overloadPresets();  // 500, 600, 800, 1000

    CharacterStageDraft(const CharacterStages& stages, const std::set<int>& customStages = {});

    bool usesCustom() const;
    bool isEditing() const;
    std::set<int> customStages() const;
    // The thresholds the rows describe, when every row has a value and they are valid.
    std::optional<CharacterStages> stages() const;
    // Validates all rows at once; on success normalizes every text and stops editing.
    // On failure nothing changes.
    bool finishEditing();

    bool operator==(const CharacterStageDraft&) const = default;
};

}  // namespace pellwick

// What the settings keep of the stages: the thresholds and which of them the user typed
// as custom values rather than picked from the presets.
#pragma once

#include "core/character_stages.h"

#include <set>

namespace pellwick {

class CharacterStagePreferences {
public:
    CharacterStagePreferences() = default;
    // Keeps only stage numbers 2, 3 and 4 of the given set and adds every stage whose
    // threshold is not one of its presets.
    explicit CharacterStagePreferences(const CharacterStages& stages, const std::set<int>& customStages = {});

    const CharacterStages& stages() const { return stages_; }
    const std::set<int>& customStages() const { return customStages_; }

    bool operator==(const CharacterStagePreferences&) const = default;

private:
    CharacterStages stages_;
    std::set<int> customStages_;
};

}  // namespace pellwick

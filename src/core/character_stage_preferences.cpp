// The stored thresholds and which of them were typed as custom values, for the settings store.
#include "core/character_stage_preferences.h"

#include "core/character_stage_draft.h"

namespace pellwick {

CharacterStagePreferences::CharacterStagePreferences(const CharacterStages& stages, const std::set<int>& customStages)
    : stages_(stages)
{
    std::set<int> given;
    for (const int n : customStages) {
        if (n >= kWarmStage && n <= kOverloadStage)
            given.insert(n);
    }
    customStages_ = CharacterStageDraft(stages, given).customStages();
}

}  // namespace pellwick

// The stage editor's draft of the three thresholds, validated as a whole, for the stage control
// of the General page.
#include "core/character_stage_draft.h"

#include <QHashFunctions>

#include <algorithm>

namespace pellwick {

size_t qHash(const CharacterStageChoice& choice, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, choice.isCustom());
    if (const auto v = choice.presetValue())
        seed = combine(seed, ::qHash(*v == 0.0 ? 0.0 : *v, 0));
    return seed;
}

CharacterStageInput::CharacterStageInput(double value, const std::vector<double>& presets, bool forceCustom)
    : text(CharacterStages::text(value))
{
    const bool isPreset = std::find(presets.begin(), presets.end(), value) != presets.end();
    choice = (forceCustom || !isPreset) ? CharacterStageChoice::custom() : CharacterStageChoice::preset(value);
}

std::optional<double> CharacterStageInput::value() const
{
    if (const auto v = choice.presetValue())
        return v;
    return CharacterStages::parse(text);
}

void CharacterStageInput::select(const CharacterStageChoice& c)
{
    choice = c;
    if (const auto v = c.presetValue()) {
        text = CharacterStages::text(*v);
        isEditing = false;
    } else {
        // The user continues from the number shown.
        isEditing = true;
    }
}

void CharacterStageInput::beginEditing()
{
    if (isCustom())
        isEditing = true;
}

void CharacterStageInput::finishEditing()
{
    if (const auto v = choice.presetValue()) {
        text = CharacterStages::text(*v);
    } else if (const auto parsed = CharacterStages::parse(text)) {
        text = CharacterStages::text(*parsed);
    }
    isEditing = false;
}

const std::vector<double>& CharacterStageDraft::warmPresets()
{
    static const std::vector<double> presets{50, 100, 150};
    return presets;
}

const std::vector<double>& CharacterStageDraft::hotPresets()
{
    static const std::vector<double> presets{200, 300, 400};
    return presets;
}

const std::vector<double>& CharacterStageDraft::overloadPresets()
{
    static const std::vector<double> presets{500, 600, 800, 1000};
    return presets;
}

CharacterStageDraft::CharacterStageDraft(const CharacterStages& stages, const std::set<int>& customStages)
    : warm(stages.warm(), warmPresets(), customStages.count(kWarmStage) > 0)
    , hot(stages.hot(), hotPresets(), customStages.count(kHotStage) > 0)
    , overload(stages.overload(), overloadPresets(), customStages.count(kOverloadStage) > 0)
{
}

bool CharacterStageDraft::usesCustom() const
{
    return warm.isCustom() || hot.isCustom() || overload.isCustom();
}

bool CharacterStageDraft::isEditing() const
{
    return warm.isEditing || hot.isEditing || overload.isEditing;
}

std::set<int> CharacterStageDraft::customStages() const
{
    std::set<int> out;
    if (warm.isCustom())
        out.insert(kWarmStage);
    if (hot.isCustom())
        out.insert(kHotStage);
    if (overload.isCustom())
        out.insert(kOverloadStage);
    return out;
}

std::optional<CharacterStages> CharacterStageDraft::stages() const
{
    const auto w = warm.value();
    const auto h = hot.value();
    const auto o = overload.value();
    if (!w || !h || !o)
        return std::nullopt;
    return CharacterStages::make(*w, *h, *o);
}

bool CharacterStageDraft::finishEditing()
{
    if (!stages())
        return false;
    warm.finishEditing();
    hot.finishEditing();
    overload.finishEditing();
    return true;
}

}  // namespace pellwick

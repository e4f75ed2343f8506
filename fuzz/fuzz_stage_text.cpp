// The stage editor's typed values: a parsed threshold is finite and within range and reads
// back from its own text; applying a draft either yields ordered thresholds or changes nothing.
#include "core/character_stage_draft.h"
#include "core/character_stages.h"

#include "fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace pellwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    QString texts[3];
    for (QString& text : texts)
        text = QString::fromUtf8(input.ConsumeRandomLengthString(40).c_str());
    const uint8_t modes = input.ConsumeIntegral<uint8_t>();

    for (const QString& text : texts) {
        if (const auto value = CharacterStages::parse(text)) {
            FUZZ_CHECK(std::isfinite(*value) && *value >= 0 && *value <= 10000, "a typed threshold is in range");
            const auto again = CharacterStages::parse(CharacterStages::text(*value));
            FUZZ_CHECK(again && *again == *value, "a threshold reads back from its own text");
        }
    }

    CharacterStageDraft draft(CharacterStages::defaults());
    CharacterStageInput* rows[3] = {&draft.warm, &draft.hot, &draft.overload};
    for (int i = 0; i < 3; ++i) {
        if (modes & (1u << i)) {
            rows[i]->select(CharacterStageChoice::custom());
            rows[i]->beginEditing();
            rows[i]->text = texts[i];
        }
    }
    const CharacterStageDraft before = draft;
    if (draft.finishEditing()) {
        const auto stages = draft.stages();
        FUZZ_CHECK(stages.has_value(), "an applied draft describes thresholds");
        FUZZ_CHECK(stages->warm() <= stages->hot() && stages->hot() <= stages->overload(), "thresholds are ordered");
        FUZZ_CHECK(!draft.isEditing(), "applying ends editing");
        const CharacterStageDraft reopened(*stages, draft.customStages());
        FUZZ_CHECK(reopened.stages() == stages, "the applied thresholds open again unchanged");
    } else {
        FUZZ_CHECK(draft == before, "a refused draft is left as it was");
    }
    return 0;
}

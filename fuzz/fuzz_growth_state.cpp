// The companion's stored growth: decode, encode, decode gives the same state, and equal
// states encode to the same bytes.
#include "growth/growth_state.h"

#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>

using namespace pellwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto state = GrowthState::decode(bytes);
    if (!state)
        return 0;
    const QByteArray encoded = state->encode();
    const auto again = GrowthState::decode(encoded);
    FUZZ_CHECK(again.has_value() && *again == *state, "decode, encode, decode gives the same state");
    FUZZ_CHECK(again->encode() == encoded, "encoding is stable");
    for (const MuseCharacter character : MuseCharacters::allCases())
        FUZZ_CHECK(state->xp(character) >= 0, "experience is never negative");
    return 0;
}

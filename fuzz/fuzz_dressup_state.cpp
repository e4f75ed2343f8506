// The stored dress-up state: decode, encode, decode gives the same state.
#include "growth/dressup_state.h"

#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>

using namespace pellwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto state = DressupState::decode(bytes);
    if (!state)
        return 0;
    const auto encoded = state->encode();
    FUZZ_CHECK(encoded.has_value(), "a decoded state can be written again");
    const auto again = DressupState::decode(*encoded);
    FUZZ_CHECK(again.has_value() && *again == *state, "decode, encode, decode gives the same state");
    FUZZ_CHECK(again->encode() == encoded, "encoding is stable");
    return 0;
}

// The stored list of auto-close rules: what decodes encodes and decodes to the same rules,
// and encoding is stable.
#include "core/auto_termination_rule.h"

#include "fuzz_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace pellwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto rules = AutoTerminationRule::decodeList(bytes);
    if (!rules)
        return 0;
    const auto encoded = AutoTerminationRule::encodeList(*rules);
    FUZZ_CHECK(encoded.has_value(), "decoded rules can be written again");
    const auto again = AutoTerminationRule::decodeList(*encoded);
    FUZZ_CHECK(again.has_value() && *again == *rules, "decode, encode, decode gives the same rules");
    FUZZ_CHECK(AutoTerminationRule::encodeList(*again) == encoded, "encoding is stable");
    return 0;
}

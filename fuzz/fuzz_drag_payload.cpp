// The text dropped on the companion's drop zones: whatever decodes encodes and decodes to the
// same process, and what a row puts on a drag is plain Base64.
#include "cpu_panel/process_drag_payload.h"

#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>

using namespace pellwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto payload = ProcessDragPayload::decode(text);
    if (!payload)
        return 0;
    const QString encoded = payload->text();
    for (const QChar c : encoded)
        FUZZ_CHECK((c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'+' || c == u'/' || c == u'=',
                   "a drag carries plain Base64");
    const auto again = ProcessDragPayload::decode(encoded);
    FUZZ_CHECK(again && *again == *payload, "decode, encode, decode gives the same process");
    FUZZ_CHECK(again->text() == encoded, "encoding is stable");
    return 0;
}

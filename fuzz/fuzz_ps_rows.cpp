// The ps output parser and its elapsed-time reader: every row kept has a non-negative,
// finite age and a finite CPU figure, and the elapsed reader never gives a negative age.
#include "monitor/process_sampler.h"

#include "fuzz_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace pellwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto rows = ProcessSampler::parse(text);
    for (const ProcessSample& row : rows) {
        FUZZ_CHECK(std::isfinite(row.cpuPercent), "a row's CPU figure is finite");
        FUZZ_CHECK(std::isfinite(row.elapsedSeconds) && row.elapsedSeconds >= 0, "a row's age is not negative");
        FUZZ_CHECK(row.executablePath.isEmpty() && !row.instance, "parsed rows carry no path and no identity");
        FUZZ_CHECK(!row.name.isEmpty(), "every kept row has a name column");
    }
    // Each line read alone as an elapsed time.
    for (const QString& piece : text.split(QLatin1Char('\n'))) {
        const double age = ProcessSampler::parseElapsed(piece);
        FUZZ_CHECK(std::isfinite(age) && age >= 0, "an elapsed time is never negative");
    }
    return 0;
}

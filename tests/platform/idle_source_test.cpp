#include "platform/idle_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace pellwick;

// In a real X session the screen-saver extension answers: the first call sends the query,
// a later one returns the session's idle time.
TEST(SystemIdleSource, ReadsTheXSessionIdleTime)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X session";
    SystemIdleSource source;
    const double first = source.secondsSinceInput();
    EXPECT_GE(first, 0.0);
    double later = 0;
    for (int i = 0; i < 50 && later <= 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        later = source.secondsSinceInput();
    }
    EXPECT_GT(later, 0.0);
    EXPECT_LT(later, 1e7);
}

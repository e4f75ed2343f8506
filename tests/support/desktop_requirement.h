// Tests that need the X session or a session bus skip when a developer runs them by hand
// without one. Where the session is promised (scripts/desktop-session.sh, CI) a missing
// piece fails the test instead, so that nothing is silently left untested.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace pellwick::testing {

inline bool desktopSessionRequired()
{
    const char* value = std::getenv("PELLWICK_REQUIRE_DESKTOP");
    return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace pellwick::testing

// Use in a test body or SetUp: ends the test (skipped or failed) when `available` is false.
#define PELLWICK_NEEDS_DESKTOP(available, what)                                                    \
    do {                                                                                           \
        if (!(available)) {                                                                        \
            if (::pellwick::testing::desktopSessionRequired())                                     \
                GTEST_FAIL() << (what) << " is missing where the desktop session is required";     \
            GTEST_SKIP() << (what);                                                                \
        }                                                                                          \
    } while (0)

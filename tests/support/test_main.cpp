// The entry point of every test suite: widgets draw offscreen, and the suites learn where
// the sources and the build tree are (PELLWICK_SOURCE_DIR, PELLWICK_BUILD_DIR) even when a
// test binary is run by hand.
#include "support/child_routine.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("PELLWICK_SOURCE_DIR", PELLWICK_TEST_SOURCE_DIR, 0);
    ::setenv("PELLWICK_BUILD_DIR", PELLWICK_TEST_BUILD_DIR, 0);
    if (int status = 0; pellwick::testing::runChildRoutineIfAsked(argc, argv, status))
        return status;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Under LeakSanitizer: fontconfig keeps its caches for the life of the process by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

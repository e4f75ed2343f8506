/*
 * Pins down how a process sample identifies itself, falling back from path to name to nothing, and
 * how equality and hashing treat the optional process instance and special floating-point values.
 */
#include "core/process_sample.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pellwick;

namespace {

ProcessSample sample()
{
    ProcessSample s;
    s.pid = 4242;
    s.parentPID = 1;
    s.userID = 1000;
    s.cpuPercent = 12.5;
    s.elapsedSeconds = 60;
    s.state = QStringLiteral("R+");
    s.name = QStringLiteral("Web Content");
    s.executablePath = QStringLiteral("/usr/lib/firefox/firefox");
    return s;
}

ProcessInstance instance()
{
    return ProcessInstance{4242, 1000, 1, 1'700'000'000, 250'000, QStringLiteral("/usr/lib/firefox/firefox")};
}

}  // namespace

TEST(ProcessSample, IdentityIsThePathOrTheName)
{
    ProcessSample s = sample();
    EXPECT_EQ(s.identity(), QStringLiteral("/usr/lib/firefox/firefox"));
    EXPECT_EQ(s.id(), 4242);
    s.executablePath.clear();
    EXPECT_EQ(s.identity(), QStringLiteral("Web Content"));
    s.name.clear();
    EXPECT_EQ(s.identity(), QString());
}

TEST(ProcessSample, EqualityAndHash)
{
    ProcessSample a = sample();
    ProcessSample b = sample();
    b.instance = instance();
    EXPECT_NE(a, b);
    a.instance = instance();
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // A start time one microsecond apart is enough to tell two processes with the same pid apart.
    b.instance->startMicroseconds += 1;
    EXPECT_NE(a, b);

    ProcessSample zero = sample();
    zero.cpuPercent = 0.0;
    ProcessSample negativeZero = sample();
    negativeZero.cpuPercent = -0.0;
    EXPECT_EQ(zero, negativeZero);
    // The two zeros compare equal but differ in their bits, so a hash over the raw bytes would
    // break the rule that equal values hash alike.
    EXPECT_EQ(qHash(zero), qHash(negativeZero));

    ProcessSample nan = sample();
    nan.elapsedSeconds = std::numeric_limits<double>::quiet_NaN();
    // NaN differs from itself, and so does a sample that contains it.
    EXPECT_NE(nan, nan);
}

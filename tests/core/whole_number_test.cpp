#include "core/whole_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace pellwick;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(WholeNumber, RoundsAndTruncatesWithinTheLimitAndFallsBackOnNonFiniteValues)
{
    struct Case {
        double value;
        double limit;
        std::int64_t rounded;
        std::int64_t truncated;
    };
    const Case cases[] = {
        {2.5, 1e9, 3, 2},
        {-2.5, 1e9, -3, -2},
        {2.4999, 1e9, 2, 2},
        {-0.7, 1e9, -1, 0},
        {1e300, 1e6, 1'000'000, 1'000'000},
        {-1e300, 1e12, -1'000'000'000'000, -1'000'000'000'000},
        {std::numeric_limits<double>::max(), 1e18, 1'000'000'000'000'000'000, 1'000'000'000'000'000'000},
        {std::numeric_limits<double>::denorm_min(), 1e9, 0, 0},
        // A limit that is no number or beyond what int64 holds exactly is held too.
        {5e20, 1e300, 1'000'000'000'000'000'000, 1'000'000'000'000'000'000},
        {7.0, nan, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " within " << c.limit);
        EXPECT_EQ(WholeNumber::rounded(c.value, c.limit), c.rounded);
        EXPECT_EQ(WholeNumber::truncated(c.value, c.limit), c.truncated);
    }
    for (const double bad : {nan, inf, -inf}) {
        EXPECT_EQ(WholeNumber::rounded(bad, 1e9, 42), 42);
        EXPECT_EQ(WholeNumber::truncated(bad, 1e9, -7), -7);
        EXPECT_EQ(WholeNumber::coordinate(bad, 13), 13);
    }
}

TEST(WholeNumber, GeometryFromTheScreenOrAStoredValueStaysInsideInt)
{
    EXPECT_EQ(WholeNumber::point(QPointF(10.5, -10.5)), QPoint(11, -11));
    EXPECT_EQ(WholeNumber::point(QPointF(nan, 1e300)), QPoint(0, 1'000'000'000));
    EXPECT_EQ(WholeNumber::size(QSizeF(1920, 1080) * 1e300), QSize(1'000'000'000, 1'000'000'000));
    EXPECT_EQ(WholeNumber::size(QSizeF(1920, 1080) * nan), QSize(0, 0));
    EXPECT_EQ(WholeNumber::rect(QRectF(0.5, 1.4, 99.5, inf)), QRect(1, 1, 100, 0));
    // Two far coordinates added stay inside int.
    const QPoint far = WholeNumber::point(QPointF(-inf, -1e300));
    EXPECT_EQ(far, QPoint(0, -1'000'000'000));
    EXPECT_LE(2 * static_cast<std::int64_t>(WholeNumber::coordinate(1e300)), std::numeric_limits<int>::max());
}

}  // namespace

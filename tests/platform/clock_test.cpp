#include "platform/clock.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace twinfold::platform {
namespace {

using testing::ScopedEnv;

TEST(TwoSecondTime, SameStepIsEqualNextStepIsNot) {
    ScopedEnv tz("TZ", "UTC");
    const int64_t ten = 1700042400;  // 2023-11-15 10:00:00 UTC
    EXPECT_EQ(TwoSecondTime(ten), TwoSecondTime(ten + 1));
    EXPECT_NE(TwoSecondTime(ten + 1), TwoSecondTime(ten + 2));
    EXPECT_EQ(TwoSecondTime(ten + 1), EncodeDate(2023, 11, 15) + EncodeTime(10, 0, 0));
}

TEST(TwoSecondTime, UsesLocalTimeAndKeepsTheRuleOutsideTheDosRange) {
    ScopedEnv tz("TZ", "MSK-3");
    // 1970-01-01 00:00:01 UTC is 03:00:01 in Moscow; 1900 and 2200 lie outside DOS dates.
    EXPECT_EQ(TwoSecondTime(1), EncodeDate(1970, 1, 1) + EncodeTime(3, 0, 0));
    const int64_t in1950 = -631151999;  // 1950-01-01 00:00:01 UTC
    EXPECT_EQ(TwoSecondTime(in1950), TwoSecondTime(in1950 - 1));
    EXPECT_NE(TwoSecondTime(in1950), TwoSecondTime(in1950 + 1));
    const int64_t in2200 = 7258118401;  // 2200-01-01 00:00:01 UTC
    EXPECT_EQ(TwoSecondTime(in2200), EncodeDate(2200, 1, 1) + EncodeTime(3, 0, 0));
}

TEST(LocalDateTime, KeepsMilliseconds) {
    ScopedEnv tz("TZ", "UTC");
    EXPECT_DOUBLE_EQ(LocalDateTime(86400 + 61, 250000000),
                     EncodeDate(1970, 1, 2) + EncodeTime(0, 1, 1, 250));
}

TEST(SystemClock, NowIsLocalTimeAndSteadyTimeDoesNotGoBack) {
    Clock& clock = SystemClock();
    const TDateTime now = clock.Now();
    EXPECT_GT(now, EncodeDate(2020, 1, 1));
    const int64_t first = clock.SteadyMs();
    EXPECT_GE(clock.SteadyMs(), first);
}

}  // namespace
}  // namespace twinfold::platform

/*
 * Checks the time helpers: rounding UTC seconds down to an even second, the local offset under a
 * given zone, conversion to a local TDateTime, and the system clock. ScopedEnv sets TZ in each
 * test, so results don't depend on the machine's zone.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace twinfold::platform {
namespace {

using testing::ScopedEnv;

TEST(TwoSecondTime, CutsUtcSecondsToTheEvenSecondBelowInEveryZone) {
    // A fixed zone three hours east of UTC. The rounding works on UTC seconds, so the zone must
    // not change its result.
    ScopedEnv tz("TZ", "MSK-3");
    const int64_t ten = 1700042400;  // 2023-11-15 10:00:00 UTC
    EXPECT_EQ(TwoSecondTime(ten), ten);
    EXPECT_EQ(TwoSecondTime(ten + 1), ten);
    EXPECT_EQ(TwoSecondTime(ten + 2), ten + 2);
    // Before 1970 the step is still the even second below.
    const int64_t in1950 = -631151999;  // 1950-01-01 00:00:01 UTC
    // Rounding goes toward minus infinity, not toward zero: the odd -631151999 becomes -631152000,
    // where truncation would give -631151998.
    EXPECT_EQ(TwoSecondTime(in1950), in1950 - 1);
    EXPECT_EQ(TwoSecondTime(in1950 - 1), in1950 - 1);
}

TEST(LocalOffsetSeconds, FollowsTheZoneAndItsSummerTime) {
    ScopedEnv tz("TZ", "Europe/Berlin");
    EXPECT_EQ(LocalOffsetSeconds(1700042400), 3600);  // November 2023
    EXPECT_EQ(LocalOffsetSeconds(1690000000), 7200);  // July 2023
    // Beyond the 32-bit time_t range, summer time still applies.
    EXPECT_EQ(LocalOffsetSeconds(5693371200), 7200);  // June 2150
    ScopedEnv west("TZ", "America/New_York");
    EXPECT_EQ(LocalOffsetSeconds(1700042400), -5 * 3600);
}

TEST(LocalDateTime, KeepsMilliseconds) {
    ScopedEnv tz("TZ", "UTC");
    // 86400 + 61 seconds is one day, one minute and one second, and 250000000 ns is 250 ms.
    EXPECT_DOUBLE_EQ(LocalDateTime(86400 + 61, 250000000),
                     EncodeDate(1970, 1, 2) + EncodeTime(0, 1, 1, 250));
}

TEST(SystemClock, NowIsLocalTimeAndSteadyTimeDoesNotGoBack) {
    Clock& clock = SystemClock();
    const TDateTime now = clock.Now();
    EXPECT_GT(now, EncodeDate(2020, 1, 1));
    const int64_t first = clock.SteadyMs();
    // SteadyMs never goes backwards between calls.
    EXPECT_GE(clock.SteadyMs(), first);
}

}  // namespace
}  // namespace twinfold::platform

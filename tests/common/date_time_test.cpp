/*
 * Checks the conversion between calendar dates and day numbers, with 1899-12-30 as day 0. It also
 * checks that the fraction of a date-time value is split out as the time of day, and that weekdays
 * are numbered Monday 1 to Sunday 7.
 */
#include "common/date_time.h"

#include <gtest/gtest.h>

namespace twinfold {
namespace {

struct DateCase {
    int year, month, day;
    int32_t number;
};

TEST(DateTime, DayNumbersMatchTheStoredCalendar) {
    const DateCase cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2},   {1927, 5, 18, 10000},
        {1970, 1, 1, 25569}, {2000, 2, 29, 36585}, {2026, 12, 13, 46369}, {1899, 12, 29, -1},
    };
    for (const auto& c : cases) {
        // Each case is checked both ways, encoding to the number and decoding back to the same
        // date; 1899-12-29 shows that days before day 0 are negative.
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.number) << c.year << "-" << c.month;
        const DateParts back = DecodeDate(c.number);
        EXPECT_EQ(back.year, c.year);
        EXPECT_EQ(back.month, c.month);
        EXPECT_EQ(back.day, c.day);
    }
}

TEST(DateTime, TimeOfDayRoundTripsToTheMillisecond) {
    const TDateTime value = EncodeDate(2026, 12, 13) + EncodeTime(23, 59, 59, 999);
    const DateTimeParts parts = DecodeDateTime(value);
    EXPECT_EQ(parts.date.day, 13);
    EXPECT_EQ(parts.time.hour, 23);
    EXPECT_EQ(parts.time.minute, 59);
    EXPECT_EQ(parts.time.second, 59);
    EXPECT_EQ(parts.time.millisecond, 999);
}

TEST(DateTime, WeekdaysStartOnMonday) {
    EXPECT_EQ(IsoDayOfWeek(0), 6);                        // 1899-12-30, a Saturday
    EXPECT_EQ(IsoDayOfWeek(EncodeDate(2026, 12, 14)), 1);  // a Monday
    // The fraction 0.99 is still the same day, so the Sunday stays 7.
    EXPECT_EQ(IsoDayOfWeek(EncodeDate(2026, 12, 13) + 0.99), 7);
}

}  // namespace
}  // namespace twinfold

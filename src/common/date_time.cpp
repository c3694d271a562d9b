/*
 * Converts between calendar dates and TDateTime day numbers by way of day counts from 1970-01-01,
 * shifted by kEpochOffset. Encoding joins the day number and the time-of-day fraction; decoding
 * splits a value back and rounds the fraction to the nearest millisecond. Before day 0, both
 * directions count the time fraction away from zero.
 */
#include "common/date_time.h"

#include <cmath>

namespace twinfold {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day falls last; January and February belong to the
    // year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

DateParts CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

constexpr int64_t kEpochOffset = 25569;  // 1970-01-01 as a TDateTime day number

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An out-of-range month gives 0 days, so IsValidDate rejects every day of it.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

// 1970-01-01 gives 0 + 25569 = 25569.
int32_t EncodeDate(int year, int month, int day) {
    return static_cast<int32_t>(DaysFromCivil(year, static_cast<unsigned>(month),
                                              static_cast<unsigned>(day)) +
                                kEpochOffset);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    const int64_t ms = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 +
                       millisecond;
    return static_cast<double>(ms) / 86400000.0;
}

TDateTime EncodeDateTime(const DateTimeParts& parts) {
    const double day = EncodeDate(parts.date.year, parts.date.month, parts.date.day);
    const double time = EncodeTime(parts.time.hour, parts.time.minute, parts.time.second,
                                   parts.time.millisecond);
    // Before day 0 the fraction counts away from zero, as the stored format does.
    return day < 0 ? day - time : day + time;
}

// Truncates toward zero, matching how EncodeDateTime lays out values before day 0: -1.25 gives day
// -1.
int32_t DatePart(TDateTime value) { return static_cast<int32_t>(std::trunc(value)); }

// fabs keeps the fraction positive for values before day 0: -1.25 gives 0.25, that is 06:00.
TDateTime TimePart(TDateTime value) { return std::fabs(value - std::trunc(value)); }

DateParts DecodeDate(TDateTime value) { return DecodeDateTime(value).date; }

TimeParts DecodeTime(TDateTime value) { return DecodeDateTime(value).time; }

DateTimeParts DecodeDateTime(TDateTime value) {
    int64_t day = static_cast<int64_t>(std::trunc(value));
    int64_t ms = std::llround(TimePart(value) * 86400000.0);
    // A fraction just under one, such as 0.9999999999, rounds to 86400000 ms and becomes 00:00 of
    // the next day, one more negative day before day 0.
    if (ms >= 86400000) {  // rounding carried into the next day
        ms -= 86400000;
        day += value < 0 ? -1 : 1;
    }
    DateTimeParts parts;
    parts.date = CivilFromDays(day - kEpochOffset);
    parts.time.hour = static_cast<int>(ms / 3600000);
    parts.time.minute = static_cast<int>(ms / 60000 % 60);
    parts.time.second = static_cast<int>(ms / 1000 % 60);
    parts.time.millisecond = static_cast<int>(ms % 1000);
    return parts;
}

int IsoDayOfWeek(TDateTime value) {
    // Day 0 (1899-12-30) was a Saturday.
    const int64_t day = static_cast<int64_t>(std::trunc(value));
    // The double modulo keeps the result in 0..6 for negative days: day 0 gives 5, so 6
    // (Saturday); day -1 gives 4, so 5 (Friday).
    const int64_t mod = ((day + 5) % 7 + 7) % 7;  // 0 = Monday
    return static_cast<int>(mod) + 1;
}

}  // namespace twinfold

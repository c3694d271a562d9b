#pragma once
// TDateTime: days since 1899-12-30 00:00 local time, the fraction the time of day.
// The same value the data file stores, so arithmetic here must match it exactly.

#include <cstdint>

namespace twinfold {

using TDateTime = double;

struct DateParts {
    int year = 1899;
    int month = 12;
    int day = 30;
};

struct TimeParts {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

struct DateTimeParts {
    DateParts date;
    TimeParts time;
};

// Day number of a calendar date (1899-12-30 is day 0). No range check.
int32_t EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(const DateTimeParts& parts);

DateParts DecodeDate(TDateTime value);
// Rounded to the nearest millisecond, as a clock display would show it.
TimeParts DecodeTime(TDateTime value);
DateTimeParts DecodeDateTime(TDateTime value);

bool IsValidDate(int year, int month, int day);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// 1 = Monday ... 7 = Sunday.
int IsoDayOfWeek(TDateTime value);

// Whole days of the value (floor, so times before 1899-12-30 stay on their own day).
int32_t DatePart(TDateTime value);
TDateTime TimePart(TDateTime value);

}  // namespace twinfold

#pragma once
// Wall clock and the two-second file time, behind an interface so tests can step time.

#include <cstdint>

#include "common/date_time.h"

namespace twinfold::platform {

class Clock {
  public:
    virtual ~Clock() = default;
    // Local time now.
    virtual TDateTime Now() = 0;
    // Milliseconds of a steady clock, for measuring durations.
    virtual int64_t SteadyMs() = 0;
};

Clock& SystemClock();

// A file's modification time as the two-second `DT`: UTC seconds cut to the even second below
// (the DOS date-time step), so two times compare equal exactly when they fall in the same
// two-second step. Never local time: its last hour of summer time comes twice a year.
int64_t TwoSecondTime(int64_t unixSeconds);

// Seconds by which local time is ahead of UTC at that moment (negative west of Greenwich).
int64_t LocalOffsetSeconds(int64_t unixSeconds);

// Local time of a Unix time, as a TDateTime with milliseconds.
TDateTime LocalDateTime(int64_t unixSeconds, int32_t nanoseconds = 0);

// Calendar parts of a Unix time in local time (milliseconds zero).
DateTimeParts LocalCalendar(int64_t unixSeconds);
// The Unix time of a local calendar time; a time that local time skips or repeats (the change
// to or from summer time) takes the system's reading of it.
int64_t UnixTimeOfLocal(const DateTimeParts& parts);

}  // namespace twinfold::platform

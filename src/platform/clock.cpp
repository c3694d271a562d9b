/*
 * Converts between Unix seconds and local calendar parts through localtime_r and mktime, and gives
 * one process-wide clock for local wall time and steady milliseconds.
 */
#include "platform/clock.h"

#include <time.h>

#include <chrono>

namespace twinfold::platform {

namespace {

DateTimeParts LocalParts(int64_t unixSeconds) {
    const time_t seconds = static_cast<time_t>(unixSeconds);
    struct tm local = {};
    localtime_r(&seconds, &local);
    DateTimeParts parts;
    // struct tm counts years from 1900 and months from 0, so both are shifted to calendar numbers;
    // milliseconds are left at 0 for the caller.
    parts.date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    parts.time = {local.tm_hour, local.tm_min, local.tm_sec, 0};
    return parts;
}

class SystemClockImpl final : public Clock {
  public:
    TDateTime Now() override {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        return LocalDateTime(now.tv_sec, static_cast<int32_t>(now.tv_nsec));
    }

    int64_t SteadyMs() override {
        // Read from the steady clock, which changes to the system time do not move, so differences
        // give elapsed time.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace

Clock& SystemClock() {
    static SystemClockImpl instance;  // stateless
    return instance;
}

int64_t TwoSecondTime(int64_t unixSeconds) {
    // Clears the low bit: 7 gives 6, and -3 gives -4.
    return unixSeconds - (unixSeconds & 1);  // the even second below, before 1970 too
}

int64_t LocalOffsetSeconds(int64_t unixSeconds) {
    const time_t seconds = static_cast<time_t>(unixSeconds);
    struct tm local = {};
    // 0 when the time cannot be converted; e.g. a zone two hours east of UTC gives 7200.
    if (localtime_r(&seconds, &local) == nullptr) return 0;
    return local.tm_gmtoff;
}

TDateTime LocalDateTime(int64_t unixSeconds, int32_t nanoseconds) {
    DateTimeParts parts = LocalParts(unixSeconds);
    // 999999999 nanoseconds give 999 milliseconds: the value is truncated, never rounded up to the
    // next second.
    parts.time.millisecond = nanoseconds / 1000000;
    return EncodeDateTime(parts);
}

DateTimeParts LocalCalendar(int64_t unixSeconds) {
    return LocalParts(unixSeconds);
}

int64_t UnixTimeOfLocal(const DateTimeParts& parts) {
    struct tm local = {};
    local.tm_year = parts.date.year - 1900;
    local.tm_mon = parts.date.month - 1;
    local.tm_mday = parts.date.day;
    local.tm_hour = parts.time.hour;
    local.tm_min = parts.time.minute;
    local.tm_sec = parts.time.second;
    local.tm_isdst = -1;  // let the zone's rules say whether summer time was in force
    return static_cast<int64_t>(mktime(&local));
}

}  // namespace twinfold::platform

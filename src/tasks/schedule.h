#pragma once
// When a task runs next, and whether it is due now. Pure functions of the task and the clock
// reading, so the once-a-second tick can be tested by stepping time.

#include "common/date_time.h"
#include "common/task.h"

namespace twinfold {

// One minute as a fraction of a day.
constexpr double kOneMinute = 1.0 / 1440.0;

// Sets `Ostal`: days to the next run (negative once a one-time task has passed). A weekday task
// with no weekday ticked keeps its previous value.
void RecalcRemaining(AListZadan& task, TDateTime now);

struct DueContext {
    TDateTime now = 0;
    bool RunAllAtStart = false;
    bool RunTodaysPassed = false;
    bool StartupRunPending = false;
};

// True when the task's run falls in the minute just begun, or the start-up run wants it.
// Paused and already-triggered tasks are the caller's to filter.
bool IsTaskDue(const AListZadan& task, const DueContext& context);

}  // namespace twinfold

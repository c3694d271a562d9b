#pragma once
// The next scheduled run of the task list, for the tray's hint and the notice that tasks run
// only while the program runs.

#include <optional>
#include <vector>

#include "common/date_time.h"
#include "common/task.h"

namespace twinfold {

struct NextRun {
    TDateTime when = 0;
    TaskPtr task;
};

// When the task runs next, after `now`; empty for a passed one-time task and for a weekday task
// without a day. Pause is not looked at.
std::optional<TDateTime> NextRunOf(const AListZadan& task, TDateTime now);

// The soonest run still to come of the tasks not on pause; empty when none will run (no task,
// all paused or passed, weekday tasks without a day).
std::optional<NextRun> FindNextRun(const std::vector<TaskPtr>& tasks, TDateTime now);

}  // namespace twinfold

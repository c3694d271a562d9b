/*
 * Finds when a task next runs by calling RecalcRemaining on a copy that holds only the schedule
 * fields. It then picks the soonest such time among the tasks not on pause.
 */
#include "tasks/next_run.h"

#include <algorithm>

#include "tasks/schedule.h"

namespace twinfold {

std::optional<TDateTime> NextRunOf(const AListZadan& task, TDateTime now) {
    // Refused here because RecalcRemaining would leave Ostal at whatever value the probe held for
    // a task with no day ticked.
    if (!task.IsDateTask() &&
        std::none_of(task.DnNedel.begin(), task.DnNedel.end(), [](bool d) { return d; }))
        return std::nullopt;
    // The list's own remaining times stay the tick's.
    AListZadan probe;
    probe.Date = task.Date;
    probe.Time = task.Time;
    probe.DnNedel = task.DnNedel;
    RecalcRemaining(probe, now);
    // A zero or negative remaining time means a one-time task whose moment has passed.
    if (probe.Ostal <= 0) return std::nullopt;
    return now + probe.Ostal;
}

std::optional<NextRun> FindNextRun(const std::vector<TaskPtr>& tasks, TDateTime now) {
    std::optional<NextRun> next;
    for (const TaskPtr& task : tasks) {
        if (task->NaPause) continue;
        const std::optional<TDateTime> when = NextRunOf(*task, now);
        // The strict less-than keeps the earlier task in the list when two runs fall at the same
        // time.
        if (when && (!next || *when < next->when)) next = NextRun{*when, task};
    }
    return next;
}

}  // namespace twinfold

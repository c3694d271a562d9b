#include "tasks/next_run.h"

#include <algorithm>

#include "tasks/schedule.h"

namespace twinfold {

std::optional<NextRun> FindNextRun(const std::vector<TaskPtr>& tasks, TDateTime now) {
    std::optional<NextRun> next;
    for (const TaskPtr& task : tasks) {
        if (task->NaPause) continue;
        if (!task->IsDateTask() &&
            std::none_of(task->DnNedel.begin(), task->DnNedel.end(), [](bool d) { return d; }))
            continue;
        // The list's own remaining times stay the tick's.
        AListZadan probe;
        probe.Date = task->Date;
        probe.Time = task->Time;
        probe.DnNedel = task->DnNedel;
        RecalcRemaining(probe, now);
        if (probe.Ostal <= 0) continue;
        const TDateTime when = now + probe.Ostal;
        if (!next || when < next->when) next = NextRun{when, task};
    }
    return next;
}

}  // namespace twinfold

/*
 * Builds run-queue entries and switches the run commands. NewQueueEntry stamps and appends every
 * entry made here, and QueueScheduledTask fills such an entry from a task, keeping a pointer back
 * to it. ReleaseRunQueue frees each entry's lists before emptying the queue.
 */
#include "engine/run_queue.h"

#include <cmath>

#include "tasks/schedule.h"

namespace twinfold {

TaskPtr NewQueueEntry(const EngineContext& ctx) {
    auto entry = std::make_shared<AListZadan>();
    InitTask(*entry, false);
    const TDateTime now = ctx.clock.Now();
    // The whole part is the date and the fraction the time of day: a now of 45000.75 gives Date
    // 45000 and Time 0.75.
    entry->Date = static_cast<int32_t>(std::floor(now));
    entry->Time = now - std::floor(now);
    ctx.state.RunQueue.push_back(entry);
    return entry;
}

void QueueScheduledTask(const EngineContext& ctx, const TaskPtr& task, bool withSchedule) {
    // While the commands are disabled no entry is made at all, not even an empty one.
    if (!ctx.state.RunCommandsEnabled) return;
    const TaskPtr entry = NewQueueEntry(ctx);
    entry->Otkuda = task->Otkuda;
    entry->Kuda = task->Kuda;
    entry->OsnZadan = task;
    entry->FromTaskList = true;
    if (withSchedule) {
        entry->Date = task->Date;
        entry->Time = task->Time;
    }
}

void ReleaseTaskLists(AListZadan& task) {
    FreeTaskLists(task);
}

void ReleaseRunQueue(ProgramState& state) {
    for (const TaskPtr& entry : state.RunQueue) ReleaseTaskLists(*entry);
    state.RunQueue.clear();
}

void SetRunCommandsEnabled(const EngineContext& ctx, bool enable) {
    // Disabling takes effect only with MainThreadCopy set, while enabling always does, and the
    // views are told only when the state is set.
    if (!enable && !ctx.state.settings.MainThreadCopy) return;
    ctx.state.RunCommandsEnabled = enable;
    ctx.ui.RunCommandsEnabledChanged(enable);
}

void RecalcAllRemaining(ProgramState& state, TDateTime now) {
    for (const TaskPtr& task : state.TaskList) RecalcRemaining(*task, now);
}

}  // namespace twinfold

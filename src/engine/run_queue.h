#pragma once
// The run queue: entries made for exactly one run each, and the switch that keeps new runs out
// while a main-thread run is going on.

#include "common/program_state.h"
#include "engine/engine_context.h"

namespace twinfold {

// A new entry in the empty state, stamped with the current date and time, appended to RunQueue.
TaskPtr NewQueueEntry(const EngineContext& ctx);

// Queues a scheduled task (nothing while the run commands are disabled). The entry refers back
// to the task; `withSchedule` copies the task's date and time over the stamp.
void QueueScheduledTask(const EngineContext& ctx, const TaskPtr& task, bool withSchedule);

// Empties a task's or entry's three file lists.
void ReleaseTaskLists(AListZadan& task);

// Releases every entry still queued.
void ReleaseRunQueue(ProgramState& state);

// Disables the run commands during a main-thread run (they stay enabled in the multi-threaded
// mode) and enables them again; the views follow.
void SetRunCommandsEnabled(const EngineContext& ctx, bool enable);

// Recomputes the remaining time of every task.
void RecalcAllRemaining(ProgramState& state, TDateTime now);

}  // namespace twinfold

#include "tasks/scheduler.h"

#include "engine/run_queue.h"
#include "tasks/schedule.h"

namespace twinfold {

Scheduler::Scheduler(const EngineContext& ctx, RunDriver& driver, SaveAfterRemoval saveData,
                     std::function<void()> onCloseTimerStarted)
    : ctx_(ctx),
      driver_(driver),
      saveData_(std::move(saveData)),
      onCloseTimerStarted_(std::move(onCloseTimerStarted)) {}

void Scheduler::Timer_StatusTimer() {
    ProgramState& state = ctx_.state;
    const Settings& settings = state.settings;
    const TDateTime now = ctx_.clock.Now();
    RecalcAllRemaining(state, now);
    ctx_.ui.TaskListChanged();

    DueContext due;
    due.now = now;
    due.RunAllAtStart = settings.RunAllAtStart;
    due.RunTodaysPassed = settings.RunTodaysPassed;
    due.StartupRunPending = state.StartupRunPending;

    // A tick that comes while a run is being analysed or dispatched (the run keeps the window
    // alive) only refreshes the times: the list may not change under the run.
    if (driver_.Busy()) return;

    bool queued = false;
    std::vector<TaskPtr> removed;
    for (size_t i = 0; i < state.TaskList.size();) {
        const TaskPtr task = state.TaskList[i];
        const bool isDue = !task->BilZadan && !task->NaPause && IsTaskDue(*task, due);
        if (settings.DeletePassedTasks && !task->NaPause && task->IsDateTask() && task->Ostal < 0) {
            if (isDue) {
                const size_t before = state.RunQueue.size();
                QueueScheduledTask(ctx_, task, true);
                if (state.RunQueue.size() > before) {
                    state.RunQueue.back()->OsnZadan.reset();
                    queued = true;
                }
            }
            state.TaskList.erase(state.TaskList.begin() + static_cast<long>(i));
            ctx_.ui.TaskListChanged();
            removed.push_back(task);
            continue;
        }
        if (isDue) {
            const size_t before = state.RunQueue.size();
            QueueScheduledTask(ctx_, task, true);
            queued = queued || state.RunQueue.size() > before;
        }
        // The next occurrence is less than a minute away: it may be triggered again.
        if (task->Ostal >= 0 && task->Ostal < kOneMinute) task->BilZadan = false;
        ++i;
    }
    if (!removed.empty() && saveData_) saveData_(removed);
    if (queued) driver_.StartRun(false, false, "");
    // The start-up run took every task due at start in this tick, even when it found nothing to
    // do; left armed, it would run at once any task added later.
    state.StartupRunPending = false;

    if (settings.RunAllAtStart && settings.CloseAfterSync && !closeAtMs_) {
        const ProgressSnapshot progress = state.progress.Snapshot();
        if (progress.total <= progress.done) {
            closeAtMs_ = ctx_.clock.SteadyMs() + kCloseDelayMs;
            if (onCloseTimerStarted_) onCloseTimerStarted_();
        }
    }
}

bool Scheduler::CloseTimerDue() {
    return closeAtMs_ && ctx_.clock.SteadyMs() >= *closeAtMs_;
}

void Scheduler::Timer_CloseProgTimer() {
    ctx_.state.AbortRequested = true;
    ctx_.state.SyncRunning = false;
}

}  // namespace twinfold

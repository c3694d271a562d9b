#include "tasks/scheduler.h"

#include <algorithm>

#include "engine/run_queue.h"
#include "tasks/schedule.h"

namespace twinfold {

Scheduler::Scheduler(const EngineContext& ctx, RunDriver& driver, SaveAfterRemoval saveData,
                     std::function<void()> onCloseTimerStarted)
    : ctx_(ctx),
      driver_(driver),
      saveData_(std::move(saveData)),
      onCloseTimerStarted_(std::move(onCloseTimerStarted)) {}

namespace {

bool InList(const std::vector<TaskPtr>& list, const TaskPtr& task) {
    return std::find(list.begin(), list.end(), task) != list.end();
}

}  // namespace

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

    auto isWaiting = [this](const TaskPtr& task) {
        return std::any_of(waiting_.begin(), waiting_.end(),
                           [&](const std::weak_ptr<AListZadan>& w) { return w.lock() == task; });
    };
    for (const TaskPtr& task : state.TaskList) {
        if (!task->BilZadan && !task->NaPause && IsTaskDue(*task, due) && !isWaiting(task))
            waiting_.push_back(task);
        // The next occurrence is less than a minute away: it may be triggered again.
        if (task->Ostal >= 0 && task->Ostal < kOneMinute) task->BilZadan = false;
    }
    // A tick that comes while a run is being analysed or dispatched (the run keeps the window
    // alive, and its question may wait for the user) leaves the due tasks waiting: the list may
    // not change under the run, and nothing due is lost.
    if (driver_.Busy()) return;

    bool queued = false;
    for (const std::weak_ptr<AListZadan>& weak : waiting_) {
        const TaskPtr task = weak.lock();
        // Removed or paused by the user meanwhile: nothing to run.
        if (!task || task->NaPause || !InList(state.TaskList, task)) continue;
        const size_t before = state.RunQueue.size();
        QueueScheduledTask(ctx_, task, true);
        queued = queued || state.RunQueue.size() > before;
    }
    waiting_.clear();
    if (queued) driver_.StartRun(false, false, "");
    // The start-up run took every task due at start in this tick, even when it found nothing to
    // do; left armed, it would run at once any task added later.
    state.StartupRunPending = false;

    // A passed one-time task goes once it has run, or when its time passed with no run of it
    // in this session (as ever); one whose run was refused or interrupted is a missed backup
    // and stays, shown as such, for the user to see and run or remove.
    std::vector<TaskPtr> removed;
    for (size_t i = 0; i < state.TaskList.size();) {
        const TaskPtr task = state.TaskList[i];
        const bool passed = task->IsDateTask() && !task->NaPause && task->Ostal < 0;
        const bool neverRun = task->LastRun == AListZadan::RunMark::None &&
                              task->Ostal < -kOneMinute && !isWaiting(task);
        if (passed && settings.DeletePassedTasks &&
            (task->LastRun == AListZadan::RunMark::Ran || neverRun)) {
            state.TaskList.erase(state.TaskList.begin() + static_cast<long>(i));
            removed.push_back(task);
            continue;
        }
        ++i;
    }
    if (!removed.empty()) {
        ctx_.ui.TaskListChanged();
        if (saveData_) saveData_(removed);
    }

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

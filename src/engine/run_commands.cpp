#include "engine/run_commands.h"

#include <cmath>

#include "common/language_table.h"
#include "engine/file_ops.h"
#include "engine/run_queue.h"
#include "engine/run_report.h"
#include "engine/validation.h"

namespace twinfold {

namespace {

constexpr int kRunTaskQuestionRow = 63;  // "Запустить задание"
constexpr int kAllTasksDoneRow = 138;  // "Синхронизация заданий завершена"
// A little over a minute: a remembered task is not due again the same day.
constexpr double kRememberedTaskLead = 6.95e-4;
const std::string kFifteenSpaces(15, ' ');

std::string RunQuestion(const EngineContext& ctx, const std::string& pairText) {
    return ctx.Text(kRunTaskQuestionRow) + ": \r\r" + kFifteenSpaces + pairText + " ?";
}

}  // namespace

bool ConfirmAndQueue(const EngineContext& ctx, const std::string& source,
                     const std::string& destination, const std::string& /*pairText*/) {
    // The question names where the mirror really goes, whichever way the pair was dragged.
    if (!ctx.ui.ConfirmBox(
            RunQuestion(ctx, MirrorPairText(source, destination, ctx.state.settings.CopyOnlyFiles)),
            true))
        return false;
    const TaskPtr entry = NewQueueEntry(ctx);
    entry->Otkuda = source;
    entry->Kuda = destination;
    return true;
}

void RememberSync(const EngineContext& ctx, const std::string& source,
                  const std::string& destination) {
    ProgramState& state = ctx.state;
    if (!state.settings.RememberSyncs) return;
    for (const std::string* path : {&source, &destination}) {
        if (PathFitsDataFile(*path)) continue;
        ctx.ui.WarningBox(ctx.Text(kPathTooLongRow) + "  " + *path, false, BoxPicture::Alarmed);
        return;
    }
    auto task = std::make_shared<AListZadan>();
    InitTask(*task, true);
    task->BilZadan = true;
    task->Otkuda = source;
    task->Kuda = destination;
    task->Date = 0;
    const TDateTime earlier = ctx.clock.Now() - kRememberedTaskLead;
    task->Time = earlier - std::floor(earlier);
    state.TaskList.push_back(task);
    ctx.ui.TaskListChanged();
    RecalcAllRemaining(state, ctx.clock.Now());
    state.MarkModified();
}

bool RunSelectedTasks(const EngineContext& ctx, RunDriver& driver,
                      const std::vector<TaskPtr>& selected) {
    ProgramState& state = ctx.state;
    if (selected.empty() || driver.Busy()) return false;
    state.AbortRequested = false;
    // No question of its own: the run's plan, which names the pair and what will change, is
    // the one question a task started from the list gets.
    for (const TaskPtr& task : selected) {
        if (state.AbortRequested) break;
        QueueScheduledTask(ctx, task, false);
    }
    if (state.RunQueue.empty()) return false;
    driver.StartRun(true, false, "");
    return true;
}

bool RunAllTasks(const EngineContext& ctx, RunDriver& driver) {
    ProgramState& state = ctx.state;
    if (driver.Busy()) return false;
    state.AbortRequested = false;
    // A copy: the run may change the list (a remembered pair, a removed task).
    const std::vector<TaskPtr> tasks = state.TaskList;
    for (const TaskPtr& task : tasks) {
        if (state.AbortRequested) break;
        if (!task->NaPause) QueueScheduledTask(ctx, task, false);
    }
    if (state.RunQueue.empty()) return false;
    driver.StartRun(true, false, "");
    if (state.settings.MainThreadCopy) {
        const std::string done = ctx.Text(kAllTasksDoneRow);
        BuildPopupText(ctx, nullptr,
                       done + "<br>" + DateText(ctx.clock.Now(), state.Formats) + " " +
                           LongTimeText(ctx.clock.Now(), state.Formats),
                       "", 0, 0, 0, false);
        if (ctx.ui.MainWindowVisible()) ctx.ui.WarningBox(done, true, BoxPicture::Laughing);
    }
    return true;
}

bool RepeatHistory(const EngineContext& ctx, RunDriver& driver,
                   const std::vector<HistoryPtr>& selected) {
    ProgramState& state = ctx.state;
    if (selected.empty() || driver.Busy()) return false;
    state.AbortRequested = false;
    if (selected.size() == 1) {
        const AListZadany& record = *selected.front();
        if (!ConfirmAndQueue(ctx, record.Otkuda, record.Kuda,
                             PairText(record.Otkuda, record.Kuda, true)))
            return false;
    } else {
        for (const HistoryPtr& record : selected) {
            if (state.AbortRequested || !state.RunCommandsEnabled) break;
            const TaskPtr entry = NewQueueEntry(ctx);
            entry->Otkuda = record->Otkuda;
            entry->Kuda = record->Kuda;
        }
    }
    if (state.RunQueue.empty()) return false;
    driver.StartRun(true, true, "");
    return true;
}

void ClearHistory(const EngineContext& ctx) {
    // Reports not yet shown stay queued: they are news of runs the user has not seen yet.
    ctx.state.HistoryList.clear();
    ctx.ui.HistoryChanged();
    ctx.ui.AckBeep();
}

void TogglePauseAll(const EngineContext& ctx) {
    const bool paused = !ctx.state.Paused.load();
    ctx.state.Paused = paused;
    ctx.ui.PauseStateChanged(paused);
    ctx.ui.AckBeep();
}

void AbortAll(const EngineContext& ctx) {
    ctx.state.SyncInterrupted = true;
    ctx.state.AbortRequested = true;
    ctx.state.SyncRunning = false;
    SetRunCommandsEnabled(ctx, true);
    ctx.ui.AckBeep();
}

}  // namespace twinfold

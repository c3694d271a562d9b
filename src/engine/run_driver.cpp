#include "engine/run_driver.h"

#include <unordered_set>

#include "common/paths.h"
#include "engine/analysis.h"
#include "engine/execution.h"
#include "engine/file_ops.h"
#include "engine/run_queue.h"
#include "engine/run_report.h"
#include "engine/run_texts.h"
#include "engine/scan.h"
#include "engine/validation.h"
#include "engine/window_relief.h"

namespace twinfold {

namespace {

constexpr int kNoDestinationDriveRow = 120;  // "Резервный диск не существует"
constexpr int kInterruptedRow = 130;         // "Синхронизация прервана"
constexpr int kIdenticalRow = 131;           // "Папки идентичны"
constexpr int kFinishedRow = 137;            // "Синхронизация завершена"
const std::string kFifteenSpaces(15, ' ');

// A run nobody started by hand must not mirror an empty source over a full mirror: that is
// how an unmounted or failed source drive looks, and the mirror is the only copy left.
// The analysis keeps only what differs, so the source's own top level is read again here.
bool LooksLikeMissingSource(const EngineContext& ctx, const AListZadan& entry) {
    if (entry.kud <= 0) return false;
    FileListOwner top;
    const ScanOptions options = ScanOptions::From(ctx.state.settings);
    return ReadLevel(ctx.fs, AddBackslash(entry.Otkuda), top.list, options, nullptr).ok() &&
           top.list.empty();
}

// An unattended run never creates the destination folder itself: a missing one is how an
// unplugged backup drive looks, and creating it would fill the disk under its mount point.
bool DestinationMissing(const EngineContext& ctx, const AListZadan& entry) {
    platform::EntryInfo info;
    return !ctx.fs.Lstat(RemoveTrailingSlash(entry.Kuda), info).ok();
}

std::string EmptySourceText(const EngineContext& ctx) {
    std::string text = ctx.Text(kEmptySourceRow);
    if (!text.empty()) return text;
    // A language file made before this row existed: the built-in row of its language.
    const BuiltInTable* table = BuiltInLanguage(ctx.state.settings.LanguageIndex);
    return std::string((table != nullptr ? *table : kRussianTable)[kEmptySourceRow]);
}

void ClearCounts(AListZadan& entry) {
    entry.kud = entry.kei = entry.kzm = 0;
    entry.kudRzm = entry.keiRzm = entry.kzmRzm = 0;
}

}  // namespace

RunDriver::RunDriver(const EngineContext& ctx)
    : ctx_(ctx),
      dispatcher_(ctx, [this](const EngineContext& runCtx, const TaskPtr& entry, bool byHand,
                              bool fromHistory) { RunTask(runCtx, entry, byHand, fromHistory); }) {}

RunDriver::~RunDriver() {
    dispatcher_.WaitAll();
}

void RunDriver::StartRun(bool byHand, bool fromHistory, const std::string& pairText) {
    // A run is being analysed or dispatched: it releases, without running them, the entries
    // queued meanwhile (callers check Busy() before queueing, so none should be).
    if (Busy()) return;
    ++busy_;
    SetRunCommandsEnabled(ctx_, false);
    RunQueuedTasks(byHand, fromHistory, pairText);
    SetRunCommandsEnabled(ctx_, true);
    --busy_;
}

void RunDriver::SettleEntryWithNothingToDo(const TaskPtr& entry, const std::string& pairText,
                                           const std::string& message, bool ensureMirror,
                                           bool byHand, bool fromHistory, size_t queuedAtStart,
                                           TDateTime start) {
    ProgramState& state = ctx_.state;
    if (ensureMirror) {
        // An empty source still gets its mirror folder.
        EnsureFolder(ctx_, AddBackslash(WriteFolder(*entry, state.settings.CopyOnlyFiles)), true,
                     "", "");
    }
    StartHistoryEntry(ctx_, pairText + "  -  " + message, entry->Otkuda, entry->Kuda, fromHistory,
                      0, ctx_.clock.Now() - start, start);
    if (state.settings.PopupIfIdentical) {
        BuildPopupText(ctx_, entry.get(), pairText, message, 0, -1, -1.0, false);
    }
    if (byHand && queuedAtStart == 1) {
        if (state.settings.ShowWarnings && state.settings.WarnIfIdentical) {
            ctx_.ui.WarningBox(pairText + "\r\r" + kFifteenSpaces + message, true,
                               BoxPicture::Neutral);
        } else {
            ctx_.ui.AckBeep();
        }
    }
}

void RunDriver::RunQueuedTasks(bool byHand, bool fromHistory, const std::string& pairText) {
    ProgramState& state = ctx_.state;
    const TDateTime start = ctx_.clock.Now();
    state.AbortRequested = false;
    state.SyncInterrupted = false;
    RecalcAllRemaining(state, start);
    const size_t queuedAtStart = state.RunQueue.size();
    state.RunPairsText.clear();
    bool largeRun = false;
    if (!ctx_.ui.ProgressShown()) state.progress.Reset(0);
    RunCounts sums;
    std::unordered_set<const AListZadan*> analysed;

    // Analysis pass.
    for (size_t i = 0; i < state.RunQueue.size();) {
        const TaskPtr entry = state.RunQueue[i];
        if (const TaskPtr task = entry->OsnZadan.lock()) task->BilZadan = true;
        if (state.AbortRequested) {
            ReleaseRunQueue(state);
            return;
        }
        const std::string entryPair = queuedAtStart == 1 && !pairText.empty()
                                          ? pairText
                                          : PairText(entry->Otkuda, entry->Kuda, true);
        std::string message;
        bool ensureMirror = false;
        if (!byHand && DestinationMissing(ctx_, *entry)) {
            message = ctx_.Text(kNoDestinationDriveRow);
            entry->SizeK = -1;
            ClearCounts(*entry);
        } else {
            AnalyseTask(ctx_, *entry, entryPair, message);
            // Refused tasks carry their reason; only a task that passed the checks gets its
            // mirror, and only inside an existing Kuda: nothing here was confirmed.
            ensureMirror = (message.empty() || message == ctx_.Text(kIdenticalRow)) &&
                           !DestinationMissing(ctx_, *entry);
        }
        if (!byHand && LooksLikeMissingSource(ctx_, *entry)) {
            message = EmptySourceText(ctx_);
            ClearCounts(*entry);
            ensureMirror = false;
        }
        const RunCounts counts = RunCounts::Of(*entry);
        sums += counts;
        largeRun = largeRun || entry->pshl;
        if (counts.Entries() == 0) {
            state.RunQueue.erase(state.RunQueue.begin() + static_cast<long>(i));
            ReleaseTaskLists(*entry);
            SettleEntryWithNothingToDo(entry, entryPair, message, ensureMirror, byHand, fromHistory,
                                       queuedAtStart, start);
            continue;
        }
        analysed.insert(entry.get());
        ++i;
    }
    if (state.RunQueue.empty()) return;

    if (byHand && (sums.Entries() == 0 ||
                   !ctx_.ui.ConfirmBox(ConfirmationText(state.Language, sums), true))) {
        ReleaseRunQueue(state);
        return;
    }

    state.SyncRunning = true;
    if (ctx_.ui.MainWindowVisible() && largeRun) ctx_.ui.OpenProgressDisplay();

    // Run pass.
    std::string lastPair =
        queuedAtStart == 1 && !pairText.empty()
            ? pairText
            : PairText(state.RunQueue.front()->Otkuda, state.RunQueue.front()->Kuda, true);
    while (!state.RunQueue.empty()) {
        if (state.AbortRequested) {
            ReleaseRunQueue(state);
            break;
        }
        const TaskPtr entry = state.RunQueue.front();
        state.RunQueue.erase(state.RunQueue.begin());
        // Never run what nobody analysed or confirmed (queued while this run went on).
        if (!analysed.count(entry.get())) {
            ReleaseTaskLists(*entry);
            continue;
        }
        if (queuedAtStart > 1) lastPair = PairText(entry->Otkuda, entry->Kuda, true);
        dispatcher_.DispatchTask(entry, byHand, fromHistory);
        if (!state.settings.MainThreadCopy) WaitPumping(ctx_, 200);
    }

    if (!state.settings.ShowWarnings && (byHand || ctx_.ui.MainWindowVisible())) ctx_.ui.AckBeep();
    state.StartupRunPending = false;

    if (state.settings.MainThreadCopy) {
        ctx_.ui.CloseProgressDisplay();
        if (byHand && state.settings.ShowWarnings) {
            if (state.SyncInterrupted) {
                ctx_.ui.WarningBox(lastPair + "\r\r" + kFifteenSpaces + ctx_.Text(kInterruptedRow),
                                   true, BoxPicture::Alarmed);
            } else {
                ctx_.ui.WarningBox(lastPair + "\r\r" + kFifteenSpaces + ctx_.Text(kFinishedRow),
                                   false, BoxPicture::Laughing);
            }
        }
    }
}

void RunDriver::RunTask(const EngineContext& ctx, const TaskPtr& entry, bool /*byHand*/,
                        bool fromHistory) {
    ProgramState& state = ctx.state;
    const TDateTime start = ctx.clock.Now();
    if (state.AbortRequested) return;
    const std::string pairText = PairText(entry->Otkuda, entry->Kuda, true);
    const HistoryPtr record =
        StartHistoryEntry(ctx, pairText, entry->Otkuda, entry->Kuda, fromHistory, -1, -1.0, start);

    const bool hadWork = RunCounts::Of(*entry).Entries() > 0;
    // The main-thread mode still runs one task at a time while the driver waits, but the steps
    // go to a helper: a disk that stalls on one file must not hold the window's events.
    WorkKeepingWindowAlive(ctx, [&entry](const EngineContext& here) { ExecuteTask(here, *entry); });
    TDateTime duration = 0;
    int64_t deleted = 0, copied = 0;
    std::string result = pairText;
    if (hadWork) {
        duration = ctx.clock.Now() - start;
        deleted = entry->kudRzm;
        copied = entry->keiRzm + entry->kzmRzm;
        BuildPopupText(ctx, entry.get(), pairText, "", deleted, copied, duration,
                       state.SyncInterrupted || state.AbortRequested);
        // An abort that came before the first entry still marks the run interrupted, though
        // the execution set SyncRunning again when it started.
        if (!state.SyncRunning || state.AbortRequested)
            result = pairText + "  -  " + ctx.Text(kInterruptedRow);
    }
    const TaskPtr task = entry->OsnZadan.lock();
    if (deleted + copied == 0) {
        if ((entry->SizeO < 0 || entry->SizeK < 0) && task) {
            task->BilZadan = true;
            int64_t sourceSum = 0, destinationSum = 0;
            ComputeFolderSizes(ctx, *task, sourceSum, destinationSum);
            entry->SizeO = task->SizeO;
            entry->SizeK = task->SizeK;
            ctx.OnMainThread([&ui = ctx.ui] { ui.TaskListChanged(); });
        }
        // Unknown sizes (-1 on both sides) say nothing: a run whose every file failed is not
        // "identical".
        if (entry->SizeO >= 0 && entry->SizeO == entry->SizeK)
            result = pairText + "  -  " + ctx.Text(kIdenticalRow);
    }
    result += "  -  " + CountsText(state.Language, RunCounts::Of(*entry));
    FinishHistoryEntry(ctx, record, result, deleted + copied, duration);
    ReleaseTaskLists(*entry);
    if (task) {
        task->BilZadan = true;
        int64_t sourceSum = 0, destinationSum = 0;
        ComputeFolderSizes(ctx, *task, sourceSum, destinationSum);
        ctx.OnMainThread([&ui = ctx.ui] { ui.TaskListChanged(); });
    }
}

}  // namespace twinfold

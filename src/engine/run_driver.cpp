#include "engine/run_driver.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/language_table.h"
#include "common/paths.h"
#include "engine/analysis.h"
#include "engine/attribute_fixes.h"
#include "engine/deletion_guard.h"
#include "engine/destination_rules.h"
#include "engine/execution.h"
#include "engine/file_ops.h"
#include "engine/held_deletion_approval.h"
#include "engine/run_queue.h"
#include "engine/run_report.h"
#include "engine/run_texts.h"
#include "engine/scan.h"
#include "engine/validation.h"
#include "engine/window_relief.h"

namespace twinfold {

namespace {

constexpr int kInterruptedRow = 130;  // "Синхронизация прервана"
constexpr int kFinishedRow = 137;     // "Синхронизация завершена"
const std::string kFifteenSpaces(15, ' ');

}  // namespace

// A run nobody watches must not mirror an empty source over a full mirror: that is
// how an unmounted or failed source drive looks, and the mirror is the only copy left.
// The analysis keeps only what differs, so the source's own top level is read again here.
bool LooksLikeMissingSource(const EngineContext& ctx, const AListZadan& entry) {
    if (entry.kud <= 0) return false;
    FileListOwner top;
    std::vector<std::string> overLimit;  // files left out for their size are still there
    const ScanOptions options = ScanOptions::From(ctx.state.settings);
    return ReadLevel(ctx.fs, AddBackslash(entry.Otkuda), top.list, options, nullptr, &overLimit)
               .ok() &&
           top.list.empty() && overLimit.empty();
}

namespace {

// An unattended run never creates the destination folder itself: a missing one is how an
// unplugged backup drive looks, and creating it would fill the disk under its mount point.
bool DestinationMissing(const EngineContext& ctx, const AListZadan& entry) {
    platform::EntryInfo info;
    return !ctx.fs.Lstat(RemoveTrailingSlash(entry.Kuda), info).ok();
}

void ClearCounts(AListZadan& entry) {
    entry.kud = entry.kei = entry.kzm = entry.keiFolders = 0;
    entry.kudRzm = entry.keiRzm = entry.kzmRzm = 0;
}

void Refuse(AnalysisVerdict& verdict, std::string& message, const EngineContext& ctx, int row) {
    verdict = AnalysisVerdict{};
    verdict.refused = true;
    verdict.reasonRow = row;
    message = ctx.Text(row);
}

// A hand-started run onto a missing destination asks before anything is written: the drive
// may be unplugged, and creating the folder would fill the disk under its mount point.
std::string MissingDestinationQuestion(const EngineContext& ctx, const AListZadan& entry) {
    return ctx.Text(kMissingDestinationRow) + ": " + entry.Kuda + "\r\r" + kFifteenSpaces +
           ctx.Text(kDriveMayBeUnpluggedRow) + ".\r" + kFifteenSpaces +
           ctx.Text(kCreateAndMirrorRow) + "?\r\r" + kFifteenSpaces +
           MirrorPairText(entry.Otkuda, entry.Kuda, ctx.state.settings.CopyOnlyFiles);
}

// "The remembered drives cannot be read or written: PATH: REASON".
std::string DriveMemoryProblem(const EngineContext& ctx, const std::string& where,
                               platform::Status status) {
    return ctx.Text(kDriveMemoryRow) + ": " + where + ": " + status.Message();
}

std::string MirrorPair(const EngineContext& ctx, const AListZadan& entry) {
    return MirrorPairText(entry.Otkuda, entry.Kuda, ctx.state.settings.CopyOnlyFiles);
}

}  // namespace

RunDriver::RunDriver(const EngineContext& ctx)
    : ctx_(ctx),
      dispatcher_(ctx, [this](const EngineContext& runCtx, const TaskPtr& entry, bool byHand,
                              bool fromHistory) { RunTask(runCtx, entry, byHand, fromHistory); }) {}

RunDriver::~RunDriver() {
    dispatcher_.WaitAll();
}

RunOutcome SettledOutcome(const AnalysisVerdict& verdict, const std::string& message,
                          std::vector<FailedEntry> failures, int64_t notKept) {
    RunOutcome outcome;
    outcome.AddFailures(std::move(failures), notKept);
    if (verdict.refused) {
        outcome.result = RunResult::Refused;
        outcome.reasonRow = verdict.reasonRow;
        outcome.reason = message;
    } else if (verdict.identical && outcome.FailureCount() == 0) {
        // Folders that could not be read were not compared: they are not "identical".
        outcome.result = RunResult::Identical;
    } else {
        outcome.result = RunResult::NothingToDo;
    }
    return outcome;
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
                                           const AnalysisVerdict& verdict,
                                           const std::string& analysisMessage, FailureLog& failures,
                                           bool byHand, bool fromHistory, size_t queuedAtStart,
                                           TDateTime start) {
    ProgramState& state = ctx_.state;
    // Refused tasks carry their reason; only a task that passed the checks gets its mirror, and
    // only inside an existing Kuda: nothing here was confirmed.
    if (!verdict.refused && !DestinationMissing(ctx_, *entry)) {
        // An empty source still gets its mirror folder.
        EngineContext settleCtx = ctx_;
        settleCtx.failures = &failures;
        EnsureFolder(settleCtx, AddBackslash(WriteFolder(*entry, state.settings.CopyOnlyFiles)),
                     true, "", "");
        WorkKeepingWindowAlive(settleCtx, [&entry](const EngineContext& here) {
            PruneVersionsOfUnchangedMirror(here, *entry);
        });
    }
    const int64_t notKept = failures.TakeNotKept();
    RunOutcome outcome = SettledOutcome(verdict, analysisMessage, failures.Take(), notKept);
    if (!verdict.refused) {
        outcome.versionRunsPruned = entry->versionRunsPruned;
        outcome.versionBytesPruned = entry->versionBytesPruned;
    }
    if (!verdict.refused)
        outcome.notices = DestinationRules(entry->Destination).Notices(state.Language);
    outcome.leftOut = failures.TakeLeftOut();
    const std::string message = SettledMessage(state.Language, outcome);
    NoteRunFailures(outcome.failures);
    if (!verdict.refused) {
        RememberMirrorDrive(ctx_, *entry);
        KeepOrForgetHeld(ctx_, *entry, 0);
    }
    // A refused run of a task leaves it marked missed; a one-time task then stays in the list.
    if (const TaskPtr task = entry->OsnZadan.lock())
        task->LastRun = verdict.refused ? AListZadan::RunMark::Missed : AListZadan::RunMark::Ran;
    LogRun(ctx_, *entry, byHand, start, ctx_.clock.Now() - start, outcome);
    StartHistoryEntry(ctx_, pairText, entry->Otkuda, entry->Kuda, fromHistory, outcome,
                      ctx_.clock.Now() - start, start);
    // Entries that could not be copied are reported like a run's failures, not as "nothing to do".
    const size_t failed = static_cast<size_t>(outcome.FailureCount());
    // A refused run always says so: a missed backup must not go unseen.
    if (state.settings.PopupIfIdentical || failed > 0 || verdict.refused) {
        BuildPopupText(ctx_, entry.get(), pairText, message, 0, -1, -1.0, false, failed,
                       verdict.refused);
    }
    if (byHand && queuedAtStart == 1) {
        if (failed > 0) {
            // Its closing box, which the run's end does not show for a run settled here.
        } else if (state.settings.ShowWarnings && state.settings.WarnIfIdentical) {
            std::string notices;
            for (const std::string& notice : outcome.notices)
                notices += "\r\r" + kFifteenSpaces + notice;
            ctx_.ui.WarningBox(
                MirrorPair(ctx_, *entry) + "\r\r" + kFifteenSpaces + message + notices, true,
                BoxPicture::Neutral);
        } else {
            ctx_.ui.AckBeep();
        }
    }
}

void RunDriver::ApproveHeldDeletions(const std::string& Otkuda, const std::string& Kuda) {
    if (Busy() || !ctx_.state.RunCommandsEnabled || dispatcher_.Running() > 0) return;
    ++busy_;
    SetRunCommandsEnabled(ctx_, false);
    ApproveHeldDeletionsAndTell(ctx_, heldDeletions_, Otkuda, Kuda);
    SetRunCommandsEnabled(ctx_, true);
    --busy_;
}

void RunDriver::RunQueuedTasks(bool byHand, bool fromHistory, const std::string& pairText) {
    ProgramState& state = ctx_.state;
    const TDateTime start = ctx_.clock.Now();
    state.AbortRequested = false;
    state.SyncInterrupted = false;
    RecalcAllRemaining(state, start);
    const size_t queuedAtStart = state.RunQueue.size();
    // Only these are this run's: one queued while its analysis pumps events waits unanalysed,
    // and the run pass drops it.
    std::unordered_set<const AListZadan*> queuedBefore;
    for (const TaskPtr& entry : state.RunQueue) queuedBefore.insert(entry.get());
    state.RunPairsText.clear();
    TakeRunFailures();
    TakeRunNoticeLines();
    bool largeRun = false;
    if (!ctx_.ui.ProgressShown()) state.progress.Reset(0);
    RunCounts sums;
    // Entries analysed and not yet dispatched. A dispatched one leaves the set at once: once its
    // run is over, an entry queued meanwhile may be made at the same address.
    std::unordered_set<const AListZadan*> analysed;
    const bool guarded = !byHand || unattended_;
    // Entries released without a run leave nothing behind for a later entry at their address.
    struct DropUnrun {
        RunDriver& driver;
        const std::unordered_set<const AListZadan*>& analysed;
        ~DropUnrun() {
            for (const AListZadan* entry : analysed) {
                RunOutcome dropped;
                driver.TakeAnalysisFailures(*entry, dropped);
            }
        }
    } dropUnrun{*this, analysed};

    TaskPtr lastSettled;
    bool memoryWarned = false;
    // Analysis pass.
    for (size_t i = 0; i < state.RunQueue.size();) {
        const TaskPtr entry = state.RunQueue[i];
        if (!queuedBefore.count(entry.get())) {
            ++i;
            continue;
        }
        if (const TaskPtr task = entry->OsnZadan.lock()) task->BilZadan = true;
        if (state.AbortRequested) {
            ReleaseRunQueue(state);
            return;
        }
        const std::string entryPair = queuedAtStart == 1 && !pairText.empty()
                                          ? pairText
                                          : PairText(entry->Otkuda, entry->Kuda, true);
        std::string message;
        AnalysisVerdict verdict;
        FailureLog failures;
        EngineContext analysisCtx = ctx_;
        analysisCtx.failures = &failures;
        // A path another program may have cut is refused for that reason by the checks.
        const bool destinationMissing = !PathMayBeCut(*entry) && DestinationMissing(ctx_, *entry);
        // Without the remembered drives an unplugged one cannot be told: an unattended run is
        // refused below, one started by hand goes on after a warning (one a run).
        std::string memoryProblem;
        int driveRow = DriveLooksMissing(*entry, memoryProblem);
        if (!memoryProblem.empty() && !guarded && !memoryWarned) {
            memoryWarned = true;
            // The same failure to remember this run's drive need not be told again.
            {
                std::lock_guard<std::mutex> lock(stateProblemsMutex_);
                toldStateProblems_.insert(memoryProblem);
            }
            ctx_.ui.WarningBox(
                memoryProblem + "\r\r" + kFifteenSpaces + ctx_.Text(kDriveCheckOffRow) + ".", false,
                BoxPicture::Alarmed);
        }
        if (destinationMissing) driveRow = 0;
        if (destinationMissing && !guarded &&
            !ctx_.ui.AskDefaultNo(MissingDestinationQuestion(ctx_, *entry))) {
            // No writes nothing and leaves no record, as a declined confirmation.
            state.RunQueue.erase(state.RunQueue.begin() + static_cast<long>(i));
            ReleaseTaskLists(*entry);
            continue;
        }
        // A destination that has moved to another file system since its mirror was made, or
        // an empty one that has lost its mirror, is how an unplugged drive's mount folder looks.
        // Said as a person would first, the technical reason after.
        if (driveRow != 0 && !guarded &&
            !ctx_.ui.AskWithActions(ctx_.Text(kDriveNotPluggedInRow) + ".\r\r" + kFifteenSpaces +
                                        ctx_.Text(driveRow) + ": " + entry->Kuda + "\r\r" +
                                        kFifteenSpaces + MirrorPair(ctx_, *entry),
                                    ctx_.Text(kRunAnywayRow), ctx_.Text(kCancelRow))) {
            state.RunQueue.erase(state.RunQueue.begin() + static_cast<long>(i));
            ReleaseTaskLists(*entry);
            continue;
        }
        // A mirror folder made from another source holds that source's backup.
        const std::string otherSource =
            destinationMissing || driveRow != 0 ? std::string() : OtherSourceOfMirror(*entry);
        if (!otherSource.empty() && !guarded &&
            !ctx_.ui.AskDefaultNo(ctx_.Text(kMirrorOfOtherSourceRow) + ": " + otherSource + "\r\r" +
                                  kFifteenSpaces + ctx_.Text(kMirrorAnywayRow) + "?\r\r" +
                                  kFifteenSpaces + MirrorPair(ctx_, *entry))) {
            state.RunQueue.erase(state.RunQueue.begin() + static_cast<long>(i));
            ReleaseTaskLists(*entry);
            continue;
        }
        if (guarded && !otherSource.empty()) {
            Refuse(verdict, message, ctx_, kMirrorOfOtherSourceRow);
            message += ": " + otherSource + ". " + ctx_.Text(kGiveAnotherDestinationRow);
            ClearCounts(*entry);
        } else if (guarded && driveRow != 0) {
            Refuse(verdict, message, ctx_, driveRow);
            message += ": " + entry->Kuda + ". " + ctx_.Text(kConnectTheDriveRow);
            verdict.reasonRow = driveRow;
            ClearCounts(*entry);
        } else if (guarded && destinationMissing) {
            Refuse(verdict, message, ctx_, kNoDestinationRow);
            entry->SizeK = -1;
            ClearCounts(*entry);
        } else if (guarded && !memoryProblem.empty()) {
            Refuse(verdict, message, ctx_, kDriveMemoryRow);
            message = memoryProblem + ". " + ctx_.Text(kFixStateFolderRow);
            ClearCounts(*entry);
        } else {
            verdict = AnalyseTask(analysisCtx, *entry, entryPair, message);
        }
        if (guarded && !allowEmptySource_ && LooksLikeMissingSource(ctx_, *entry)) {
            Refuse(verdict, message, ctx_, kEmptySourceRow);
            ClearCounts(*entry);
        }
        // The whole plan is known and nothing has been touched: a big deletion is asked about
        // now, or, with nobody to ask, held back while the rest of the run goes on.
        entry->HoldDeletions = false;
        if (!verdict.refused && IsBigDeletion(state, *entry)) {
            if (guarded) {
                entry->HoldDeletions = true;
            } else if (!ctx_.ui.AskBigDeletion(
                           BigDeletionQuestion(ctx_, *entry, MirrorPair(ctx_, *entry)))) {
                state.RunQueue.erase(state.RunQueue.begin() + static_cast<long>(i));
                ReleaseTaskLists(*entry);
                continue;
            }
        }
        const RunCounts counts = RunCounts::Of(*entry);
        sums += counts;
        largeRun = largeRun || entry->pshl;
        if (counts.Entries() == 0) {
            state.RunQueue.erase(state.RunQueue.begin() + static_cast<long>(i));
            // Nothing to copy; a mirror file may still lack its source's permission bits. What
            // cannot be fixed is a failure of this run, told in its outcome.
            if (!verdict.refused) FixAttributes(analysisCtx, *entry, false);
            ReleaseTaskLists(*entry);
            SettleEntryWithNothingToDo(entry, entryPair, verdict, message, failures, byHand,
                                       fromHistory, queuedAtStart, start);
            lastSettled = entry;
            continue;
        }
        analysed.insert(entry.get());
        // Folders the analysis could not read belong to the outcome of the entry's run.
        KeepAnalysisFailures(*entry, failures);
        ++i;
    }
    if (analysed.empty()) {
        ReleaseRunQueue(state);  // what was queued meanwhile is not this run's
        // A run in which nothing could be copied still ends with its box.
        const std::vector<FailedEntry> failed = TakeRunFailures();
        if (byHand && !failed.empty()) {
            const std::string pair =
                queuedAtStart == 1 && lastSettled ? MirrorPair(ctx_, *lastSettled) : std::string();
            ctx_.ui.FailuresBox((pair.empty() ? "" : pair + "\r\r" + kFifteenSpaces) +
                                    ctx_.Text(kNothingCopiedRow) + ".\r" + kFifteenSpaces +
                                    FinishedWithFailuresText(ctx_, failed.size()),
                                failed);
        }
        return;
    }

    // A single pair's plan names it: for a task run from the list this is its only question.
    const std::string planPair =
        state.RunQueue.size() == 1 ? MirrorPair(ctx_, *state.RunQueue.front()) + "\r\r" : "";
    // The box asks in words above its Yes and No.
    const std::string question = planPair + ConfirmationText(state.Language, sums, state.Formats) +
                                 "\r\r" + ctx_.Text(kSyncQuestionRow);
    if (byHand && (sums.Entries() == 0 || !ctx_.ui.ConfirmBox(question, true))) {
        ReleaseRunQueue(state);
        return;
    }

    state.SyncRunning = true;
    if (ctx_.ui.MainWindowVisible() && largeRun) ctx_.ui.OpenProgressDisplay();

    // Run pass.
    std::string lastPair = MirrorPair(ctx_, *state.RunQueue.front());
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
        lastPair = MirrorPair(ctx_, *entry);
        analysed.erase(entry.get());
        dispatcher_.DispatchTask(entry, byHand, fromHistory);
        if (!state.settings.MainThreadCopy) WaitPumping(ctx_, 200);
    }

    if (!state.settings.ShowWarnings && (byHand || ctx_.ui.MainWindowVisible())) ctx_.ui.AckBeep();
    state.StartupRunPending = false;

    if (state.settings.MainThreadCopy) {
        ctx_.ui.CloseProgressDisplay();
        const std::vector<FailedEntry> failed = TakeRunFailures();
        // What the drive could not keep closes every box of the run.
        const std::string notices = TakeRunNoticeLines();
        if (byHand && state.settings.ShowWarnings) {
            if (state.SyncInterrupted) {
                ctx_.ui.WarningBox(
                    lastPair + "\r\r" + kFifteenSpaces + ctx_.Text(kInterruptedRow) + notices, true,
                    BoxPicture::Alarmed);
            } else if (!failed.empty()) {
                ctx_.ui.FailuresBox(lastPair + "\r\r" + kFifteenSpaces +
                                        FinishedWithFailuresText(ctx_, failed.size()) + notices,
                                    failed);
            } else {
                ctx_.ui.WarningBox(
                    lastPair + "\r\r" + kFifteenSpaces + ctx_.Text(kFinishedRow) + notices, false,
                    BoxPicture::Laughing);
            }
        }
    }
}

RunDriver::Guard RunDriver::GuardBeforeAnalysis(const AListZadan& entry) {
    Guard guard;
    if (PathMayBeCut(entry)) return guard;  // refused for that by the checks themselves
    std::string memoryProblem;
    const int driveRow = DriveLooksMissing(entry, memoryProblem);
    if (DestinationMissing(ctx_, entry)) {
        guard.row = kNoDestinationRow;
        guard.text = ctx_.Text(kNoDestinationRow) + ": " + entry.Kuda;
    } else if (const std::string other = driveRow != 0 ? std::string() : OtherSourceOfMirror(entry);
               !other.empty()) {
        guard.row = kMirrorOfOtherSourceRow;
        guard.text = ctx_.Text(kMirrorOfOtherSourceRow) + ": " + other + ". " +
                     ctx_.Text(kGiveAnotherDestinationRow);
    } else if (driveRow != 0) {
        guard.row = driveRow;
        guard.text =
            ctx_.Text(driveRow) + ": " + entry.Kuda + ". " + ctx_.Text(kConnectTheDriveRow);
    } else if (!memoryProblem.empty()) {
        guard.row = kDriveMemoryRow;
        guard.text = memoryProblem + ". " + ctx_.Text(kFixStateFolderRow);
    }
    return guard;
}

int RunDriver::DriveLooksMissing(const AListZadan& entry, std::string& problem) {
    if (identities_ == nullptr) return 0;
    std::optional<std::string> recorded;
    std::string where;
    const platform::Status read = identities_->Recorded(entry.Otkuda, entry.Kuda, recorded, where);
    if (!read) {
        problem = DriveMemoryProblem(ctx_, where, read);
        return 0;
    }
    if (!recorded) return 0;  // no mirror made yet: nothing to compare with
    const std::string now = ctx_.fs.IdentityOf(RemoveTrailingSlash(entry.Kuda));
    if (!now.empty() && now != *recorded) return kOtherFileSystemRow;
    platform::EntryInfo info;
    std::vector<platform::EntryInfo> inside;
    if (!ctx_.fs.Lstat(WriteFolder(entry, ctx_.state.settings.CopyOnlyFiles), info).ok() &&
        ctx_.fs.ListFolder(AddBackslash(entry.Kuda), inside).ok() && inside.empty())
        return kMirrorGoneRow;
    return 0;
}

void RunDriver::RememberMirrorDrive(const EngineContext& ctx, const AListZadan& entry) {
    if (identities_ == nullptr) return;
    const bool filesOnly = ctx.state.settings.CopyOnlyFiles;
    platform::EntryInfo info;
    if (!ctx.fs.Lstat(WriteFolder(entry, filesOnly), info).ok()) return;
    std::string where;
    const platform::Status kept = identities_->Remember(
        entry.Otkuda, entry.Kuda, ctx.fs.IdentityOf(RemoveTrailingSlash(entry.Kuda)), where);
    if (!kept) TellStateProblem(ctx, DriveMemoryProblem(ctx, where, kept));
    // The files-only mode writes into the user's own folder and deletes nothing there.
    if (!filesOnly)
        identities_->RememberSource(NestedDestination(entry), RemoveTrailingSlash(entry.Otkuda));
}

std::string RunDriver::OtherSourceOfMirror(const AListZadan& entry) {
    if (identities_ == nullptr || ctx_.state.settings.CopyOnlyFiles) return {};
    const std::string mirror = NestedDestination(entry);
    platform::EntryInfo info;
    if (!ctx_.fs.Lstat(mirror, info).ok()) return {};  // nothing there to lose
    const std::optional<std::string> source = identities_->SourceOf(mirror);
    if (!source || *source == RemoveTrailingSlash(entry.Otkuda)) return {};
    return *source;
}

void RunDriver::KeepOrForgetHeld(const EngineContext& ctx, const AListZadan& entry, int64_t held) {
    if (heldDeletions_ == nullptr) return;
    // Under "do not delete" nothing is deleted either way: what is held stays held.
    if (held == 0 && (ctx.state.settings.NoDelete || ctx.state.settings.CopyOnlyFiles)) return;
    std::string where;
    const platform::Status kept = held > 0
                                      ? heldDeletions_->Keep(HeldDeletionsOf(entry, held), where)
                                      : heldDeletions_->Forget(entry.Otkuda, entry.Kuda, where);
    if (!kept) {
        TellStateProblem(ctx,
                         ctx.Text(kHeldDeletionsNotKeptRow) + ": " + where + ": " + kept.Message());
    }
}

void RunDriver::TellStateProblem(const EngineContext& ctx, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(stateProblemsMutex_);
        if (!toldStateProblems_.insert(text).second) return;
    }
    UserInterface& ui = ctx.ui;
    ctx.OnMainThread([&ui, text] { ui.WarningBox(text, false, BoxPicture::Alarmed); });
}

void RunDriver::LogRun(const EngineContext& ctx, const AListZadan& entry, bool byHand,
                       TDateTime start, TDateTime duration, const RunOutcome& outcome) {
    if (runLog_.log == nullptr) return;
    RunLogRecord record;
    record.start = start;
    record.seconds = duration * 86400.0;
    record.Otkuda = entry.Otkuda;
    record.Kuda = entry.Kuda;
    record.startedBy = runLog_.startedBy;
    record.byHand = byHand;
    record.outcome = outcome;
    // A log that cannot be written must not stop the run (the history still has the record),
    // but the user must learn that it is not kept.
    const platform::Status logged = runLog_.log->Append(record);
    if (!logged) {
        TellStateProblem(ctx, ctx.Text(kRunLogNotWrittenRow) + ": " + runLog_.log->Path() + ": " +
                                  logged.Message());
    }
}

void RunDriver::NoteRunFailures(const std::vector<FailedEntry>& failures) {
    std::lock_guard<std::mutex> lock(runFailuresMutex_);
    runFailures_.insert(runFailures_.end(), failures.begin(), failures.end());
}

void RunDriver::NoteRunNotices(const std::vector<std::string>& notices) {
    std::lock_guard<std::mutex> lock(runFailuresMutex_);
    for (const std::string& notice : notices) {
        if (std::find(runNotices_.begin(), runNotices_.end(), notice) == runNotices_.end())
            runNotices_.push_back(notice);
    }
}

std::string RunDriver::TakeRunNoticeLines() {
    std::lock_guard<std::mutex> lock(runFailuresMutex_);
    std::string lines;
    for (const std::string& notice : runNotices_) lines += "\r\r" + kFifteenSpaces + notice;
    runNotices_.clear();
    return lines;
}

std::vector<FailedEntry> RunDriver::TakeRunFailures() {
    std::lock_guard<std::mutex> lock(runFailuresMutex_);
    std::vector<FailedEntry> taken;
    taken.swap(runFailures_);
    return taken;
}

void RunDriver::KeepAnalysisFailures(const AListZadan& entry, FailureLog& failures) {
    RunOutcome kept;
    failures.MoveInto(kept);
    std::lock_guard<std::mutex> lock(analysisFailuresMutex_);
    if (kept.FailureCount() == 0 && kept.leftOut.empty()) {
        analysisFailures_.erase(&entry);
    } else {
        analysisFailures_[&entry] = std::move(kept);
    }
}

void RunDriver::TakeAnalysisFailures(const AListZadan& entry, RunOutcome& outcome) {
    std::lock_guard<std::mutex> lock(analysisFailuresMutex_);
    const auto found = analysisFailures_.find(&entry);
    if (found == analysisFailures_.end()) return;
    outcome.AddFailures(std::move(found->second.failures), found->second.failuresNotKept);
    outcome.leftOut = std::move(found->second.leftOut);
    analysisFailures_.erase(found);
}

void RunDriver::RunTask(const EngineContext& ctx, const TaskPtr& entry, bool byHand,
                        bool fromHistory) {
    ProgramState& state = ctx.state;
    const TDateTime start = ctx.clock.Now();
    RunOutcome outcome;
    TakeAnalysisFailures(*entry, outcome);
    if (state.AbortRequested) return;
    const std::string pairText = PairText(entry->Otkuda, entry->Kuda, true);
    const HistoryPtr record = StartHistoryEntry(ctx, pairText, entry->Otkuda, entry->Kuda,
                                                fromHistory, RunOutcome{}, -1.0, start);

    const bool hadWork = RunCounts::Of(*entry).Entries() > 0;
    // Counted before the run: it resets the counts to what it did.
    const int64_t held = entry->HoldDeletions ? entry->kud : 0;
    FailureLog failures;
    EngineContext runCtx = ctx;
    runCtx.failures = &failures;
    std::atomic<bool> destinationGone{false};
    runCtx.destinationGone = &destinationGone;
    const std::string destination = RemoveTrailingSlash(entry->Kuda);
    failures.WatchDestination(destination, ctx.fs.IdentityOf(destination));
    // The main-thread mode still runs one task at a time while the driver waits, but the steps
    // go to a helper: a disk that stalls on one file must not hold the window's events.
    WorkKeepingWindowAlive(runCtx,
                           [&entry](const EngineContext& here) { ExecuteTask(here, *entry); });
    failures.MoveInto(outcome);
    NoteRunFailures(outcome.failures);
    outcome.result = RunResult::Done;
    outcome.done = RunCounts::Of(*entry);
    outcome.versionsKept = entry->versionsKept;
    outcome.versionRunsPruned = entry->versionRunsPruned;
    outcome.versionBytesPruned = entry->versionBytesPruned;
    outcome.heldDeletions = held;
    outcome.notices = DestinationRules(entry->Destination).Notices(state.Language);
    if (state.settings.VerifyCopies) {
        // How the copies were read back, which tells how much the check proves.
        const platform::ReadBackWay way =
            ctx.fs.ReadBackWayOf(WriteFolder(*entry, state.settings.CopyOnlyFiles));
        if (way != platform::ReadBackWay::None) {
            outcome.notices.push_back(
                RowPart(ctx.Text(kReadBackWayRow), way == platform::ReadBackWay::Direct ? 0 : 1));
        }
    }
    NoteRunNotices(outcome.notices);
    // The closing box says what went into the previous versions, pair by pair.
    if (outcome.versionsKept > 0) {
        NoteRunNotices({MirrorPair(ctx, *entry) + ": " +
                        VersionsKeptText(state.Language, outcome.versionsKept)});
    }
    TDateTime duration = 0;
    int64_t deleted = 0, copied = 0;
    if (hadWork) {
        duration = ctx.clock.Now() - start;
        deleted = entry->kudRzm;
        copied = entry->keiRzm + entry->kzmRzm;
        BuildPopupText(ctx, entry.get(), pairText, held > 0 ? ctx.Text(kDeletionsHeldWhyRow) : "",
                       deleted, copied, duration,
                       state.SyncInterrupted || state.AbortRequested || destinationGone,
                       static_cast<size_t>(outcome.FailureCount()), false, held);
        // An abort that came before the first entry still marks the run interrupted, though
        // the execution set SyncRunning again when it started.
        if (!state.SyncRunning || state.AbortRequested) outcome.result = RunResult::Interrupted;
    }
    if (destinationGone) {
        outcome.result = RunResult::Interrupted;
        outcome.reasonRow = kDriveWentAwayRow;
        outcome.reason = ctx.Text(kDriveWentAwayRow) + ": " + entry->Kuda;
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
        // Unknown sizes (-1 on both sides) say nothing, and neither do sizes next to entries
        // that failed: a run whose every file failed is not "identical".
        outcome.foldersIdentical =
            entry->SizeO >= 0 && entry->SizeO == entry->SizeK && outcome.FailureCount() == 0;
    }
    const bool ran = outcome.result == RunResult::Done;
    if (ran) RememberMirrorDrive(ctx, *entry);
    // Held back even by a run cut short: the deletions were never the user's choice.
    if (ran || held > 0) KeepOrForgetHeld(ctx, *entry, held);
    LogRun(ctx, *entry, byHand, start, hadWork ? duration : ctx.clock.Now() - start, outcome);
    FinishHistoryEntry(ctx, record, pairText, std::move(outcome), duration);
    ReleaseTaskLists(*entry);
    if (task) {
        task->BilZadan = true;
        int64_t sourceSum = 0, destinationSum = 0;
        ComputeFolderSizes(ctx, *task, sourceSum, destinationSum);
        // An interrupted run did not make the backup: the task counts as missed.
        ctx.OnMainThread([&ui = ctx.ui, task, ran] {
            task->LastRun = ran ? AListZadan::RunMark::Ran : AListZadan::RunMark::Missed;
            ui.TaskListChanged();
        });
    }
}

}  // namespace twinfold

/*
 * Turns a run's results into history records and pop-up reports, and keeps FailureLog, which
 * gathers failures from any thread under one mutex. StartHistoryEntry returns its record at once
 * and posts the insertion into HistoryList to the main thread. FinishHistoryEntry later fills that
 * same record, so a run starts its record before finishing it. BuildPopupText assembles the report
 * on the calling thread and posts only the push onto PopupQueue.
 */
#include "engine/run_report.h"

#include <cerrno>
#include <cmath>

#include "common/language_table.h"
#include "common/text_helpers.h"
#include "engine/run_texts.h"
#include "notify/popup_queue.h"

namespace twinfold {

namespace {

constexpr int kTodayRow = 55;  // "Сегодня"; rows 56..62 are the weekday names
constexpr int kInterruptedRow = 126;
constexpr int kDurationRow = 127;
constexpr int kDeletedFilesRow = 128;
constexpr int kCopiedFilesRow = 129;

std::string PopupHeader(const EngineContext& ctx, const AListZadan* entry) {
    if (entry == nullptr) return {};
    const TextFormats& formats = ctx.state.Formats;
    // An entry dated before kFirstDateTaskDay reads as today's row, the weekday's row and the
    // time; with an ISO weekday of 1 to 7, a Wednesday (3) picks row 58.
    if (entry->Date < kFirstDateTaskDay) {
        const int weekday = IsoDayOfWeek(ctx.clock.Now());
        return ctx.Text(kTodayRow) + " " + ctx.Text(kTodayRow + weekday) + " " +
               LongTimeText(entry->Time, formats);
    }
    // The history's form of a date and time, so the window shows one.
    return DateTimeText(entry->Date + entry->Time, formats);
}

// Fills the fields that follow from the outcome. Main thread: it reads the language in force.
void SetOutcome(AListZadany& record, const ProgramState& state, const std::string& pairText,
                RunOutcome outcome) {
    // Size and Puti read the by-value outcome, so it is moved into the record only after both; an
    // unfinished outcome leaves Size at -1.
    record.Size = outcome.Finished() ? outcome.done.Bytes() : -1;
    record.Puti = ResultText(state.Language, pairText, outcome, state.Formats);
    record.outcome = std::move(outcome);
}

}  // namespace

std::string FinishedWithFailuresText(const EngineContext& ctx, size_t failed) {
    return ctx.Text(kFinishedWithFailuresRow) + ": " + std::to_string(failed);
}

void FailureLog::Add(FailedEntry entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first kKeptFailures keep their reasons; were that limit 100, 130 failures would
    // keep 100 and count 30 in notKept_.
    if (entries_.size() < kKeptFailures) {
        entries_.push_back(std::move(entry));
    } else {
        ++notKept_;
    }
}

void FailureLog::WatchDestination(std::string folder, std::string identity) {
    std::lock_guard<std::mutex> lock(mutex_);
    watched_ = std::move(folder);
    identity_ = std::move(identity);
    // A new watch starts with the destination assumed present, whatever an earlier watch found.
    gone_ = false;
}

bool FailureLog::DestinationGone(platform::FileSystem& fs, int error) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (gone_) return true;
    // With no folder or identity to compare, no error is taken as the destination going away.
    if (watched_.empty() || identity_.empty()) return false;
    const bool suspicious = error == ENOTCONN || error == ENODEV || error == EIO ||
                            error == ESTALE || error == ENOENT || error == ENXIO;
    if (!suspicious) return false;
    const std::string folder = watched_;
    const std::string identity = identity_;
    // The lock is dropped around the file-system calls, which may block on a vanished drive, so
    // other threads can keep adding failures meanwhile; the copies taken above are what gets
    // checked.
    lock.unlock();
    platform::EntryInfo info;
    const bool gone = !fs.Lstat(folder, info).ok() || fs.IdentityOf(folder) != identity;
    lock.lock();
    // The OR keeps a "gone" that another thread set during the unlocked check.
    gone_ = gone_ || gone;
    return gone_;
}

int64_t FailureLog::TakeNotKept() {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t count = notKept_;
    notKept_ = 0;
    return count;
}

void FailureLog::AddLeftOut(std::string path) {
    std::lock_guard<std::mutex> lock(mutex_);
    leftOut_.push_back(std::move(path));
}

std::vector<std::string> FailureLog::TakeLeftOut() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(leftOut_);
    return taken;
}

void FailureLog::MoveInto(RunOutcome& outcome) {
    // Both the kept entries and the not-kept count are reset, so a second MoveInto adds nothing.
    const int64_t notKept = TakeNotKept();
    outcome.AddFailures(Take(), notKept);
    for (std::string& path : TakeLeftOut()) outcome.leftOut.push_back(std::move(path));
}

std::vector<FailedEntry> FailureLog::Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<FailedEntry> taken;
    taken.swap(entries_);
    return taken;
}

HistoryPtr StartHistoryEntry(const EngineContext& ctx, const std::string& pairText,
                             const std::string& Otkuda, const std::string& Kuda, bool fromHistory,
                             RunOutcome outcome, TDateTime Vrem, TDateTime DT) {
    auto record = std::make_shared<AListZadany>();
    record->DT = DT;
    record->Vrem = Vrem;
    record->Otkuda = Otkuda;
    record->Kuda = Kuda;
    ProgramState& state = ctx.state;
    UserInterface& ui = ctx.ui;
    // SetOutcome runs inside the posted call, which holds its own shared pointer, so the returned
    // record stays alive and is filled on the main thread.
    ctx.OnMainThread(
        [&state, &ui, record, fromHistory, pairText, outcome = std::move(outcome)]() mutable {
            SetOutcome(*record, state, pairText, std::move(outcome));
            state.HistoryList.push_back(record);
            // True asks the view to select the new record, except for runs started from the
            // history.
            ui.HistoryAppended(!fromHistory);
            ui.ProcessPendingEvents();
        });
    return record;
}

void FinishHistoryEntry(const EngineContext& ctx, const HistoryPtr& entry,
                        const std::string& pairText, RunOutcome outcome, TDateTime Vrem) {
    ProgramState& state = ctx.state;
    UserInterface& ui = ctx.ui;
    // The record pointer is captured by value, so a record already removed from the list is still
    // completed.
    ctx.OnMainThread([&state, &ui, entry, pairText, outcome = std::move(outcome), Vrem]() mutable {
        SetOutcome(*entry, state, pairText, std::move(outcome));
        entry->Vrem = Vrem;
        ui.HistoryChanged();
        ui.ProcessPendingEvents();
    });
}

void BuildPopupText(const EngineContext& ctx, const AListZadan* entry, const std::string& text,
                    const std::string& second, int64_t deleted, int64_t copied, TDateTime duration,
                    bool interrupted, size_t failed, bool refused, int64_t heldDeletions) {
    // With pop-ups off nothing is built or queued.
    if (!ctx.state.settings.ShowPopups) return;
    const LanguageTable& language = ctx.state.Language;
    const TextFormats& formats = ctx.state.Formats;
    std::string header = PopupHeader(ctx, entry);
    if (interrupted) header += "  -  " + ctx.Text(kInterruptedRow);
    if (failed > 0) header += "  -  " + FinishedWithFailuresText(ctx, failed);
    if (refused) header += "  -  " + ctx.Text(kNotRunRow);
    if (heldDeletions > 0) header += "  -  " + HeldDeletionsText(language, heldDeletions);
    std::string report = HtmlBold(header + "<br>" + text) + "<br>";
    // Counts appear only with an entry and bytes moved; with both byte counts zero the else branch
    // bolds the whole report and appends `second`.
    if (entry != nullptr && deleted + copied > 0) {
        report += "<br>" + ctx.Text(kDurationRow) + ": " + LongTimeText(duration, formats);
        if (deleted > 0) {
            // The file count comes from the entry's kud, while the size in brackets is the
            // `deleted` argument.
            report += "<br>" + ctx.Text(kDeletedFilesRow) + " = " + std::to_string(entry->kud) +
                      "  ( " + SizeText(deleted, language, formats) + " )";
        }
        if (copied > 0) {
            // The first count is kei less keiFolders: kei 12, keiFolders 2 and kzm 15 read "10 /
            // 15".
            report += "<br>" + ctx.Text(kCopiedFilesRow) + " = " +
                      std::to_string(entry->kei - entry->keiFolders) + " / " +
                      std::to_string(entry->kzm) + "  ( " + SizeText(copied, language, formats) +
                      " )";
        }
        if (heldDeletions > 0) report += "<br>" + second;
    } else {
        report = HtmlBold(report) + "<br>" + second;
    }
    // The warning mark goes in front of the finished report.
    if (refused || heldDeletions > 0) report = kWarningPopupMark + report;
    ProgramState& state = ctx.state;
    UserInterface& ui = ctx.ui;
    // The report is captured by value and the state and interface by reference, so only the queue
    // push and the view notice run on the main thread.
    ctx.OnMainThread([&state, &ui, report] {
        state.PopupQueue.push_back(CutPopupText(report));
        ui.PopupQueued();
    });
}

}  // namespace twinfold

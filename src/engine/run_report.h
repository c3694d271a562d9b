#pragma once
// What a run leaves behind for the user: history records and pop-up reports. Safe to call from
// a task worker: the lists themselves are touched on the main thread only.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "common/run_outcome.h"
#include "engine/engine_context.h"

namespace twinfold {

// The entries that failed in one analysis or run, noted as they are reported (from any thread):
// the first kKeptFailures with their reasons, the others counted.
class FailureLog {
  public:
    void Add(FailedEntry entry);
    // Hands over what was noted and starts afresh.
    std::vector<FailedEntry> Take();
    // Hands over the count of failures noted beyond those kept, and starts it afresh.
    int64_t TakeNotKept();
    // An entry left out on purpose (a source drive's own folder): no failure, but named.
    void AddLeftOut(std::string path);
    std::vector<std::string> TakeLeftOut();
    // All of it into the outcome.
    void MoveInto(RunOutcome& outcome);

    // Watches the destination folder of a run: a failure that may mean the drive went away
    // (ENOTCONN, ENODEV, EIO, ESTALE, ENOENT) is checked against the identity the destination
    // had at the start. True, from then on, once it is gone or shows another file system.
    void WatchDestination(std::string folder, std::string identity);
    bool DestinationGone(platform::FileSystem& fs, int error);

  private:
    std::mutex mutex_;
    std::vector<FailedEntry> entries_;
    std::string watched_, identity_;
    bool gone_ = false;
    std::vector<std::string> leftOut_;
    int64_t notKept_ = 0;
};

// Appends a new record to HistoryList (on the main thread) and returns it; the view selects it
// unless the run was started from the history. The record reads as its outcome says: `Puti`
// is worked out from the pair text and the outcome, `Size` is -1 while it runs and the bytes
// moved once finished.
HistoryPtr StartHistoryEntry(const EngineContext& ctx, const std::string& pairText,
                             const std::string& Otkuda, const std::string& Kuda, bool fromHistory,
                             RunOutcome outcome, TDateTime Vrem, TDateTime DT);
// Completes a record with its outcome (on the main thread). A record already cleared from the
// list is still completed, harmlessly, since the run holds it.
void FinishHistoryEntry(const EngineContext& ctx, const HistoryPtr& entry,
                        const std::string& pairText, RunOutcome outcome, TDateTime Vrem);

// Builds the pop-up report of a run and queues it (only while pop-ups are on). With an entry and
// bytes moved: its header, the duration and the counts; otherwise the header and `second`.
// `failed` entries that could not be processed put "finished with N failures" in its first line,
// which a cut never reaches. A `refused` run says in its first line that it did not run, and the
// pop-up shows it with the warning picture; `second` is then the reason. A run that held
// deletions back says "Отложено удалений: N" in its first line, with the warning picture, and
// `second` (why) after its counts.
void BuildPopupText(const EngineContext& ctx, const AListZadan* entry, const std::string& text,
                    const std::string& second, int64_t deleted, int64_t copied, TDateTime duration,
                    bool interrupted, size_t failed = 0, bool refused = false,
                    int64_t heldDeletions = 0);

// "Синхронизация завершена с ошибками: N".
std::string FinishedWithFailuresText(const EngineContext& ctx, size_t failed);

}  // namespace twinfold

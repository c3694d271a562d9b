#pragma once
// Everything program-wide: settings, the four lists, run flags and progress. One object owned by
// the program entry (or by a test) and handed to whoever needs it; no globals.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "common/deletion_limits.h"
#include "common/language_table.h"
#include "common/run_outcome.h"
#include "common/settings.h"
#include "common/side_settings.h"
#include "common/task.h"
#include "common/text_helpers.h"
#include "common/window_state.h"

namespace twinfold {

// One history record of a finished (or running) synchronisation. The driver makes and
// completes it; a run holds its own record, so clearing the history never pulls it away.
struct AListZadany {
    TDateTime DT = 0;     // start of the run
    TDateTime Vrem = -1;  // duration in days; -1 while running
    int64_t Size = -1;    // bytes deleted, copied and replaced; -1 while running
    std::string Puti;     // the pair, then the result text (worked out from `outcome`)
    std::string Otkuda;
    std::string Kuda;
    // What the run came to, with the entries that failed and their reasons.
    RunOutcome outcome;
};
using HistoryPtr = std::shared_ptr<AListZadany>;

// A consistent reading of the progress values.
struct ProgressSnapshot {
    int64_t total = 0;
    int64_t done = 0;
    int percent = 100;
};

// Bytes of the current run, read by every progress display. Guarded by one lock.
class Progress {
  public:
    void Reset(int64_t total);
    void AddTotal(int64_t bytes);
    void AddDone(int64_t bytes);
    int64_t Total() const;
    int64_t Done() const;
    int Percent() const;  // 100 when there is nothing to weigh
    ProgressSnapshot Snapshot() const;
    // Adds to the bytes done and reads all three values under the same lock.
    ProgressSnapshot AddDoneAndRead(int64_t bytes);

  private:
    void UpdatePercentLocked();
    mutable std::mutex mutex_;
    int64_t ProgressTotal = 0;
    int64_t ProgressDone = 0;
    int ProgressPercent = 0;
};

struct ProgramState {
    Settings settings;
    // What the data file has no room for, kept in the side file beside it.
    SideSettings sideSettings;
    // Settings kept beside the data file: the limits of the big-deletion guard.
    DeletionLimits deletionLimits;
    WindowState window;  // pane layout and page, kept in the data file
    LanguageTable Language;
    TextFormats Formats;  // the user's decimal and time separators and short date form

    std::vector<TaskPtr> TaskList;
    std::vector<TaskPtr> RunQueue;
    std::vector<HistoryPtr> HistoryList;
    std::deque<std::string> PopupQueue;

    // Run flags: written on the main thread, read by workers.
    std::atomic<bool> AbortRequested{false};
    std::atomic<bool> SyncRunning{false};
    std::atomic<bool> SyncInterrupted{false};
    std::atomic<bool> Paused{false};

    bool Modified = false;
    // Counts the changes marked, so a save that failed is tried again only after a new one.
    uint64_t ChangeCount = 0;
    bool StartupRunPending = false;
    // Off while a main-thread run is going on: nothing new is queued then.
    bool RunCommandsEnabled = true;

    Progress progress;
    std::atomic<int64_t> ScanTotal{0};  // bytes admitted by the latest scan
    std::string RunPairsText;           // folder pairs of the current run

    std::string ProgramDir;
    // A data file that was there but could not be read when loaded: never saved over.
    std::string UnreadDataFile;
    // A side file that did not read: set aside, not overwritten, when its place is next needed.
    std::string DamagedSideFile;

    void MarkModified() {
        Modified = true;
        ++ChangeCount;
    }
};

}  // namespace twinfold

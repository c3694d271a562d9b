#pragma once
// What a synchronisation came to, as data: the history record keeps it, and its display text,
// its row colour and the exit status of the command line are all worked out from it.

#include <cstdint>
#include <string>
#include <vector>

#include "common/task.h"
#include "common/user_interface.h"

namespace twinfold {

// Counts and byte totals of extra, new and changed entries: planned by the analysis, or done.
struct RunCounts {
    int32_t kud = 0;
    int64_t kudRzm = 0;
    int32_t kei = 0;
    int64_t keiRzm = 0;
    int32_t kzm = 0;
    int64_t kzmRzm = 0;

    static RunCounts Of(const AListZadan& task);
    RunCounts& operator+=(const RunCounts& other);
    int64_t Entries() const { return int64_t{kud} + kei + kzm; }
    int64_t Bytes() const { return kudRzm + keiRzm + kzmRzm; }
};

// An entry the run could not process, with the system's reason.
struct FailedEntry {
    FailedAction action = FailedAction::Copy;
    std::string path;
    std::string reason;
};

enum class RunResult {
    Running,      // the run is going on
    Done,         // the run went through (some entries may have failed)
    Interrupted,  // aborted, or its progress window closed, before the end
    Identical,    // nothing to do, and the folders hold as many bytes
    NothingToDo,  // nothing to do, though the folder sizes differ (or could not be read)
    Refused,      // the checks refused the task; nothing was touched
};

// A run keeps this many failures with their reasons and only counts the rest, so that a run
// over a broken drive cannot exhaust the memory.
constexpr size_t kKeptFailures = 10000;

struct RunOutcome {
    RunResult result = RunResult::Running;
    // Refused: the language row of the reason, and the reason as shown (the row with the
    // folder or mount point it names).
    int reasonRow = -1;
    std::string reason;
    // Done or interrupted: nothing was moved and both folders hold as many bytes.
    bool foldersIdentical = false;
    RunCounts done;
    // Folders that could not be read during the analysis, then entries that failed in the run.
    std::vector<FailedEntry> failures;
    int64_t failuresNotKept = 0;  // failures beyond kKeptFailures, counted only
    // What the mirror's drive cannot keep (extended attributes, owners, link times), said once
    // in each run onto it: the mirror is complete only as far as the drive allows.
    std::vector<std::string> notices;
    // Entries of the source left out because they are its drive's own (lost+found, a shared
    // Trash), by path: named, but no failure.
    std::vector<std::string> leftOut;
    // Entries the run moved into the previous versions, and the runs of versions (with their
    // bytes) pruned at its end.
    int64_t versionsKept = 0;
    int32_t versionRunsPruned = 0;
    int64_t versionBytesPruned = 0;
    // Done: the plan was a big deletion nobody could confirm, so this many deletions were held
    // back (kept for the user to approve) while the copies went through.
    int64_t heldDeletions = 0;

    int64_t FailureCount() const { return static_cast<int64_t>(failures.size()) + failuresNotKept; }
    // Appends failures, keeping at most kKeptFailures in all and counting the others.
    void AddFailures(std::vector<FailedEntry> more, int64_t notKept = 0);

    bool Finished() const { return result != RunResult::Running; }
    // A run that ended without changing anything (so its row is shown as idle).
    bool ChangedNothing() const { return Finished() && done.Entries() == 0; }
};

}  // namespace twinfold

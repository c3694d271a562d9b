#pragma once
// The run log: one JSON object a line for every run, whoever started it (the window, its
// schedule, the daemon, the command line), in the program's state folder. Programs append to it
// at once under a lock; it is rotated by size, so it never grows without bound; a damaged line
// is skipped when reading, never fatal.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "common/program_state.h"
#include "common/run_outcome.h"
#include "platform/status.h"

namespace twinfold {

struct RunLogRecord {
    TDateTime start = 0;  // local time, as the history shows it
    double seconds = 0;   // duration
    std::string Otkuda;
    std::string Kuda;
    std::string startedBy;  // "window", "daemon", "command line"
    bool byHand = false;
    // Empty for a synchronisation; kRestoreKind for previous versions brought back, which the
    // history leaves out (there is no run to repeat).
    std::string kind;
    RunOutcome outcome;
};

inline constexpr char kRestoreKind[] = "restore";

// One line (without its line feed) and back; empty for a damaged line. The line holds the
// count of all failures but lists only the first hundred (and at most 256 KiB of them); read
// back, the others are counted as not kept.
std::string RunLogLine(const RunLogRecord& record);
std::optional<RunLogRecord> ParseRunLogLine(const std::string& line);
// The same, but a line that begins with a part torn off an earlier record (a full disk cut it
// short, and an older version appended the next record to it) still gives that next record.
std::optional<RunLogRecord> ParseRunLogText(const std::string& line);

// The outcome's name in a log line: "done", "interrupted", "identical", "nothing to do",
// "refused" ("running" for a run that did not finish).
const char* RunResultName(RunResult result);
// The label a log line gives the outcome: its name, but "failed" for a run that did nothing
// because every entry it tried failed, and "deletions held back" for one whose big deletion
// waits for the user.
const char* RunLogLabel(const RunOutcome& outcome);

// "2026-12-14 02:00:00" and back (empty for another form).
std::string LogTimeText(TDateTime value);
std::optional<TDateTime> ParseLogTime(const std::string& text);

class RunLog {
  public:
    static constexpr int64_t kDefaultRotateBytes = 1 << 20;
    static constexpr char kFileName[] = "runs.jsonl";

    // `folder`: the state folder; made when the first record is written.
    explicit RunLog(std::string folder, int64_t rotateBytes = kDefaultRotateBytes);

    // Appends the record under the log's lock; when the log would pass its size, it first
    // becomes the one older generation (runs.jsonl.1) and a new log starts.
    platform::Status Append(const RunLogRecord& record) const;
    // The records that started at `since` or later, oldest first, from both generations;
    // damaged lines are left out.
    std::vector<RunLogRecord> Read(TDateTime since = -1e9) const;

    std::string Path() const { return folder_ + "/" + kFileName; }
    std::string OlderPath() const { return Path() + ".1"; }

  private:
    std::string folder_;
    int64_t rotateBytes_;
};

}  // namespace twinfold

#pragma once
// The driver's side of the run log: what a run leaves in it, and the history filled from it at
// start, so "did last night's backup work?" has an answer after a restart.

#include <string>

#include "common/program_state.h"
#include "notify/run_log.h"

namespace twinfold {

// Where the log goes and who writes it ("window", "daemon", "command line").
struct RunLogTarget {
    const RunLog* log = nullptr;
    std::string startedBy;
};

// A history record of a logged run, its text worked out in the language in force.
HistoryPtr HistoryFromLog(const RunLogRecord& record, const LanguageTable& language,
                          const TextFormats& formats);

// Appends to HistoryList the logged runs of the last `days` days (the daemon's too), oldest
// first; restores are not runs and stay out.
void LoadRecentHistory(ProgramState& state, const RunLog& log, TDateTime now, int days = 7);

}  // namespace twinfold

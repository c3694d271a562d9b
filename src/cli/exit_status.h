#pragma once
// The exit status of a command that ran synchronisations, worked out from the outcomes kept in
// their history records, never from their texts. Header-only, so the table of cases is tested
// without the command itself.

#include <vector>

#include "cli/sync_command.h"
#include "common/program_state.h"
#include "common/run_outcome.h"

namespace twinfold::cli {

inline int ExitStatusOf(const RunOutcome& outcome) {
    switch (outcome.result) {
        case RunResult::Running:  // never finished
        case RunResult::Interrupted:
            return kExitInterrupted;
        case RunResult::Refused:
            return kExitRefused;
        case RunResult::Done:
        case RunResult::Identical:
        case RunResult::NothingToDo:
            break;
    }
    if (outcome.heldDeletions > 0) return kExitDeletionsHeld;
    return outcome.FailureCount() == 0 ? kExitDone : kExitIncomplete;
}

// Of several records the gravest status wins: interrupted, then refused, then deletions held
// back, then incomplete. No
// record at all means the run was declined (or never asked).
inline int ExitStatusOf(const std::vector<HistoryPtr>& records) {
    if (records.empty()) return kExitInterrupted;
    const auto rank = [](int status) {
        switch (status) {
            case kExitInterrupted:
                return 4;
            case kExitRefused:
                return 3;
            case kExitDeletionsHeld:
                return 2;
            case kExitIncomplete:
                return 1;
            default:
                return 0;
        }
    };
    int worst = kExitDone;
    for (const HistoryPtr& record : records) {
        const int status = ExitStatusOf(record->outcome);
        if (rank(status) > rank(worst)) worst = status;
    }
    return worst;
}

}  // namespace twinfold::cli

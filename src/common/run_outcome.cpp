/*
 * Sums the counts a run planned or did, and collects its failures under the kKeptFailures cap.
 */
#include "common/run_outcome.h"

namespace twinfold {

RunCounts RunCounts::Of(const AListZadan& task) {
    return {task.kud, task.kudRzm, task.kei, task.keiRzm, task.kzm, task.kzmRzm};
}

RunCounts& RunCounts::operator+=(const RunCounts& other) {
    kud += other.kud;
    kudRzm += other.kudRzm;
    kei += other.kei;
    keiRzm += other.keiRzm;
    kzm += other.kzm;
    kzmRzm += other.kzmRzm;
    return *this;
}

// The caller's uncounted failures are added first. With 9999 kept and three more passed in, one is
// kept and two are counted.
void RunOutcome::AddFailures(std::vector<FailedEntry> more, int64_t notKept) {
    failuresNotKept += notKept;
    for (FailedEntry& entry : more) {
        if (failures.size() < kKeptFailures) {
            failures.push_back(std::move(entry));
        } else {
            ++failuresNotKept;
        }
    }
}

}  // namespace twinfold

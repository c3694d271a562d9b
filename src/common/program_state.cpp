/*
 * Keeps a run's byte counters behind one mutex. Each writer recomputes the cached percent before
 * releasing the lock, so Snapshot and AddDoneAndRead never return a percent out of step with its
 * totals.
 */
#include "common/program_state.h"

namespace twinfold {

void Progress::Reset(int64_t total) {
    std::lock_guard lock(mutex_);
    ProgressTotal = total;
    ProgressDone = 0;
    UpdatePercentLocked();
}

void Progress::AddTotal(int64_t bytes) {
    std::lock_guard lock(mutex_);
    ProgressTotal += bytes;
    UpdatePercentLocked();
}

void Progress::AddDone(int64_t bytes) {
    std::lock_guard lock(mutex_);
    ProgressDone += bytes;
    UpdatePercentLocked();
}

int64_t Progress::Total() const {
    std::lock_guard lock(mutex_);
    return ProgressTotal;
}

int64_t Progress::Done() const {
    std::lock_guard lock(mutex_);
    return ProgressDone;
}

int Progress::Percent() const {
    std::lock_guard lock(mutex_);
    return ProgressPercent;
}

ProgressSnapshot Progress::Snapshot() const {
    std::lock_guard lock(mutex_);
    return {ProgressTotal, ProgressDone, ProgressPercent};
}

ProgressSnapshot Progress::AddDoneAndRead(int64_t bytes) {
    std::lock_guard lock(mutex_);
    ProgressDone += bytes;
    UpdatePercentLocked();
    return {ProgressTotal, ProgressDone, ProgressPercent};
}

// Called only with mutex_ held. A total of 0 or less reads as 100. Otherwise, total 400 and done
// 150 give 37 (integer division), a negative done counts as 0, and done past total caps at 100.
void Progress::UpdatePercentLocked() {
    if (ProgressTotal <= 0) {
        ProgressPercent = 100;
        return;
    }
    const int64_t done = ProgressDone < 0 ? 0 : ProgressDone;
    ProgressPercent = static_cast<int>(done >= ProgressTotal ? 100 : done * 100 / ProgressTotal);
}

}  // namespace twinfold

#pragma once
// The fourth way to treat what a run removes from a mirror, beside deleting, the Trash and
// keeping extras: every entry a run would delete or replace is moved into the previous versions
// beside the mirror. With it the rules for how long those versions stay. Kept in the side file,
// not in the data file, whose layout is fixed.

#include <cstdint>

namespace twinfold {

struct VersionSettings {
    bool enabled = false;
    // Versions younger than this many days stay.
    int32_t keepDays = 30;
    // The last this many runs that made versions stay whatever their age.
    int32_t keepRuns = 10;
    // When the mirror's drive has less free space than this, the oldest runs go first (never
    // the newest). Below zero: a tenth of the drive or 1 GiB, whichever is smaller.
    int64_t freeFloorBytes = -1;

    static constexpr int32_t kMostDays = 36500;
    static constexpr int32_t kMostRuns = 100000;
};

}  // namespace twinfold

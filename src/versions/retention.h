#pragma once
// How long previous versions stay, and the pruning that removes whole runs of them. Retention
// never empties the versions by itself: the last runs that made versions always stay, however
// old, and a drive short of space loses the oldest runs first but never the newest.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "common/version_settings.h"
#include "platform/file_system.h"
#include "platform/status.h"
#include "versions/version_layout.h"

namespace twinfold::versions {

// 1 GiB: the free-space floor on drives of 10 GiB and more.
inline constexpr int64_t kLargestDefaultFloor = int64_t{1} << 30;

// The floor of a drive of `capacity` bytes (0 or less: unknown) under the settings.
int64_t FreeSpaceFloor(const VersionSettings& rules, int64_t capacity);

// The bytes of files (links count their target's length) and the entries below a run folder;
// drives mounted inside it are not entered.
struct RunSize {
    int64_t bytes = 0;
    int64_t entries = 0;
};
platform::Status MeasureFolder(platform::FileSystem& fs, const std::string& folder, RunSize& out);

// Which runs (indexes into `runs`, oldest first) are past the age limit and not among the last
// `keepRuns`. Runs younger than `keepDays` stay: one exactly that old goes.
std::vector<size_t> RunsPastAge(const std::vector<VersionRun>& runs, std::time_t now,
                                const VersionSettings& rules);

struct PrunedRun {
    VersionRun run;
    RunSize size;
    bool forSpace = false;  // removed for the free-space floor rather than for its age
};

struct PruneResult {
    std::vector<PrunedRun> removed;  // oldest first
    int64_t bytes = 0;
    int64_t entries = 0;
    // The first failure, with the path it concerns; pruning stops there.
    platform::Status failure;
    std::string failedPath;
};

// Prunes the versions folder by the rules: first the runs past their age, then, while the
// drive has less free space than the floor, the oldest remaining runs but the newest. With
// `dryRun` nothing is removed and the result says what would be. `within` is the folder nothing
// may be removed outside of (the destination). Unless `lockHeld` (the caller holds the versions
// folder's lock), the lock is taken without waiting: while a run of the pair holds it, nothing
// is pruned and the failure is EWOULDBLOCK.
PruneResult Prune(platform::FileSystem& fs, const std::string& versionsFolder,
                  const std::string& within, const VersionSettings& rules, std::time_t now,
                  bool dryRun, bool lockHeld = false);

}  // namespace twinfold::versions

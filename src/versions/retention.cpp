/*
 * Decides which runs of previous versions to remove, and removes them. Prune lists the runs oldest
 * first and marks those that RunsPastAge finds too old and outside the kept count. It removes
 * those runs, then, while free space is below FreeSpaceFloor, removes the oldest unmarked runs,
 * always sparing the newest. Each run is measured with MeasureFolder before it is deleted, so the
 * result can report bytes and entries; in a dry run, measuring is all that happens.
 */
#include "versions/retention.h"

#include <algorithm>
#include <cerrno>

#include "common/paths.h"
#include "platform/file_lock.h"

namespace twinfold::versions {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

}  // namespace

// A setting of 0 or more is used as it stands, and 0 turns the space pass off. Otherwise the floor
// is a tenth of the drive, capped at 1 GiB: a 4 GiB drive gives about 410 MiB, a 50 GiB drive
// gives 1 GiB, and an unknown capacity also gives 1 GiB.
int64_t FreeSpaceFloor(const VersionSettings& rules, int64_t capacity) {
    if (rules.freeFloorBytes >= 0) return rules.freeFloorBytes;
    if (capacity <= 0) return kLargestDefaultFloor;
    return std::min(capacity / 10, kLargestDefaultFloor);
}

// Adds into `out` without resetting it, which is how the recursion sums a whole tree. Folders
// count as entries but add no bytes, and a mount point counts once without being entered. The
// first listing that fails is returned, with `out` partly summed.
platform::Status MeasureFolder(platform::FileSystem& fs, const std::string& folder, RunSize& out) {
    std::vector<platform::EntryInfo> entries;
    platform::ListOptions options;
    options.includeSpecial = true;
    const platform::Status listed = fs.ListFolder(folder, entries, options);
    if (!listed.ok()) return listed;
    for (const platform::EntryInfo& entry : entries) {
        out.entries += 1;
        if (entry.kind != platform::EntryKind::Folder) {
            out.bytes += entry.size;
        } else if (!entry.mountPoint) {
            const platform::Status inner = MeasureFolder(fs, JoinPath(folder, entry.name), out);
            if (!inner.ok()) return inner;
        }
    }
    return platform::Status::Ok();
}

std::vector<size_t> RunsPastAge(const std::vector<VersionRun>& runs, std::time_t now,
                                const VersionSettings& rules) {
    std::vector<size_t> old;
    // The newest run always stays, even when the settings say to keep none.
    const size_t kept = static_cast<size_t>(std::max(rules.keepRuns, 1));
    // With 5 runs and keepRuns 2, indexes 0 to 2 are examined; with 2 runs or fewer, none are.
    if (runs.size() <= kept) return old;
    // A negative keepDays counts as 0, so every run outside the kept ones goes. With 30 days the
    // limit is 2,592,000 seconds.
    const int64_t limit = static_cast<int64_t>(std::max(rules.keepDays, 0)) * kSecondsPerDay;
    for (size_t i = 0; i < runs.size() - kept; ++i) {
        if (static_cast<int64_t>(now) - static_cast<int64_t>(runs[i].stamp) >= limit) {
            old.push_back(i);
        }
    }
    return old;
}

PruneResult Prune(platform::FileSystem& fs, const std::string& versionsFolder,
                  const std::string& within, const VersionSettings& rules, std::time_t now,
                  bool dryRun, bool lockHeld) {
    PruneResult result;
    const std::string folder = RemoveTrailingSlash(versionsFolder);
    std::vector<VersionRun> runs;
    result.failure = ListVersionRuns(fs, folder, runs);
    if (!result.failure.ok()) {
        result.failedPath = folder;
        return result;
    }
    if (runs.size() < 2) return result;  // the newest run is never pruned

    platform::FileLock lock;
    // A dry run takes no lock, since it deletes nothing.
    if (!dryRun && !lockHeld) {
        result.failure = platform::FileLock::TryAcquire(VersionsLockPath(folder), lock);
        if (!result.failure.ok()) {
            result.failedPath = folder;
            return result;
        }
        // A run that finished while we waited may have added one: list again under the lock.
        result.failure = ListVersionRuns(fs, folder, runs);
        if (!result.failure.ok()) {
            result.failedPath = folder;
            return result;
        }
    }

    // Marks runs already taken for age, so the space pass neither measures nor counts them twice.
    std::vector<bool> goes(runs.size(), false);
    for (const size_t index : RunsPastAge(runs, now, rules)) goes[index] = true;

    // Removes (or, dry, only measures) one run; false when pruning must stop.
    auto remove = [&](size_t index, bool forSpace) {
        PrunedRun pruned{runs[index], {}, forSpace};
        const std::string path = JoinPath(folder, runs[index].name);
        // Measuring has to come before deleting, because nothing is left to measure afterwards.
        // `within` bounds the deletion to the destination.
        platform::Status status = MeasureFolder(fs, path, pruned.size);
        if (status.ok() && !dryRun) status = fs.DeleteFolderTree(path, RemoveTrailingSlash(within));
        if (!status.ok()) {
            result.failure = status;
            result.failedPath = path;
            return false;
        }
        result.bytes += pruned.size.bytes;
        result.entries += pruned.size.entries;
        result.removed.push_back(std::move(pruned));
        return true;
    };

    for (size_t i = 0; i < runs.size(); ++i) {
        // A failure stops all pruning; the result keeps the runs already removed and names the
        // failing path.
        if (goes[i] && !remove(i, false)) return result;
    }

    int64_t capacity = 0;
    // A capacity that cannot be read falls back to 0, which gives the 1 GiB default floor.
    if (!fs.DriveCapacity(folder, capacity).ok()) capacity = 0;
    const int64_t floorBytes = FreeSpaceFloor(rules, capacity);
    int64_t freeBytes = 0;
    if (floorBytes <= 0 || !fs.FreeSpace(folder, freeBytes).ok()) return result;
    // A dry run has freed nothing: what its age pass would free counts as freed.
    if (dryRun) freeBytes += result.bytes;
    // `i + 1 < size` spares the newest run. For example, with a 1 GiB floor, 700 MiB free and an
    // oldest remaining run of 400 MiB, one removal brings the estimate to 1100 MiB and the loop
    // stops.
    for (size_t i = 0; i + 1 < runs.size() && freeBytes < floorBytes; ++i) {
        if (goes[i]) continue;
        goes[i] = true;
        if (!remove(i, true)) return result;
        // Free space is estimated by adding what was removed, rather than read again from the
        // drive.
        freeBytes += result.removed.back().size.bytes;
    }
    return result;
}

}  // namespace twinfold::versions

#pragma once
// Moves what a run would delete or replace in a mirror into the run's folder of previous
// versions, by rename on the mirror's own drive: nothing is copied, and the entry keeps its
// name, times, bits and attributes. The run folder is made when the first entry goes there.
// While it keeps versions, the keeper holds the versions folder's lock.

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/status.h"
#include "versions/version_layout.h"

namespace twinfold::versions {

class VersionKeeper {
  public:
    // `destination`: the folder holding the mirror (Kuda); `mirrorFolder`: the mirror itself,
    // Kuda/<name of the source>; `stamp`: the run's time, which names its folder.
    VersionKeeper(platform::FileSystem& fs, const std::string& destination,
                  const std::string& mirrorFolder, std::time_t stamp);

    // Moves the entry at `path`, inside the mirror, to the same path below the run folder.
    // `entries` is how many entries it holds with itself (a folder and what is in it), for the
    // count of versions kept. An entry already gone fails with ENOENT.
    platform::Status Keep(const std::string& path, int64_t entries = 1);
    // Moves an entry kept by this run back to `path` (its replacement could not be written).
    platform::Status PutBack(const std::string& path, int64_t entries = 1);

    // Entries kept so far.
    int64_t Kept() const;
    // The run folder, once made; empty before.
    std::string RunFolder() const;
    const std::string& VersionsFolderPath() const { return versionsFolder_; }
    const std::string& Destination() const { return destination_; }
    // Whether this keeper holds the versions folder's lock (taken with the run folder).
    bool HoldsLock() const;

  private:
    platform::Status MakeRunFolder();
    std::string VersionPathOf(const std::string& path) const;

    platform::FileSystem& fs_;
    const std::string destination_;   // without a trailing slash
    const std::string mirrorFolder_;  // without a trailing slash
    const std::string versionsFolder_;
    const std::time_t stamp_;
    mutable std::mutex mutex_;
    platform::FileLock lock_;
    VersionRun run_;
    bool made_ = false;
    int64_t kept_ = 0;
    std::unordered_set<std::string> madeFolders_;  // folders below the run folder made so far
};

}  // namespace twinfold::versions

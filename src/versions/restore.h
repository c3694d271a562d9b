#pragma once
// Bringing previous versions back: one entry of a run, everything a run took away that the
// source no longer has, or an entry as it stood at a run. Restores only copy (a version stays
// where it is), keep times, permission bits, owners and extended attributes as the copies of a
// run do, never follow a link and never write through one, and refuse a name the target's drive
// cannot store. Where an entry is in the way it is kept, and the restored one gets
// " (restored YYYY-MM-DD HHMMSS)" before its extension; or, when asked, the entry in the way
// goes to the Trash first.

#include <cstdint>
#include <string>
#include <vector>

#include "common/language_table.h"
#include "common/run_outcome.h"
#include "engine/destination_rules.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "versions/restore_plan.h"
#include "versions/version_catalog.h"
#include "versions/version_layout.h"
#include "versions/versioned_pair.h"

namespace twinfold::versions {

enum class ExistingEntry {
    Keep,     // the restored entry takes a new name beside it
    Replace,  // the entry in the way goes to the Trash (never deleted for good)
};

struct RestoreTarget {
    // Empty: back to the entry's place in the source. Otherwise a folder the entry is restored
    // into (made when missing).
    std::string folder;
    ExistingEntry existing = ExistingEntry::Keep;
};

// What a restore did, for its box and its line in the run log.
struct RestoreReport {
    int64_t entries = 0;  // entries written, folders included
    int64_t bytes = 0;
    std::vector<FailedEntry> failures;    // with the system's reason, or the drive's
    std::vector<std::string> written;     // the top entries written, full paths
    std::vector<std::string> keptBeside;  // of those, the ones written beside an entry in the way
    std::vector<std::string> trashed;     // entries in the way sent to the Trash
    std::vector<std::string> warnings;    // attributes the target's drive would not keep
    bool nothingFound = false;            // there was nothing to restore
};

// " (restored 2026-12-14 101500)" before the extension of a file's name (after a folder's
// name); `attempt` 2 and on make further names for when that one is taken too.
std::string RestoredName(const std::string& name, const std::string& stamp, bool folder,
                         int attempt = 1);

class Restorer {
  public:
    Restorer(platform::FileSystem& fs, const LanguageTable& language, StopFlag stop = nullptr);

    // The entry at `relative` in `run` (a file, a link, or a folder with what the run keeps in
    // it). Into a folder it goes under its own name.
    void RestoreVersion(const VersionedPair& pair, const VersionRun& run,
                        const std::string& relative, const RestoreTarget& target,
                        RestoreReport& report);

    // Everything `run` took away that the source no longer has, each to its place in the
    // source, or to the same place below the target folder.
    void RestoreDeleted(const VersionedPair& pair, const VersionRun& run,
                        const RestoreTarget& target, RestoreReport& report);

    // The entry at `relative` ("" for the whole folder) as it stood when `runs[first]` began
    // (see PlanAsOf); `stamp` names that moment in a kept-beside name. The whole folder is
    // never restored over the source: in its place it always goes beside it.
    void RestoreAsOf(const VersionedPair& pair, const std::vector<VersionRun>& runs, size_t first,
                     const std::string& relative, const std::string& stamp,
                     const RestoreTarget& target, RestoreReport& report);

  private:
    struct Place {
        std::string path;    // where the top entry goes
        std::string within;  // writes are confined below this folder
    };
    // Finds where the top entry goes, clearing or stepping around what is in the way; false,
    // with the failure reported, when it cannot go anywhere.
    bool Settle(const std::string& folder, const std::string& relative, const std::string& name,
                bool isFolder, const std::string& stamp, ExistingEntry existing, bool mayReplace,
                Place& place, RestoreReport& report);
    void Write(const RestorePlan& plan, const Place& place, RestoreReport& report);
    bool Refused(const std::string& path, const PlannedEntry& entry, const Place& place,
                 RestoreReport& report);
    bool Stopped() const { return stop_ != nullptr && stop_->load(); }
    // Holds the pair's versions against a prune (and a run moving entries into them) for the
    // restore; false, with the failure reported, while one of those has them.
    bool HoldVersions(const VersionedPair& pair, platform::FileLock& lock, RestoreReport& report);
    void Fail(RestoreReport& report, FailedAction action, const std::string& path,
              const std::string& reason);

    platform::FileSystem& fs_;
    const LanguageTable& language_;
    StopFlag stop_;
    DestinationRules rules_;  // of the drive being written to
};

}  // namespace twinfold::versions

#pragma once
// The three walks over the source and mirror trees. In count mode they count what a run would
// delete, copy and replace (and add those bytes to the progress total); in execute mode they do
// it, pausing and stopping between entries, and count what was actually done.

#include <functional>
#include <string>
#include <unordered_set>

#include "common/file_list.h"
#include "common/hard_link_groups.h"
#include "common/task.h"
#include "engine/deletion_tally.h"
#include "engine/destination_rules.h"
#include "engine/engine_context.h"
#include "engine/plan.h"

namespace twinfold::versions {
class VersionKeeper;
}

namespace twinfold {

class ExclusionRules;
class LeftOutList;

enum class WalkMode { Count, Execute };

struct WalkPlaces {
    std::string sourceFolder;       // Otkuda, ending with "/"
    std::string destinationFolder;  // the nested destination (Kuda in files-only mode), "/"
    // The folder no write or delete may leave: the destination folder without its "/".
    std::string within;
    // Count mode only, may be null: sees each entry of the plan as the walks find it.
    const PlanObserver* observer = nullptr;
    // Count mode only, may be null: keeps the account of the planned deletions.
    DeletionTally* tally = nullptr;
    // The big-deletion guard held this run's deletions back: only the program's own leftovers
    // go, as under "do not delete".
    bool holdDeletions = false;
    // Execute mode only, may be null: approving held deletions, only these paths of the mirror
    // (folders ending with "/") are deleted, and only where they are still extra.
    const std::unordered_set<std::string>* onlyThese = nullptr;
    // How the destination's file system matches names and what it can store.
    DestinationRules rules;
    // Execute mode, when previous versions are kept: what a run deletes or replaces goes there.
    versions::VersionKeeper* versions = nullptr;
    // When given, what these rules exclude is neither copied nor deleted, nor is a mirror
    // folder holding such an entry; in count mode what is left out goes to `leftOut`.
    const ExclusionRules* exclusions = nullptr;
    LeftOutList* leftOut = nullptr;
    // Where the source's hard links are kept (may be null): the copy standing for each group.
    HardLinkGroups* links = nullptr;
};

void DeleteExtras(const EngineContext& ctx, AListZadan& task, const WalkPlaces& places,
                  FileList* sourceList, FileList* destinationList, WalkMode mode);
void CopyNew(const EngineContext& ctx, AListZadan& task, const WalkPlaces& places,
             FileList* destinationList, FileList* sourceList, WalkMode mode);
void ReplaceChanged(const EngineContext& ctx, AListZadan& task, const WalkPlaces& places,
                    FileList* destinationList, FileList* sourceList, WalkMode mode);

}  // namespace twinfold

#pragma once
// What a restore writes, worked out before anything is written: each entry by its path below
// the restored entry's top ("" is the top itself), with the path it is copied from.

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"
#include "versions/version_catalog.h"
#include "versions/version_layout.h"
#include "versions/versioned_pair.h"

namespace twinfold::versions {

struct PlannedEntry {
    std::string path;  // below the top; "" for the top itself
    platform::EntryKind kind = platform::EntryKind::File;
    std::string from;  // where it is copied from: inside a run folder or the mirror
    int64_t size = 0;
};
using RestorePlan = std::vector<PlannedEntry>;  // parents before their entries

// The entry at `relative` below `root` with everything in it. ENOENT when there is none.
platform::Status PlanFromOne(platform::FileSystem& fs, const std::string& root,
                             const std::string& relative, RestorePlan& out,
                             StopFlag stop = nullptr);

// The entry at `relative` inside the mirror as it stood when `runs[first]` began (`runs`
// oldest first, as ListVersionRuns gives them). ENOENT when it did not exist then, as far as
// the versions and the mirror tell.
//
// The rule. A run keeps what it took away: the version of a path in run R is what the mirror
// held there up to R. So the mirror as it stood when run X began holds, for each path, what
// the first run from X on that took the path away kept of it; and where no run from X on took
// it away, what the mirror holds now (it has stood unchanged since before X). The sources are
// therefore read in order X, the runs after X, then the mirror, and the first one that has a
// path decides it. (Taking the newest version at or before X instead would give what the mirror
// held before some earlier run, not at X.) Two refinements follow from the same order:
// - An earlier source that has a file (or a link) at a path also decides everything below it:
//   later sources' entries below that path appeared after the file was taken away, so they are
//   left out. Where the earlier source has a folder, the later ones add what it lacks (a run
//   keeps only the entries it took from a folder, the rest of the folder stayed behind).
// - A folder takes its own attributes from the first source that has it.
// What the layout cannot tell is an entry that first appeared in the mirror after X and was
// never taken away since: it is in the mirror now like an older one, and is restored too. The
// result may therefore hold entries the folder did not have then; it never lacks one that the
// versions or the mirror still hold.
platform::Status PlanAsOf(platform::FileSystem& fs, const VersionedPair& pair,
                          const std::vector<VersionRun>& runs, size_t first,
                          const std::string& relative, RestorePlan& out, StopFlag stop = nullptr);

// The first run, oldest first, that began at or after `moment` (runs.size() when none did:
// the mirror alone then shows the folder as of that moment).
size_t FirstRunFrom(const std::vector<VersionRun>& runs, std::time_t moment);

}  // namespace twinfold::versions

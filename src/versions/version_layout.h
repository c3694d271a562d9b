#pragma once
// Where the previous versions of a mirror's entries are kept: beside the mirror, never inside
// it, as DEST/.versions/<name of the source>/<run folder>/<path inside the mirror>. One run
// folder per run that moved something there, named after the run's local start time as
// "YYYY-MM-DD HHMMSS" (no colons, so FAT and exFAT drives take it); a second run in the same
// second gets "YYYY-MM-DD HHMMSS_2", then "_3" and so on.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"

namespace twinfold::versions {

// The folder in the destination that holds the versions of every source mirrored there.
inline constexpr std::string_view kVersionsFolderName = ".versions";

// DEST/.versions, without a trailing slash.
std::string VersionsRoot(const std::string& destination);
// DEST/.versions/<sourceName>, without a trailing slash.
std::string VersionsFolder(const std::string& destination, const std::string& sourceName);

// The lock a run holds while it moves entries into the versions folder, and a prune while it
// removes runs from it, so that neither works on a versions folder the other is changing. It
// lies in the versions folder; its name is no run folder's.
std::string VersionsLockPath(const std::string& versionsFolder);

struct VersionRun {
    std::string name;       // the run folder's name
    std::time_t stamp = 0;  // the local time the name says, as a Unix time
    int sequence = 1;       // 1 for the plain name, N for the suffix "_N"
};

// The name of the run folder for a run at `stamp` (local time); sequence 1 has no suffix.
std::string RunFolderName(std::time_t stamp, int sequence = 1);
// Reads a run folder's name; false for a name that is not one.
bool ParseRunFolderName(std::string_view name, VersionRun& out);
// Orders runs oldest first (by stamp, then sequence).
bool RunIsOlder(const VersionRun& a, const VersionRun& b);

// The run folders of a versions folder, oldest first; entries whose names are not run folders,
// and anything but folders, are left out. A versions folder that does not exist has no runs.
platform::Status ListVersionRuns(platform::FileSystem& fs, const std::string& versionsFolder,
                                 std::vector<VersionRun>& out);

// Creates a new run folder for a run at `stamp` in the versions folder (making the versions
// folder as needed, below `within` when given): the plain name, or the first free suffix when a
// run folder of that second exists. `out` receives the folder made.
platform::Status CreateRunFolder(platform::FileSystem& fs, const std::string& versionsFolder,
                                 const std::string& within, std::time_t stamp, VersionRun& out);

}  // namespace twinfold::versions

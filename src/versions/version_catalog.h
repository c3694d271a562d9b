#pragma once
// What the previous versions of a pair hold, read from the disk: each run with the count and
// size of what it kept, a run's tree, a name searched across the runs, and one path's versions.
// Only reads; never follows a link and never crosses into another drive mounted below.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"
#include "versions/version_layout.h"
#include "versions/versioned_pair.h"

namespace twinfold::versions {

// One entry kept in a run, by its path inside the mirror.
struct VersionEntry {
    std::string path;
    platform::EntryKind kind = platform::EntryKind::File;
    int64_t size = 0;  // bytes of a file; 0 for a folder
    int64_t mtimeSec = 0;
    int32_t mtimeNsec = 0;
};

struct RunSummary {
    VersionRun run;
    int64_t entries = 0;  // files, links and the like kept by the run; folders not counted
    int64_t bytes = 0;
    bool complete = true;  // false when part of the run could not be read
};

// A version found by path or by name.
struct FoundVersion {
    VersionRun run;
    VersionEntry entry;
};

// Set from another thread to end a long reading early; the result then holds what was read.
using StopFlag = const std::atomic<bool>*;

// The pair's runs, oldest first, each counted.
platform::Status SummariseRuns(platform::FileSystem& fs, const VersionedPair& pair,
                               std::vector<RunSummary>& out, StopFlag stop = nullptr);

// Everything below `folder` (a run's folder, or a folder inside one), parents before their
// entries, paths relative to `folder`. Folders where another drive is mounted are left out.
platform::Status ListTree(platform::FileSystem& fs, const std::string& folder,
                          std::vector<VersionEntry>& out, StopFlag stop = nullptr);

// Entries of every run whose name holds `text`, letter case ignored, newest run first.
platform::Status SearchVersions(platform::FileSystem& fs, const VersionedPair& pair,
                                const std::string& text, std::vector<FoundVersion>& out,
                                StopFlag stop = nullptr);

// The versions of one path inside the mirror, newest first.
platform::Status VersionsOfPath(platform::FileSystem& fs, const VersionedPair& pair,
                                const std::string& relative, std::vector<FoundVersion>& out);

// The run of that folder name; false when the pair has none of that name.
bool FindRun(platform::FileSystem& fs, const VersionedPair& pair, const std::string& name,
             VersionRun& out);

}  // namespace twinfold::versions

#pragma once
// The command line of `twinfold sync`.

#include <string>
#include <vector>

#include "common/deletion_limits.h"
#include "common/settings.h"

namespace twinfold::cli {

struct SyncOptions {
    std::string source;
    std::string destination;
    bool yes = false;
    bool allowEmptySource = false;
    bool dryRun = false;
    // With dryRun: the whole plan, one entry a line, or as JSON lines.
    bool list = false;
    bool json = false;
    bool quiet = false;
    bool threads = false;
    std::string language;  // 0, 1, 2 or a language file; empty: the saved choice
    Settings settings;     // the settings of this run
    // --max-delete and --force-delete over the saved limits; empty: none given.
    std::vector<std::string> maxDelete;
    bool forceDelete = false;
    // Patterns of what to leave out, from --exclude and --exclude-from, added to the task's.
    std::vector<std::string> exclude;
};

// Reads a file of patterns: one a line, blank lines and lines beginning with "#" ignored, a
// line's "\r" end dropped. False with the system's reason when it cannot be read.
bool ReadPatternFile(const std::string& path, std::vector<std::string>& patterns,
                     std::string& reason);

// Applies "--max-delete N|P%" values (the number, or the share in percent, of the big-deletion
// guard; each may be given) to the limits. False for a value that is neither.
bool ApplyMaxDelete(const std::vector<std::string>& values, DeletionLimits& limits);

// Parses the arguments after "sync". False on wrong usage, which was printed.
bool ParseSyncOptions(const std::vector<std::string>& args, SyncOptions& options);

extern const char kSyncUsage[];

}  // namespace twinfold::cli

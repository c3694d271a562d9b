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
    bool quiet = false;
    bool threads = false;
    std::string language;  // 0, 1, 2 or a language file; empty: the saved choice
    Settings settings;     // the settings of this run
    // --max-delete and --force-delete over the saved limits; empty: none given.
    std::vector<std::string> maxDelete;
    bool forceDelete = false;
};

// Applies "--max-delete N|P%" values (the number, or the share in percent, of the big-deletion
// guard; each may be given) to the limits. False for a value that is neither.
bool ApplyMaxDelete(const std::vector<std::string>& values, DeletionLimits& limits);

// Parses the arguments after "sync". False on wrong usage, which was printed.
bool ParseSyncOptions(const std::vector<std::string>& args, SyncOptions& options);

extern const char kSyncUsage[];

}  // namespace twinfold::cli

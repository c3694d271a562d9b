#pragma once
// `twinfold restore SOURCE DEST PATH [--as-of DATE|RUN] [--to DIR] [--replace]`: brings a
// previous version back from DEST/.versions/<name of SOURCE>.

#include <optional>
#include <string>
#include <vector>

#include "versions/version_layout.h"
#include "versions/versioned_pair.h"

namespace twinfold::cli {

extern const char kRestoreHelp[];

// PATH as the command takes it: relative to the mirror ("." or "" for the whole folder), or
// absolute inside the source, the mirror or one of its run folders (which then names the run).
// Nothing for a path outside them or one with "." or ".." in it.
struct MirrorPath {
    std::string relative;
    std::string runName;  // set when the path lies in a run folder
};
std::optional<MirrorPath> ReadMirrorPath(const std::string& path,
                                         const versions::VersionedPair& pair);

// --as-of: a run folder's name, or a moment (YYYY-MM-DD, DD.MM.YYYY, YYYY-MM-DD HH:MM[:SS]);
// a date alone is the moment that day began. Nothing for another form.
struct AsOf {
    std::string runName;     // a run named exactly
    std::time_t moment = 0;  // otherwise the moment, local time
};
std::optional<AsOf> ReadAsOf(const std::string& text);

int RestoreCommand(const std::vector<std::string>& args);

}  // namespace twinfold::cli

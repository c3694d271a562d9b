#pragma once
// Moving a folder to another drive: a copy followed by a delete of the source. The delete
// takes only what was copied and has not changed since it was listed, so a file saved into the
// folder meanwhile is never lost; and nothing is copied unless every entry can arrive as it is
// (FIFOs, device nodes and hard links kept as such, names the destination can tell apart).

#include <string>
#include <vector>

#include "common/language_table.h"
#include "platform/file_system.h"

namespace twinfold::panes {

struct CrossDriveMoveResult {
    // Why the move was refused before anything was copied: "entry — reason" each.
    std::vector<std::string> refusals;
    // The copy failed: its reason and the entry; what had been copied was taken away again
    // and the source is whole.
    platform::Status copyFailure;
    std::string failedEntry;
    // Entries left in the source after the copy, "entry — reason" each (new or changed during
    // the move, or not deletable). Empty when the source is gone.
    std::vector<std::string> stayed;

    bool Copied() const { return refusals.empty() && copyFailure.ok(); }
};

// Moves the folder `from` to the new folder `to` inside `destination` (a folder of another
// file system). Names are bytes; links are copied as links through FileSystem::CopyFile.
CrossDriveMoveResult MoveAcrossDrives(platform::FileSystem& fs, const LanguageTable& language,
                                      const std::string& from, const std::string& to,
                                      const std::string& destination);

}  // namespace twinfold::panes

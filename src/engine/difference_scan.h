#pragma once
// Reading a source tree and its mirror side by side, one folder pair at a time, keeping only
// what differs. Equal files (permission bits included), files over the size limit with what
// the mirror holds of their name, and folder pairs with nothing different below them, leave both
// lists; a folder found on one side only keeps its contents on disk (ContentsOnDisk) until a
// walk reaches it. A run so holds its changes rather than two whole trees.

#include <string>
#include <vector>

#include "common/file_list.h"
#include "engine/destination_rules.h"
#include "engine/engine_context.h"
#include "engine/scan.h"

namespace twinfold {

// Fills the empty lists `source` and `mirror` with the entries of the two trees that differ.
// Folders end with "/". The mirror is read only when `mirrorExists`. `ScanTotal` is reset and
// gets the bytes of the source files read. A source folder that cannot be read is reported and
// its folder pair left out, so that its mirror is never emptied. Names, times and permission
// bits are compared as the mirror's file system keeps them (`rules`). A mirror folder that may
// not be read keeps both sides' contents on disk, and sets `mirrorUnread`. A drive mounted in
// the mirror under the name of a source entry leaves both lists, and is reported once.
// `mirrorEntries` gets the count of the entries of the mirror folders read. What the options'
// exclusions exclude is listed on neither side (the tops of the two trees are set here).
// `unreadable` gets the source folders that could not be read (without a trailing "/").
void ScanDifferences(const EngineContext& ctx, const std::string& sourceFolder,
                     const std::string& mirrorFolder, bool mirrorExists, const ScanOptions& options,
                     const DestinationRules& rules, FileList& source, FileList& mirror,
                     bool* mirrorUnread = nullptr, int64_t* mirrorEntries = nullptr,
                     std::vector<std::string>* unreadable = nullptr);

}  // namespace twinfold

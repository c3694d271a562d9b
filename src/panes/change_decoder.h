#pragma once
// Turns the records read from the change queue into the monitor's change kinds: creations,
// deletions, changes, and moves paired into renames by their cookie.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "panes/file_system_monitor.h"

namespace twinfold::panes {

// One record as the queue delivered it.
struct RawChange {
    int32_t wd = -1;
    uint32_t mask = 0;
    uint32_t cookie = 0;
    std::string name;  // relative to the watched folder; empty for the folder itself
};

// The records of one read, in order; a record cut off at the end is left out.
std::vector<RawChange> ParseChangeBuffer(std::string_view bytes);

struct DecodedChange {
    int32_t wd = -1;
    std::string name;  // empty: the watched folder itself (Removed) or, with Reread, all folders
    FileChangeType type = FileChangeType::Modified;
    bool isFolder = false;
    uint32_t cause = 0;  // the queue's bit that produced the change
};

// Pairs moves across reads. A move out of a folder shows as a "moved from" record without its
// "moved to". The kernel queues the two halves of a rename one after the other, so a read can
// only split them at its very end: then the records from the unmatched "moved from" on are held
// back, and the monitor reads again after a short wait (a few milliseconds). What is still
// unmatched after that one wait was moved out of sight and is reported removed.
class ChangeDecoder {
  public:
    // Decodes the held records and then `records`. With `final`, nothing is held back.
    std::vector<DecodedChange> Decode(std::vector<RawChange> records, bool final);
    bool HasHeld() const { return !held_.empty(); }

  private:
    std::vector<RawChange> held_;
};

}  // namespace twinfold::panes

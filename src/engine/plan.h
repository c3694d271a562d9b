#pragma once
// The plan of a run as a value: every entry the analysis found something to do with (or left
// alone on purpose), with its action, why, and the sizes and times of both sides. Kept compact
// for trees of half a million entries: one small record an entry, the paths stored once, side
// by side, in a single byte buffer.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace twinfold {

// What a run does with an entry. Skipped: it cannot (unreadable, a name or size the mirror's
// drive refuses). Left out: excluded by the task's patterns, neither copied nor deleted.
enum class PlanAction : uint8_t { Delete, New, Replace, Skipped, LeftOut };

// Why an entry is replaced or skipped.
enum class PlanReason : uint8_t {
    None,
    Time,         // replaced: the times differ
    Size,         // replaced: the sizes differ (the times agree)
    Attributes,   // only the permission bits or extended attributes differ: fixed, not copied
    Unreadable,   // skipped: the source folder cannot be read (its mirror is left alone)
    RefusedName,  // skipped: the mirror's drive cannot hold the name
    TooBig,       // skipped: the mirror's drive cannot hold a file this large
    LetterCase,   // replaced: renamed in letter case only
    HardLinks,    // replaced: linked anew to the other names of its group, nothing copied
};

// One side of an entry; a size of -1 is a folder.
struct PlanSide {
    bool present = false;
    int64_t size = 0;
    int64_t time = 0;  // UTC seconds
};

// An entry as the analysis hands it over; `path` is the mirror's path, folders ending with "/".
struct PlannedEntry {
    PlanAction action = PlanAction::New;
    PlanReason reason = PlanReason::None;
    std::string_view path;
    PlanSide source;
    PlanSide mirror;
};

using PlanObserver = std::function<void(const PlannedEntry& entry)>;

class Plan {
  public:
    void Add(const PlannedEntry& entry);
    void Clear();

    size_t Size() const { return records_.size(); }
    bool Empty() const { return records_.empty(); }
    PlannedEntry At(size_t index) const;

    // An observer that adds every entry it sees here.
    PlanObserver Recorder() {
        return [this](const PlannedEntry& entry) { Add(entry); };
    }

  private:
    // 48 bytes an entry besides its path.
    struct Record {
        uint64_t pathStart = 0;
        uint32_t pathLength = 0;
        PlanAction action = PlanAction::New;
        PlanReason reason = PlanReason::None;
        uint8_t sides = 0;  // bit 0 source present, bit 1 mirror present
        int64_t sourceSize = 0;
        int64_t mirrorSize = 0;
        int64_t sourceTime = 0;
        int64_t mirrorTime = 0;
    };

    std::vector<Record> records_;
    std::string paths_;
};

// The plan's names for actions and reasons, as scripts read them ("new", "left-out", "time").
const char* PlanActionKey(PlanAction action);
const char* PlanReasonKey(PlanReason reason);  // "" for None

}  // namespace twinfold

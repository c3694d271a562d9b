/*
 * Stores planned entries as fixed records plus one shared string of paths. Add appends the path
 * and notes its offset and length; At rebuilds a PlannedEntry whose path is a view into that
 * string. Such a view stays valid only until the next Add or Clear, since appending may reallocate
 * the buffer. PlanActionKey and PlanReasonKey give the words scripts read.
 */
#include "engine/plan.h"

namespace twinfold {

void Plan::Add(const PlannedEntry& entry) {
    Record record;
    // The buffer's length before the append is exactly the offset where this path will begin.
    record.pathStart = paths_.size();
    record.pathLength = static_cast<uint32_t>(entry.path.size());
    record.action = entry.action;
    record.reason = entry.reason;
    // Presence of the two sides packs into two bits: source only gives 1, mirror only 2, both 3.
    record.sides =
        static_cast<uint8_t>((entry.source.present ? 1 : 0) | (entry.mirror.present ? 2 : 0));
    record.sourceSize = entry.source.size;
    record.sourceTime = entry.source.time;
    record.mirrorSize = entry.mirror.size;
    record.mirrorTime = entry.mirror.time;
    paths_.append(entry.path);
    records_.push_back(record);
}

void Plan::Clear() {
    records_.clear();
    paths_.clear();
}

PlannedEntry Plan::At(size_t index) const {
    const Record& record = records_[index];
    PlannedEntry entry;
    entry.action = record.action;
    entry.reason = record.reason;
    entry.path = std::string_view(paths_).substr(record.pathStart, record.pathLength);
    // At unpacks the same two bits that Add packed.
    entry.source = {(record.sides & 1) != 0, record.sourceSize, record.sourceTime};
    entry.mirror = {(record.sides & 2) != 0, record.mirrorSize, record.mirrorTime};
    return entry;
}

const char* PlanActionKey(PlanAction action) {
    switch (action) {
        case PlanAction::Delete:
            return "delete";
        case PlanAction::New:
            return "new";
        case PlanAction::Replace:
            return "replace";
        case PlanAction::Skipped:
            return "skipped";
        case PlanAction::LeftOut:
            return "left-out";
    }
    // A value outside the enum gives "?".
    return "?";
}

const char* PlanReasonKey(PlanReason reason) {
    switch (reason) {
        case PlanReason::None:
            return "";
        case PlanReason::Time:
            return "time";
        case PlanReason::Size:
            return "size";
        case PlanReason::Attributes:
            return "attributes";
        case PlanReason::Unreadable:
            return "unreadable";
        case PlanReason::RefusedName:
            return "refused-name";
        case PlanReason::TooBig:
            return "too-big";
        case PlanReason::LetterCase:
            return "letter-case";
        case PlanReason::HardLinks:
            return "hard-links";
    }
    // Only an out-of-range value reaches this line; like None, it gives an empty key.
    return "";
}

}  // namespace twinfold

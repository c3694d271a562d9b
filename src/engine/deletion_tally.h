#pragma once
// The count walks' account of a plan's deletions: how many entries the mirror holds, which
// top-most entries would go, and how many of the deleted entries come back under another name
// in the same folder with the same size and time (a rename, which must not read as a loss).
// It keeps only the deletions and looks each new entry up among them, so a first copy costs a
// look at an empty table and nothing more.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/file_list.h"
#include "common/task.h"
#include "engine/destination_rules.h"

namespace twinfold {

class DeletionTally {
  public:
    // `mirrorFolder` ends with "/"; paths are kept relative to it.
    DeletionTally(const DestinationRules& rules, std::string mirrorFolder)
        : rules_(rules), mirrorFolder_(std::move(mirrorFolder)) {}

    // The entries of the mirror's levels the comparison read.
    void AddMirrorEntries(int64_t count) { mirrorEntries_ += count; }
    // A top-most deletion in `folder` (ending with "/"): the entry, with `entries` and `bytes`
    // of it and everything below it. What lies inside a deleted folder was never read by the
    // comparison, so it joins the mirror's count here.
    void Deleted(const std::string& folder, const AListFiles& entry, int64_t entries,
                 int64_t bytes);
    // A new entry in `folder`, with what it holds, as Deleted.
    void Added(const std::string& folder, const AListFiles& entry, int64_t entries, int64_t bytes);

    // Into the plan of the task.
    void Finish(DeletionPlan& plan);

  private:
    // What must agree for a deletion and a copy in one folder to be a rename; the time is
    // compared apart, as the mirror's drive compares times.
    using Signature = std::tuple<bool, bool, int64_t, int64_t, int64_t>;
    static Signature SignatureOf(const AListFiles& entry, int64_t entries, int64_t bytes) {
        return {entry.IsFolder(), entry.IsLink, entry.IsFolder() ? -1 : entry.Size, entries, bytes};
    }
    struct Candidate {
        int64_t time;
        int64_t entries;
    };

    const DestinationRules& rules_;
    std::string mirrorFolder_;
    int64_t mirrorEntries_ = 0;
    int64_t renamed_ = 0;
    std::vector<std::string> paths_;
    std::unordered_map<std::string, std::map<Signature, std::vector<Candidate>>> byFolder_;
};

}  // namespace twinfold

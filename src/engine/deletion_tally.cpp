/*
 * Records what a plan deletes and tells renames apart from losses. Deleted files each top-most
 * deletion's relative path by folder and signature. Added looks each new entry up there; when the
 * time matches by the destination rules, it counts those entries as renamed and drops the
 * candidate, so each candidate matches once. Finish moves the totals and paths into the plan and
 * empties the tables.
 */
#include "engine/deletion_tally.h"

#include <utility>

namespace twinfold {

void DeletionTally::Deleted(const std::string& folder, const AListFiles& entry, int64_t entries,
                            int64_t bytes) {
    mirrorEntries_ += entries - 1;  // the entry itself was read with its level
    // A folder outside the mirror folder keeps its whole path.
    std::string relative = folder.compare(0, mirrorFolder_.size(), mirrorFolder_) == 0
                               ? folder.substr(mirrorFolder_.size())
                               : folder;
    paths_.push_back(relative + entry.Name + (entry.IsFolder() ? "/" : ""));
    byFolder_[folder][SignatureOf(entry, entries, bytes)].push_back({entry.DT, entries});
}

void DeletionTally::Added(const std::string& folder, const AListFiles& entry, int64_t entries,
                          int64_t bytes) {
    if (byFolder_.empty()) return;
    const auto inFolder = byFolder_.find(folder);
    if (inFolder == byFolder_.end()) return;
    const auto same = inFolder->second.find(SignatureOf(entry, entries, bytes));
    if (same == inFolder->second.end()) return;
    std::vector<Candidate>& candidates = same->second;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!rules_.SameTime(entry.DT, candidates[i].time)) continue;
        renamed_ += candidates[i].entries;
        // The last candidate takes the matched one's place, since their order does not matter.
        candidates[i] = candidates.back();
        candidates.pop_back();
        return;
    }
}

void DeletionTally::Finish(DeletionPlan& plan) {
    plan.mirrorEntries = mirrorEntries_;
    plan.renamed = renamed_;
    plan.paths = std::move(paths_);
    paths_.clear();
    byFolder_.clear();
}

}  // namespace twinfold

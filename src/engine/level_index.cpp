/*
 * Builds one look-up per level: a map of folded keys when the destination ignores case, a
 * byte-exact hash map when the level holds at least kHashFrom entries, and a straight scan
 * otherwise. FindPosition never returns an entry marked NameClash, and where names repeat,
 * try_emplace keeps the first.
 */
#include "engine/level_index.h"

#include "engine/destination_rules.h"

namespace twinfold {

LevelIndex::LevelIndex(const FileList* list, const DestinationRules* rules) : list_(list) {
    if (list_ == nullptr) return;
    // Folding wins over size: even a small level is keyed, because a plain scan would compare
    // bytes.
    if (rules != nullptr && rules->IgnoresCase()) {
        folding_ = rules;
        byKey_.reserve(list_->size());
        for (size_t i = 0; i < list_->size(); ++i) {
            if (!(*list_)[i]->NameClash) byKey_.try_emplace(rules->Key((*list_)[i]->Name), i);
        }
        return;
    }
    // Below 12 entries no map is built, and FindPosition scans the list instead.
    if (list_->size() < kHashFrom) return;
    byName_.reserve(list_->size());
    for (size_t i = 0; i < list_->size(); ++i) {
        // byName_ keys are views into the entries' names, so the list must outlive the index and
        // stay unchanged.
        if (!(*list_)[i]->NameClash) byName_.try_emplace((*list_)[i]->Name, i);
    }
}

size_t LevelIndex::FindPosition(std::string_view name) const {
    if (list_ == nullptr) return kNone;
    if (folding_ != nullptr) {
        auto found = byKey_.find(folding_->Key(name));
        return found == byKey_.end() ? kNone : found->second;
    }
    if (list_->size() >= kHashFrom) {
        auto found = byName_.find(name);
        return found == byName_.end() ? kNone : found->second;
    }
    for (size_t i = 0; i < list_->size(); ++i) {
        if ((*list_)[i]->Name == name && !(*list_)[i]->NameClash) return i;
    }
    return kNone;
}

AListFiles* LevelIndex::Find(std::string_view name) const {
    const size_t position = FindPosition(name);
    return position == kNone ? nullptr : (*list_)[position];
}

AListFiles* LevelIndex::FindFolder(std::string_view name) const {
    AListFiles* first = Find(name);
    if (first == nullptr || first->IsFolder()) return first;
    // A folded map holds only the first entry per key, so once a file comes first, no folder of
    // that name can be reached.
    if (folding_ != nullptr) return nullptr;
    // Only a flat list can hold one name twice; look further for a folder of that name.
    for (AListFiles* entry : *list_) {
        if (entry->IsFolder() && entry->Name == name) return entry;
    }
    return nullptr;
}

}  // namespace twinfold

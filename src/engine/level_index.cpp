#include "engine/level_index.h"

namespace twinfold {

LevelIndex::LevelIndex(const FileList* list) : list_(list) {
    if (list_ == nullptr || list_->size() < kHashFrom) return;
    byName_.reserve(list_->size());
    for (size_t i = 0; i < list_->size(); ++i) byName_.try_emplace((*list_)[i]->Name, i);
}

size_t LevelIndex::FindPosition(std::string_view name) const {
    if (list_ == nullptr) return kNone;
    if (list_->size() >= kHashFrom) {
        auto found = byName_.find(name);
        return found == byName_.end() ? kNone : found->second;
    }
    for (size_t i = 0; i < list_->size(); ++i) {
        if ((*list_)[i]->Name == name) return i;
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
    // Only a flat list can hold one name twice; look further for a folder of that name.
    for (AListFiles* entry : *list_) {
        if (entry->IsFolder() && entry->Name == name) return entry;
    }
    return nullptr;
}

}  // namespace twinfold

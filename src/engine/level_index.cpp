#include "engine/level_index.h"

namespace twinfold {

LevelIndex::LevelIndex(const FileList* list) : list_(list) {
    if (list_ == nullptr || list_->size() < kHashFrom) return;
    byName_.reserve(list_->size());
    for (const AListFiles* entry : *list_) byName_.try_emplace(entry->Name, entry);
}

const AListFiles* LevelIndex::Find(std::string_view name) const {
    if (list_ == nullptr) return nullptr;
    if (list_->size() >= kHashFrom) {
        auto found = byName_.find(name);
        return found == byName_.end() ? nullptr : found->second;
    }
    for (const AListFiles* entry : *list_) {
        if (entry->Name == name) return entry;
    }
    return nullptr;
}

FileList* LevelIndex::FindFolder(std::string_view name) const {
    const AListFiles* first = Find(name);
    if (first == nullptr) return nullptr;
    if (first->IsFolder()) return first->Papka.get();
    // Only a flat list can hold one name twice; look further for a folder of that name.
    for (const AListFiles* entry : *list_) {
        if (entry->IsFolder() && entry->Name == name) return entry->Papka.get();
    }
    return nullptr;
}

}  // namespace twinfold

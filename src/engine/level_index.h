#pragma once
// Name look-ups within one level of a file list. The walks ask for every entry of one tree
// whether the other tree's level holds its name; a level of many thousand files would make
// that quadratic, so large levels are looked up through a hash of their names.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/file_list.h"

namespace twinfold {

class DestinationRules;

class LevelIndex {
  public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // A null list matches nothing. The list must not change while the index is used. With
    // rules of a destination that ignores case, names are matched as it matches them; entries
    // that clash there by name (NameClash) are never found.
    explicit LevelIndex(const FileList* list, const DestinationRules* rules = nullptr);

    // Position of the first entry of that name (byte equality, or as the destination matches
    // names), file or folder; kNone.
    size_t FindPosition(std::string_view name) const;
    // The first entry of that name; null when none.
    AListFiles* Find(std::string_view name) const;
    // The first folder of that name; null when none.
    AListFiles* FindFolder(std::string_view name) const;

  private:
    static constexpr size_t kHashFrom = 12;  // below this a straight search is quicker
    const FileList* list_;
    const DestinationRules* folding_ = nullptr;  // set only when names are folded
    std::unordered_map<std::string_view, size_t> byName_;
    std::unordered_map<std::string, size_t> byKey_;
};

}  // namespace twinfold

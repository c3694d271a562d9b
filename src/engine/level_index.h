#pragma once
// Name look-ups within one level of a file list. The walks ask for every entry of one tree
// whether the other tree's level holds its name; a level of many thousand files would make
// that quadratic, so large levels are looked up through a hash of their names.

#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "common/file_list.h"

namespace twinfold {

class LevelIndex {
  public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // A null list matches nothing. The list must not change while the index is used.
    explicit LevelIndex(const FileList* list);

    // Position of the first entry of that exact name (byte equality), file or folder; kNone.
    size_t FindPosition(std::string_view name) const;
    // The first entry of that exact name; null when none.
    AListFiles* Find(std::string_view name) const;
    // The first folder of that exact name; null when none.
    AListFiles* FindFolder(std::string_view name) const;

  private:
    static constexpr size_t kHashFrom = 12;  // below this a straight search is quicker
    const FileList* list_;
    std::unordered_map<std::string_view, size_t> byName_;
};

}  // namespace twinfold

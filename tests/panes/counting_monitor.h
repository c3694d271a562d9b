#pragma once
// A monitor that only counts the registrations of each folder path.

#include <map>
#include <string>

#include "panes/folder_tree.h"

namespace twinfold::panes {

class CountingMonitor final : public FolderMonitor {
  public:
    void AddDirectory(const std::string& path) override { ++registrations[path]; }
    void RemoveDirectory(const std::string& path) override { --registrations[path]; }
    int Count(const std::string& path) const {
        const auto it = registrations.find(path);
        return it == registrations.end() ? 0 : it->second;
    }
    std::map<std::string, int> registrations;
};

}  // namespace twinfold::panes

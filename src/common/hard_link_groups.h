#pragma once
// Files that are hard links of each other (one device and inode, several names) stay one file
// with several names when they are copied: the first name copied stands for the group, and the
// later names become links to its copy. The run's walks and the panes' move across drives both
// keep links this way.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace twinfold {

class HardLinkGroups {
  public:
    // The copy standing for the file (device, inode) when one was noted; otherwise `copy` is
    // noted as standing for it, and nothing is returned.
    std::optional<std::string> FirstOrNote(uint64_t device, uint64_t inode,
                                           const std::string& copy) {
        std::lock_guard lock(mutex_);
        const auto [first, fresh] = first_.emplace(std::make_pair(device, inode), copy);
        if (fresh) return std::nullopt;
        return first->second;
    }

    // `copy` stands for the file from now on (the one noted before is gone or stale).
    void Note(uint64_t device, uint64_t inode, const std::string& copy) {
        std::lock_guard lock(mutex_);
        first_[std::make_pair(device, inode)] = copy;
    }

  private:
    std::mutex mutex_;
    std::map<std::pair<uint64_t, uint64_t>, std::string> first_;
};

}  // namespace twinfold

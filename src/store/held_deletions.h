#pragma once
// Deletions an unattended run held back because its plan would have emptied most of a mirror,
// kept per pair of folders in the program's state folder until the user approves them (and
// they are carried out) or a later run finds the source back to normal (and they are
// forgotten). Several programs may run at once: every change is made under the file's lock.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "platform/status.h"

namespace twinfold {

struct HeldDeletions {
    std::string Otkuda;
    std::string Kuda;
    // Entries that would have gone, those inside the listed folders included.
    int64_t count = 0;
    // The top-most of them, relative to the mirror folder; folders end with "/".
    std::vector<std::string> paths;
};

class HeldDeletionStore {
  public:
    static constexpr char kFileName[] = "held-deletions.jsonl";

    explicit HeldDeletionStore(std::string folder) : folder_(std::move(folder)) {}

    // Keeps the record in place of the pair's earlier one. A failure names the path that
    // failed in `where`.
    platform::Status Keep(const HeldDeletions& held, std::string& where) const;
    // Forgets the pair's record; nothing is written when there is none.
    platform::Status Forget(const std::string& Otkuda, const std::string& Kuda,
                            std::string& where) const;
    // The pair's record, if one is kept.
    platform::Status Find(const std::string& Otkuda, const std::string& Kuda,
                          std::optional<HeldDeletions>& held, std::string& where) const;

    std::string Path() const { return folder_ + "/" + kFileName; }

  private:
    platform::Status ReadLocked(platform::FileLock& lock, std::vector<HeldDeletions>& all,
                                std::string& where) const;

    std::string folder_;
};

}  // namespace twinfold

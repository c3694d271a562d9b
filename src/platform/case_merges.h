#pragma once
// Which letters a drive that ignores case really takes for one. FAT and exFAT compare names
// through the drive's own up-case table, which is narrower than Unicode's case folding: an
// exFAT stick keeps "ß" and "ẞ", "ſ" and "s", "µ" and "μ" apart, though they fold equal. Such a
// pair is asked of the drive once, with a file made in the folder and looked up under the
// other letter; every answer is remembered for the run.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace twinfold::platform {

class CaseMerges {
  public:
    // `ask` tells whether the drive takes the two letters for one; empty when it cannot tell.
    using Ask = std::function<std::optional<bool>(char32_t letter, char32_t folded)>;
    explicit CaseMerges(Ask ask) : ask_(std::move(ask)) {}

    // Whether names with `letter` and `folded` in one place are one name there. Where the drive
    // cannot be asked, they are: a clash refused is safe, two names written onto one is not.
    bool Merges(char32_t letter, char32_t folded);

  private:
    Ask ask_;
    std::mutex mutex_;
    std::map<std::pair<char32_t, char32_t>, bool> known_;
};

// Asks in `folder` (a file made and removed; the folder's times put back as they were).
std::shared_ptr<CaseMerges> CaseMergesIn(const std::string& folder);

// Asks in the open folder once: whether a file named with `letter` is found under `folded`.
std::optional<bool> ProbeCaseMerge(int folder, char32_t letter, char32_t folded);

}  // namespace twinfold::platform

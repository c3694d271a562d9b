#pragma once
// Every change written to the data file when it is made: after each command the window asks the
// keeper to save what is unsaved, so a crash, a logout or "No" at the close loses nothing.

#include <cstdint>
#include <functional>
#include <optional>

#include "common/program_state.h"

namespace twinfold {

class ChangeKeeper {
  public:
    // `save` writes the data file (the locked atomic save) and tells the user why when it fails.
    explicit ChangeKeeper(std::function<bool()> save) : save_(std::move(save)) {}

    // Whether KeepChanges would try a save now. A save that failed is not tried again until the
    // next change: the user has been told why, and the same box after every event would lock
    // the window up.
    bool Pending(const ProgramState& state) const;
    // Saves when Pending. True when nothing is left unsaved.
    bool KeepChanges(const ProgramState& state);

  private:
    std::function<bool()> save_;
    bool saving_ = false;  // a failing save shows a box, whose own events come back here
    std::optional<uint64_t> failedAt_;
};

}  // namespace twinfold

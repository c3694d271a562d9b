#pragma once
// Every change written to the data file when it is made: after each command the window asks the
// keeper to save what is unsaved, so a crash, a logout or "No" at the close loses nothing. A save
// that failed (a full disk) is tried again quietly now and then, and the end of a session tries
// once more and, failing that, keeps the unsaved state in a recovery file beside the data file.

#include <cstdint>
#include <functional>
#include <optional>

#include "common/program_state.h"

namespace twinfold {

class ChangeKeeper {
  public:
    // Whether a failing save tells the user why (a new change) or not (a retry, the session's end).
    enum class Tell { User, Nobody };
    // Writes the data file (the locked atomic save); true when saved.
    using Save = std::function<bool(Tell tell)>;
    // The pause between the quiet retries of a failed save.
    static constexpr int64_t kRetryMs = 5000;

    // `writeRecovery` writes the unsaved state beside the data file (true when written);
    // `steadyMs` reads a steady clock for the retries (empty: a failed save waits for the next
    // change).
    explicit ChangeKeeper(Save save, std::function<bool()> writeRecovery = nullptr,
                          std::function<int64_t()> steadyMs = nullptr)
        : save_(std::move(save)),
          writeRecovery_(std::move(writeRecovery)),
          steadyMs_(std::move(steadyMs)) {}

    // Whether KeepChanges would try a save now: after a new change, or when a failed save's
    // retry is due. Never from inside a save: a failing save's box turns the event loop.
    bool Pending(const ProgramState& state) const;
    // Saves when Pending. A new change that fails is told once; its retries say nothing. True
    // when nothing is left unsaved.
    bool KeepChanges(const ProgramState& state);
    // The session ends: one more quiet try, however recent the last failure; when it fails too
    // the data file is left as it is and the unsaved state goes to the recovery file. True when
    // nothing is left unsaved in the data file.
    bool FinalSave(const ProgramState& state);
    bool RecoveryWritten() const { return recoveryWritten_; }

  private:
    bool Attempt(Tell tell);

    Save save_;
    std::function<bool()> writeRecovery_;
    std::function<int64_t()> steadyMs_;
    bool saving_ = false;
    bool recoveryWritten_ = false;
    std::optional<uint64_t> failedAt_;  // the change count at the last failure
    int64_t retryAtMs_ = 0;
};

}  // namespace twinfold

/*
 * Decides when a save is due from the state's change count, runs the injected save with a flag
 * that blocks re-entry, and remembers the change count of the last failure. That count is what
 * keeps retries quiet and sends the session's end to the recovery file.
 */
#include "store/change_keeper.h"

namespace twinfold {

bool ChangeKeeper::Pending(const ProgramState& state) const {
    if (!state.Modified || saving_) return false;
    // No recorded failure, or a failure at another change count, means the change is new.
    if (failedAt_ != state.ChangeCount) return true;
    return steadyMs_ && steadyMs_() >= retryAtMs_;
}

bool ChangeKeeper::Attempt(Tell tell) {
    saving_ = true;
    const bool saved = save_(tell);
    saving_ = false;
    return saved;
}

bool ChangeKeeper::KeepChanges(const ProgramState& state) {
    if (!Pending(state)) return !state.Modified;
    // The failure of this very change was told already: a retry goes quietly.
    const Tell tell = failedAt_ == state.ChangeCount ? Tell::Nobody : Tell::User;
    if (Attempt(tell)) {
        failedAt_.reset();
    } else {
        failedAt_ = state.ChangeCount;
        if (steadyMs_) retryAtMs_ = steadyMs_() + kRetryMs;
    }
    return !state.Modified;
}

bool ChangeKeeper::FinalSave(const ProgramState& state) {
    if (!state.Modified) return true;
    if (saving_) return false;
    // A save that reports success but leaves Modified set counts as a failure here.
    if (Attempt(Tell::Nobody) && !state.Modified) {
        failedAt_.reset();
        return true;
    }
    failedAt_ = state.ChangeCount;
    recoveryWritten_ = writeRecovery_ && writeRecovery_();
    return false;
}

}  // namespace twinfold

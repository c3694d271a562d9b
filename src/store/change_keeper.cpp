#include "store/change_keeper.h"

namespace twinfold {

bool ChangeKeeper::Pending(const ProgramState& state) const {
    return state.Modified && !saving_ && failedAt_ != state.ChangeCount;
}

bool ChangeKeeper::KeepChanges(const ProgramState& state) {
    if (!Pending(state)) return !state.Modified;
    saving_ = true;
    const bool saved = save_();
    saving_ = false;
    if (saved) {
        failedAt_.reset();
    } else {
        failedAt_ = state.ChangeCount;
    }
    return saved && !state.Modified;
}

}  // namespace twinfold

#pragma once
// Carrying out deletions an unattended run held back, once the user approves them: the pair is
// compared afresh and only the held entries that are still extra go, through the run's own
// delete step (the Trash when the setting says so), never beyond the mirror folder.

#include <cstdint>
#include <string>
#include <vector>

#include "common/run_outcome.h"
#include "engine/engine_context.h"
#include "store/held_deletions.h"

namespace twinfold {

struct HeldDeletionApproval {
    enum class Result {
        Done,      // the held entries still extra were deleted (some may have failed)
        NoneHeld,  // nothing is held back for the pair
        Refused,   // the pair's checks refused it; nothing was deleted
        NotKept,   // the held list could not be read or forgotten (`message` says why)
    };
    Result result = Result::NoneHeld;
    std::string message;  // the reason of a refusal, or what could not be read or written
    int32_t deleted = 0;
    int64_t deletedBytes = 0;
    std::vector<FailedEntry> failures;
};

HeldDeletionApproval ApproveHeldDeletions(const EngineContext& ctx, const HeldDeletionStore& store,
                                          const std::string& Otkuda, const std::string& Kuda);

// The same for the window: approves, then tells in a box how it went (what was deleted, the
// entries that failed, or why nothing was). Without a store nothing is held.
void ApproveHeldDeletionsAndTell(const EngineContext& ctx, const HeldDeletionStore* store,
                                 const std::string& Otkuda, const std::string& Kuda);

}  // namespace twinfold

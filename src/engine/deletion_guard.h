#pragma once
// The big-deletion guard, checked against an analysed plan before any of its steps: a plan
// that would delete more than a share of the mirror's entries, and at least a number of them,
// is asked about when started by hand, and held back when nobody can be asked.

#include <cstdint>
#include <string>

#include "common/task.h"
#include "common/text_helpers.h"
#include "common/user_interface.h"
#include "engine/engine_context.h"
#include "store/held_deletions.h"

namespace twinfold {

// The deletions that weigh for the guard: those of the plan, renames left out.
int64_t GuardedDeletions(const AListZadan& entry);

// Whether the analysed entry's plan is a big deletion. Never under "do not delete" nor in the
// files-only mode, which delete nothing of the user's; whatever removes (deleting, the Trash,
// keeping versions) counts alike.
bool IsBigDeletion(const ProgramState& state, const AListZadan& entry);

// A count with its digits grouped as the language writes numbers: "1,240", "1 240".
std::string GroupedCount(int64_t count, const TextFormats& formats);

// The question of a hand-started run about its big deletion.
DeletionQuestion BigDeletionQuestion(const EngineContext& ctx, const AListZadan& entry,
                                     const std::string& pairText);

// What an unattended run holds back of the entry's plan: the `count` deletions it planned
// (counted before the run, which resets the counts) and the list kept with the plan.
HeldDeletions HeldDeletionsOf(const AListZadan& entry, int64_t count);

}  // namespace twinfold

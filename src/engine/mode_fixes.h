#pragma once
// Mirror files whose content is already the source's (same time and size) but whose permission
// bits differ: the run gives them the source's bits, without copying and without counting them.

#include "common/task.h"
#include "engine/engine_context.h"

namespace twinfold {

// Walks the analysed lists of the task (mirror mode only) and sets the source's permission
// bits on such mirror files. Failures are reported.
void FixPermissionBits(const EngineContext& ctx, const AListZadan& task);

}  // namespace twinfold

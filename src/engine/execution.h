#pragma once
// Executing an analysed task: delete the extra entries, copy the new ones, replace the changed
// files, in this order, counting what was actually done.

#include "common/task.h"
#include "engine/engine_context.h"
#include "engine/walks.h"

namespace twinfold {

// The folders of a task's walks: the source, and the nested destination (Kuda itself in the
// files-only mode) which every write and delete stays inside.
WalkPlaces PlacesOf(const AListZadan& task, bool filesOnly);

// Runs the three steps on a task that AnalyseTask has filled. The analysis counts decide which
// steps run; the six counters are reset and then count what succeeded. Mirror files equal to
// their source but for the permission bits get the source's bits, uncounted.
void ExecuteTask(const EngineContext& ctx, AListZadan& task);

}  // namespace twinfold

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
// With previous versions kept, what the steps delete or replace goes there, and the versions
// of the pair are pruned afterwards.
void ExecuteTask(const EngineContext& ctx, AListZadan& task);

// Prunes the pair's previous versions by the settings, under the lock the keeper holds (or
// takes it, leaving the versions alone while another program has them); the runs pruned and
// their bytes go into the task, a failure is reported.
void PruneVersions(const EngineContext& ctx, AListZadan& task,
                   const versions::VersionKeeper& keeper);
// The same for a run that found nothing to change: age and free space move on while the
// mirror stands still, so retention runs anyway (when versions are kept at all).
void PruneVersionsOfUnchangedMirror(const EngineContext& ctx, AListZadan& task);

}  // namespace twinfold

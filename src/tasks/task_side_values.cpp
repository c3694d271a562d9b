/*
 * Keeps a task's values in the side file in step with edits and removals of tasks. Both entry
 * points ask StillMirrored whether some task still resolves to a mirror folder through
 * NestedDestination. A folder no task uses any more has its values moved or forgotten; a folder
 * still in use keeps its values and only hands out a copy.
 */
#include "tasks/task_side_values.h"

#include "engine/validation.h"

namespace twinfold {

namespace {

// True when any task other than `except` has `mirror` as its mirror folder; a null `except` makes
// every task count.
bool StillMirrored(const std::vector<TaskPtr>& tasks, const AListZadan* except,
                   const std::string& mirror) {
    for (const TaskPtr& task : tasks) {
        if (task.get() != except && NestedDestination(*task) == mirror) return true;
    }
    return false;
}

}  // namespace

void FollowMirrorFolder(SideSettings& side, const std::vector<TaskPtr>& tasks,
                        const AListZadan& changed, const std::string& before) {
    const std::string after = NestedDestination(changed);
    // Nothing to carry when the task had no earlier folder or the folder did not change.
    if (before.empty() || after == before) return;
    if (!StillMirrored(tasks, &changed, before)) {
        side.MoveTask(before, after);
        return;
    }
    // Another task still mirrors into `before`, so its values stay there and each key is copied to
    // `after`; a folder without stored values copies nothing.
    const auto all = side.Tasks();
    const auto found = all.find(before);
    if (found == all.end()) return;
    for (const auto& [key, value] : found->second) side.SetTask(after, key, value);
}

void ForgetUnusedMirror(SideSettings& side, const std::vector<TaskPtr>& tasks,
                        const std::string& mirror) {
    if (!StillMirrored(tasks, nullptr, mirror)) side.ForgetTask(mirror);
}

}  // namespace twinfold

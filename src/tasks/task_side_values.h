#pragma once
// A task's own values in the side file are keyed by its mirror folder: they follow the task
// when that folder changes, and go when the last task mirroring there goes. Two tasks of one
// pair (other days, other times) share them.

#include <string>
#include <vector>

#include "common/side_settings.h"
#include "common/task.h"

namespace twinfold {

// After `changed` (one of `tasks`) got its mirror folder changed from `before`: its values
// move along, or are copied while another task still mirrors into `before`.
void FollowMirrorFolder(SideSettings& side, const std::vector<TaskPtr>& tasks,
                        const AListZadan& changed, const std::string& before);

// After tasks were removed from `tasks`: the values of a mirror folder no task uses any more go.
void ForgetUnusedMirror(SideSettings& side, const std::vector<TaskPtr>& tasks,
                        const std::string& mirror);

}  // namespace twinfold

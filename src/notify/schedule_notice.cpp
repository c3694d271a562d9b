/*
 * Decides whether the schedule notice is due and keeps its dismissal as a mark file in the state
 * folder, where a non-empty file means dismissed.
 */
#include "notify/schedule_notice.h"

#include "platform/state_files.h"
#include "tasks/next_run.h"

namespace twinfold {

bool ScheduleNeedsNotice(const ProgramState& state, bool serviceEnabled, TDateTime now) {
    if (state.settings.AutoStart || serviceEnabled) return false;
    return FindNextRun(state.TaskList, now).has_value();
}

bool NoticeDismissal::Dismissed() const {
    int64_t size = 0;
    // A missing or unreadable mark counts as not dismissed, and so does an empty one.
    return platform::SizeOfFile(folder_ + "/" + kFileName, size).ok() && size > 0;
}

platform::Status NoticeDismissal::Dismiss() const {
    if (platform::Status made = platform::MakeStateDir(folder_); !made) return made;
    return platform::AppendToFile(folder_ + "/" + kFileName, "dismissed\n");
}

}  // namespace twinfold

#pragma once
// The notice that scheduled tasks run only while the program runs: said once when a task will
// run while the window does not start with the session and the background service is not
// enabled, until the user dismisses it for good (a mark in the program's state folder).

#include <string>

#include "common/program_state.h"
#include "platform/status.h"

namespace twinfold {

// Whether the schedule has a run to come that nothing would start.
bool ScheduleNeedsNotice(const ProgramState& state, bool serviceEnabled, TDateTime now);

class NoticeDismissal {
  public:
    static constexpr char kFileName[] = "schedule-notice-dismissed";
    explicit NoticeDismissal(std::string folder) : folder_(std::move(folder)) {}
    bool Dismissed() const;
    platform::Status Dismiss() const;

  private:
    std::string folder_;
};

}  // namespace twinfold

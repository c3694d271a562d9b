#pragma once
// Says once that scheduled tasks run only while the program runs, with a button that turns
// autostart on and one that dismisses the notice for good.

#include <functional>
#include <string>

#include "common/program_state.h"
#include "notify/schedule_notice.h"
#include "ui/message_box.h"

namespace twinfold::ui {

class ScheduleNoticeBox {
  public:
    ScheduleNoticeBox(ProgramState& state, BoxPresenter& boxes, const std::string& stateDir,
                      std::function<bool()> serviceEnabled, std::function<void()> turnAutoStartOn);

    // Shows the notice when it is due, was not shown in this session and was not dismissed for
    // good; true when shown.
    bool Check(TDateTime now);

  private:
    ProgramState& state_;
    BoxPresenter& boxes_;
    NoticeDismissal dismissal_;
    std::function<bool()> serviceEnabled_;
    std::function<void()> turnAutoStartOn_;
    bool shown_ = false;
};

}  // namespace twinfold::ui

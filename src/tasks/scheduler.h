#pragma once
// The once-a-second tick: recompute remaining times, run due tasks, drop passed one-time tasks,
// and end the program a minute after the start-up run when asked to.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/engine_context.h"
#include "engine/run_driver.h"

namespace twinfold {

class Scheduler {
  public:
    // Called after passed tasks were removed, with those tasks: the window saves its list, the
    // daemon removes the same tasks from the file as it is now. `onCloseTimerStarted` lets a
    // window run the close timer with its own timer.
    using SaveAfterRemoval = std::function<bool(const std::vector<TaskPtr>& removed)>;
    Scheduler(const EngineContext& ctx, RunDriver& driver, SaveAfterRemoval saveData,
              std::function<void()> onCloseTimerStarted = nullptr);

    // One tick of Timer_Status.
    void Timer_StatusTimer();

    // Timer_CloseProg: started once the start-up run's bytes are all done (with RunAllAtStart
    // and CloseAfterSync), it fires a minute later and is never stopped.
    bool CloseTimerStarted() const { return closeAtMs_.has_value(); }
    // True once the close timer has run out: stop the runs and end the program.
    bool CloseTimerDue();
    void Timer_CloseProgTimer();

    static constexpr int64_t kCloseDelayMs = 60000;

  private:
    const EngineContext ctx_;
    RunDriver& driver_;
    SaveAfterRemoval saveData_;
    std::function<void()> onCloseTimerStarted_;
    std::optional<int64_t> closeAtMs_;
};

}  // namespace twinfold

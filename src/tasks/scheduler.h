#pragma once
// The once-a-second tick: recompute remaining times, run due tasks, drop one-time tasks that have
// run, and end the program a minute after the start-up run when asked to.

#include <cstdint>
#include <functional>
#include <memory>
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

    // One tick of Timer_Status. Tasks that come due while a run is being analysed or dispatched
    // (its question may wait for the user) wait and run at the first tick after it.
    void Timer_StatusTimer();
    // Tasks due that wait for the run going on.
    size_t Waiting() const { return waiting_.size(); }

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
    std::vector<std::weak_ptr<AListZadan>> waiting_;
};

}  // namespace twinfold

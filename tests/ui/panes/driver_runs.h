#pragma once
// The panes' runs through a real run driver on the real disk, as the window wires them.

#include "engine/engine_context.h"
#include "engine/run_driver.h"
#include "panes/pane_sync.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace twinfold::testing {

struct DriverRuns {
    DriverRuns(ProgramState& state, UserInterface& ui)
        : ctx{state, platform::RealFileSystem(), platform::SystemClock(), ui} {}

    EngineContext ctx;
    RunDriver driver{ctx};
    panes::EnginePaneRuns runs{ctx, driver};
};

}  // namespace twinfold::testing

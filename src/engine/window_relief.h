#pragma once
// Long reading work of a run (the analysis, folder sizes) done on a helper thread while the
// main thread keeps the window's events turning, so the window never stands still.

#include <functional>

#include "engine/engine_context.h"

namespace twinfold {

// The longest the main thread leaves the window's events waiting while a helper works.
constexpr int kReliefRoundMs = 20;

// Runs `work` and returns when it is done. On the main thread the work goes to a helper thread
// (given a worker's context whose user-interface calls are delivered here, in order) while this
// thread processes pending events every round; on a worker, or when no thread can be had, the
// work runs in the calling thread with `ctx` itself. An exception of the work is rethrown here.
void WorkKeepingWindowAlive(const EngineContext& ctx,
                            const std::function<void(const EngineContext&)>& work);

}  // namespace twinfold

#pragma once
// The user's commands over synchronisations: run the selected tasks or all of them, queue one
// folder pair after a question, remember hand-started pairs as tasks, pause and abort.

#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/run_driver.h"

namespace twinfold {

// Asks "Запустить задание: <pair> ?" and on Yes queues the pair. True for Yes.
bool ConfirmAndQueue(const EngineContext& ctx, const std::string& source,
                     const std::string& destination, const std::string& pairText);

// While RememberSyncs is on: adds an every-day task for the pair, timed a minute ago so it is
// not due again before the same time tomorrow.
void RememberSync(const EngineContext& ctx, const std::string& source,
                  const std::string& destination);

// Runs the selected tasks (paused ones too): one after a question of its own, several with the
// driver's question only. False when nothing was started.
bool RunSelectedTasks(const EngineContext& ctx, RunDriver& driver,
                      const std::vector<TaskPtr>& selected);

// Runs every task that is not paused. False when there was none.
bool RunAllTasks(const EngineContext& ctx, RunDriver& driver);

// Runs the selected history records again: one after "Запустить задание", several without a
// question of their own. The driver keeps the history's selection where the user left it.
bool RepeatHistory(const EngineContext& ctx, RunDriver& driver,
                   const std::vector<HistoryPtr>& selected);
// Empties the history (the window also removes the messages its pop-up holds). A run still
// going on keeps its own record and completes it harmlessly.
void ClearHistory(const EngineContext& ctx);

void TogglePauseAll(const EngineContext& ctx);
void AbortAll(const EngineContext& ctx);

}  // namespace twinfold

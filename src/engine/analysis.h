#pragma once
// Analysing a queued task: validate it, scan the source and the mirror, and count what a run
// would delete, copy and replace.

#include <string>

#include "common/task.h"
#include "engine/engine_context.h"
#include "engine/walks.h"

namespace twinfold {

// Fills the task's lists, counts, byte totals and `pshl`. The message is left as it is unless
// the task is refused (then it holds the reason and all counts are 0) or there is nothing to do
// ("Папки идентичны" when the folder sizes agree). `observer`, when given, sees each planned
// action.
void AnalyseTask(const EngineContext& ctx, AListZadan& task, const std::string& pairText,
                 std::string& message, const PlanObserver* observer = nullptr);

}  // namespace twinfold

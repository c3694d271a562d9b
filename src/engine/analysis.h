#pragma once
// Analysing a queued task: validate it, scan the source and the mirror, and count what a run
// would delete, copy and replace.

#include <string>

#include "common/task.h"
#include "engine/engine_context.h"
#include "engine/walks.h"

namespace twinfold {

// What the analysis concluded besides the counts, so that nobody has to read it from the text.
struct AnalysisVerdict {
    bool refused = false;
    int reasonRow = -1;      // refused: the language row of the reason
    bool identical = false;  // nothing to do, and the folder sizes agree
};

// Fills the task's lists, counts, byte totals and `pshl`. The message is left as it is unless
// the task is refused (then it holds the reason and all counts are 0) or there is nothing to do
// ("Папки идентичны" when the folder sizes agree). `observer`, when given, sees each planned
// action.
AnalysisVerdict AnalyseTask(const EngineContext& ctx, AListZadan& task, const std::string& pairText,
                            std::string& message, const PlanObserver* observer = nullptr);

}  // namespace twinfold

#pragma once
// What a run leaves behind for the user: history records and pop-up reports. Safe to call from
// a task worker: the lists themselves are touched on the main thread only.

#include <cstdint>
#include <string>

#include "common/program_state.h"
#include "engine/engine_context.h"

namespace twinfold {

// Appends a new record to HistoryList (on the main thread) and returns it; the view selects it
// unless the run was started from the history.
HistoryPtr StartHistoryEntry(const EngineContext& ctx, const std::string& Puti,
                             const std::string& Otkuda, const std::string& Kuda, bool fromHistory,
                             int64_t Size, TDateTime Vrem, TDateTime DT);
// Completes a record (on the main thread). A record already cleared from the list is still
// completed, harmlessly, since the run holds it.
void FinishHistoryEntry(const EngineContext& ctx, const HistoryPtr& entry, const std::string& Puti,
                        int64_t Size, TDateTime Vrem);

// Builds the pop-up report of a run and queues it (only while pop-ups are on). With an entry and
// bytes moved: its header, the duration and the counts; otherwise the header and `second`.
void BuildPopupText(const EngineContext& ctx, const AListZadan* entry, const std::string& text,
                    const std::string& second, int64_t deleted, int64_t copied, TDateTime duration,
                    bool interrupted);

}  // namespace twinfold

/*
 * Turns run-log records back into history records, so the history list shown at start also holds
 * runs logged before it, including the daemon's.
 */
#include "engine/run_logging.h"

#include "engine/file_ops.h"
#include "engine/run_texts.h"

namespace twinfold {

namespace {
constexpr double kSecondsPerDay = 86400.0;
}

HistoryPtr HistoryFromLog(const RunLogRecord& record, const LanguageTable& language,
                          const TextFormats& formats) {
    auto entry = std::make_shared<AListZadany>();
    entry->DT = record.start;
    // The log keeps seconds while Vrem is a fraction of a day: 90 seconds become 90 / 86400, about
    // 0.00104.
    entry->Vrem = record.seconds / kSecondsPerDay;
    entry->Otkuda = record.Otkuda;
    entry->Kuda = record.Kuda;
    entry->outcome = record.outcome;
    entry->Size = record.outcome.Finished() ? record.outcome.done.Bytes() : -1;
    entry->Puti =
        ResultText(language, PairText(record.Otkuda, record.Kuda, true), record.outcome, formats);
    return entry;
}

void LoadRecentHistory(ProgramState& state, const RunLog& log, TDateTime now, int days) {
    // Only records with an empty kind are appended; any other kind is left out.
    for (const RunLogRecord& record : log.Read(now - days))
        if (record.kind.empty())
            state.HistoryList.push_back(HistoryFromLog(record, state.Language, state.Formats));
}

}  // namespace twinfold

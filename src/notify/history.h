#pragma once
// The history list of synchronisations: how its rows read, their colours and sort order.

#include <optional>
#include <string>
#include <vector>

#include "common/language_table.h"
#include "common/program_state.h"
#include "common/text_helpers.h"
#include "tasks/task_text.h"

namespace twinfold {

struct HistoryRowText {
    std::string when;      // date and time of the start
    std::string duration;  // empty while running or when nothing was changed
    std::string size;      // "?" while running, else megabytes
    std::string pair;      // Puti
};

// The columns, from the record's outcome: no duration while running or when the run changed
// nothing, "?" as the size while running.
HistoryRowText FormatHistoryRow(const AListZadany& record,
                                const TextFormats& formats = TextFormats{});
// Grey while running; light red when the run changed no entry (refused, identical, nothing to
// do, or every entry failed).
std::optional<RowColour> HistoryRowColour(const AListZadany& record);
// The entries the run could not process, each with its path and the system's reason.
const std::vector<FailedEntry>& HistoryFailures(const AListZadany& record);
// What the record's list of failures shows: those entries, then the ones the run left out on
// purpose (a source drive's own folders), each with `leftOutReason`.
std::vector<FailedEntry> HistoryListedEntries(const AListZadany& record,
                                              const std::string& leftOutReason);

// Columns: 0 start, 1 duration, 2 size, 3 pair text (letter case ignored).
int CompareHistory(const AListZadany& a, const AListZadany& b, int column, bool descending);

// The sort state of the view: a second click on a column reverses it.
struct HistorySort {
    int HistorySortColumn = 0;
    bool HistorySortDescending = false;

    // Sorts the list by the clicked column; false (nothing done) on an empty list.
    bool Click(std::vector<HistoryPtr>& list, int column);
};

}  // namespace twinfold

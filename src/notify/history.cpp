/*
 * Turns history records into the list's row texts, row colours and listed entries, and sorts the
 * list by column. Each function reads the record's outcome. Finished decides whether a duration
 * and a size appear and whether the row is grey, and ChangedNothing decides light red. HistorySort
 * keeps the last column and direction between clicks and compares rows through CompareHistory.
 */
#include "notify/history.h"

#include <algorithm>

#include "common/text_case.h"

namespace twinfold {

HistoryRowText FormatHistoryRow(const AListZadany& record, const TextFormats& formats) {
    HistoryRowText row;
    row.when = DateTimeText(record.DT, formats);
    // A run that changed nothing shows no duration (copying only empty files changed something).
    if (record.Vrem > 0 && !record.outcome.ChangedNothing() && record.outcome.Finished()) {
        const TimeParts time = DecodeTime(record.Vrem);
        // Whole units of Vrem add 24 hours each to the decoded hour, so a run longer than a day
        // shows hours past 23 instead of wrapping.
        const int hours = time.hour + 24 * static_cast<int>(record.Vrem);
        row.duration = TwoDigits(hours) + formats.TimeSeparator + TwoDigits(time.minute) +
                       formats.TimeSeparator + TwoDigits(time.second);
    }
    // A record that has not finished shows "?" rather than a partial size.
    row.size = record.outcome.Finished() ? FormatMegabytes(record.Size, formats) : "?";
    row.pair = record.Puti;
    return row;
}

std::optional<RowColour> HistoryRowColour(const AListZadany& record) {
    // Finished is tested first, so a running record is grey even when it would also count as
    // changing nothing.
    if (!record.outcome.Finished()) return RowColour{201, 201, 201};
    if (record.outcome.ChangedNothing()) return RowColour{255, 175, 175};
    return std::nullopt;
}

const std::vector<FailedEntry>& HistoryFailures(const AListZadany& record) {
    return record.outcome.failures;
}

std::vector<FailedEntry> HistoryListedEntries(const AListZadany& record,
                                              const std::string& leftOutReason) {
    std::vector<FailedEntry> listed = record.outcome.failures;
    // Left-out paths follow the failures and are shown as ReadFolder entries carrying the caller's
    // reason text.
    for (const std::string& path : record.outcome.leftOut)
        listed.push_back({FailedAction::ReadFolder, path, leftOutReason});
    return listed;
}

int CompareHistory(const AListZadany& a, const AListZadany& b, int column, bool descending) {
    int result = 0;
    switch (column) {
        case 0:
            result = CompareReals(a.DT, b.DT);
            break;
        case 1:
            result = CompareReals(a.Vrem, b.Vrem);
            break;
        case 2:
            result = CompareInt64(a.Size, b.Size);
            break;
        case 3:
            result = CompareIgnoringCase(a.Puti, b.Puti);
            break;
        default:
            break;
    }
    // Negating the result reverses the order. A column outside 0..3 gives 0 for every pair.
    return descending ? -result : result;
}

bool HistorySort::Click(std::vector<HistoryPtr>& list, int column) {
    if (list.empty()) return false;
    // Clicking the same column again flips the direction, while a new column starts ascending. On
    // an empty list the function returns before this line, so such a click changes neither the
    // column nor the direction.
    HistorySortDescending = column == HistorySortColumn ? !HistorySortDescending : false;
    HistorySortColumn = column;
    std::sort(list.begin(), list.end(), [this](const HistoryPtr& a, const HistoryPtr& b) {
        return CompareHistory(*a, *b, HistorySortColumn, HistorySortDescending) < 0;
    });
    return true;
}

}  // namespace twinfold

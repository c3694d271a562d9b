#pragma once
// How a task reads in the task list: when it runs, how long until then, its sizes and colour,
// and the order the list sorts it in.

#include <cstdint>
#include <optional>
#include <string>

#include "common/language_table.h"
#include "common/task.h"
#include "common/text_helpers.h"

namespace twinfold {

// "10:00, Пн, Ср" for a weekday task, "10:00  05.03.2024" for a one-time task.
std::string FormatTaskWhen(const AListZadan& task, const LanguageTable& language,
                           const TextFormats& formats = TextFormats{});
// The time left with its units: "6 дней 23 ч 5 мин", "5 ч 12 мин", "1 мин 7 с" (minutes and
// seconds under an hour), "- 14 мин 24 с" once passed; "Пропущено" for a one-time task whose
// run was missed.
std::string FormatRemaining(const AListZadan& task, const LanguageTable& language,
                            const TextFormats& formats = TextFormats{});
// The date and time of the task's next run, "15.12.2026 02:00"; empty when it has none to come
// (passed, or no weekday ticked).
std::string FormatNextRun(const AListZadan& task, TDateTime now, const TextFormats& formats);
// Megabytes to two decimals (halves to even), no trailing zeros: 1572864 gives "1,5".
std::string FormatMegabytes(int64_t bytes, const TextFormats& formats = TextFormats{});

// Only the sign counts: 0 equal, positive when a is greater, negative when smaller.
int CompareReals(double a, double b);
int CompareInt64(int64_t a, int64_t b);

// Columns: 0 time of day, 1 remaining, 2 source size, 3 destination size, 4 pair, 5 note.
int CompareTasks(const AListZadan& a, const AListZadan& b, int column, bool descending);

struct RowColour {
    uint8_t red, green, blue;
    bool operator==(const RowColour&) const = default;
};
// Grey for a paused task, green when the run is at most an hour away, red once a one-time task
// has passed or a run of the task was missed; nothing for the normal background.
std::optional<RowColour> TaskRowColour(const AListZadan& task);

}  // namespace twinfold

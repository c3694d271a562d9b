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
// "6 дней 23:00", "12:00", "14:24" (minutes and seconds under an hour), "- 14:24" once passed;
// "Пропущено" for a one-time task whose run was missed.
std::string FormatRemaining(const AListZadan& task, const LanguageTable& language,
                            const TextFormats& formats = TextFormats{});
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

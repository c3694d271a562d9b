#pragma once
// The task editor's fields as plain values, the checks that keep a task acceptable and unique,
// and copying the fields into a task. The window and the command line share them.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/language_table.h"
#include "common/task.h"
#include "common/text_helpers.h"

namespace twinfold {

struct TaskFields {
    std::string Otkuda;
    std::string Kuda;
    std::string Prim;
    std::string TimeText = "  :  ";  // "hh:nn"; blanks read as 0
    std::string DateText;            // the short date form; empty or blank for none
    std::array<bool, 7> Weekdays{};  // Monday first
    bool NaPause = false;
};

// Leading and trailing blanks and control characters removed.
std::string TrimText(const std::string& text);
// Every blank becomes 0, so "  :  " reads as midnight.
std::string NormaliseTimeField(const std::string& text);
// "hh:nn" with the time separator; nullopt when it does not parse.
std::optional<TDateTime> ParseTimeField(const std::string& text, const TextFormats& formats);
// A date in the short date form; nullopt when it does not parse.
std::optional<int32_t> ParseDateField(const std::string& text, const TextFormats& formats);

struct FieldCheck {
    bool accepted = false;
    // Set when the fields were refused for a reason the user must see (a duplicate, a path the
    // data file cannot hold): the text for the warning box.
    std::string duplicateMessage;
};

// Whether the fields describe an acceptable task that duplicates no task of the list other than
// the one at `editedIndex` (-1 when adding). Missing paths, a bad time and a task with neither
// weekday nor date are refused without a message; a path longer than the data file keeps is
// refused with one.
FieldCheck CheckTaskFields(const std::vector<TaskPtr>& tasks, const TaskFields& fields,
                           int editedIndex, const LanguageTable& language,
                           const TextFormats& formats = TextFormats{});

// Copies the fields into the task. Ticked weekdays clear the date; without weekdays the date is
// taken (kept when it does not parse). The folder sizes and remaining times are the caller's.
void FillTaskFromFields(AListZadan& task, const TaskFields& fields,
                        const TextFormats& formats = TextFormats{});

// The fields showing a task, as a click on it loads them.
TaskFields FieldsFromTask(const AListZadan& task, const TextFormats& formats = TextFormats{});

}  // namespace twinfold

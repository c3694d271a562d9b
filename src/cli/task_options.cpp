/*
 * Provides the argument checks the task commands run before they lock the data file. Each function
 * prints its own reason on stderr, prefixed "twinfold: " and in the language of the given state,
 * so callers only pass on a bool or a status. Times and dates are read with a default TextFormats,
 * not with the state's formats.
 */
#include "cli/task_options.h"

#include <cstdio>
#include <cstdlib>

#include "cli/command_help.h"
#include "cli/command_language.h"
#include "cli/command_rows.h"
#include "cli/display_text.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "tasks/weekday_list.h"

namespace twinfold::cli {

const char kDaysForms[] =
    "  LIST: days separated by commas: Mon or Monday (a name in Russian, Belarusian or\n"
    "        Ukrainian too: Пн, понедельник), 1 to 7 (Monday = 1), ranges Mon-Fri or 1-5,\n"
    "        daily, weekdays, weekends\n";

bool TakeDays(const ProgramState& said, const std::string& value, TaskFields& fields) {
    // An empty result means the text did not read; the reason is followed by the accepted forms.
    const auto days = ParseWeekdayList(value);
    if (!days) {
        std::fprintf(stderr, "twinfold: %s\n%s",
                     SaidPart(said, kWhenRow, 3, {EscapeForDisplay(value)}).c_str(),
                     DaysForms(said.Language));
        return false;
    }
    fields.Weekdays = *days;
    return true;
}

int CheckWhen(const ProgramState& said, const TaskFields& fields, bool dateTask) {
    // The time is normalised before it is read. A time that does not read is wrong usage (status
    // 2) for weekly and one-time tasks alike.
    const auto time = ParseTimeField(NormaliseTimeField(fields.TimeText), TextFormats{});
    if (!time) {
        std::fprintf(stderr, "twinfold: %s\n", Said(said, kBadTimeRow).c_str());
        return 2;
    }
    // A weekly task needs no date, so only its time is checked.
    if (!dateTask) return 0;
    const auto date = ParseDateField(fields.DateText, TextFormats{});
    // A date before kFirstDateTaskDay is refused exactly like one that does not read, with the
    // same message and status 2.
    if (!date || *date < kFirstDateTaskDay) {
        std::fprintf(stderr, "twinfold: %s\n", SaidPart(said, kWhenRow, 1).c_str());
        return 2;
    }
    // A one-time task already passed would never run (or be dropped at once).
    if (*date + *time <= platform::SystemClock().Now()) {
        std::fprintf(
            stderr, "twinfold: %s\n",
            SaidPart(said, kWhenRow, 2,
                     {EscapeForDisplay(fields.DateText), EscapeForDisplay(fields.TimeText)})
                .c_str());
        return 1;
    }
    return 0;
}

bool CheckSourceFolder(const ProgramState& said, const std::string& source) {
    platform::EntryInfo info;
    const platform::Status status = platform::RealFileSystem().Lstat(source, info);
    // A failed lookup prints the status's message after the escaped path.
    if (!status.ok()) {
        std::fprintf(stderr, "twinfold: %s %s: %s\n", Said(said, kSourceMissingRow).c_str(),
                     EscapeForDisplay(source).c_str(), status.Message().c_str());
        return false;
    }
    if (info.kind != platform::EntryKind::Folder) {
        std::fprintf(stderr, "twinfold: %s %s\n", Said(said, kSourceNotFolderRow).c_str(),
                     EscapeForDisplay(source).c_str());
        return false;
    }
    return true;
}

bool TakeTaskNumbers(const ProgramState& said, const std::vector<std::string>& args, size_t count,
                     std::set<size_t>& numbers) {
    for (const std::string& arg : args) {
        char* end = nullptr;
        // With count 4: "2" is taken, while "0", "5", "-1", "2x" and "" are each refused. The
        // leading-minus test is needed because strtoul would wrap "-1" into a huge value, and ""
        // reads as 0, which the range test catches.
        const unsigned long number = std::strtoul(arg.c_str(), &end, 10);
        if (arg.empty() || arg[0] == '-' || *end != '\0' || number < 1 || number > count) {
            std::fprintf(
                stderr, "twinfold: %s\n",
                Said(said, kNoTaskNumberRow, {EscapeForDisplay(arg), std::to_string(count)})
                    .c_str());
            return false;
        }
        // Repeats collapse in the set. The first bad argument stops the loop, and numbers inserted
        // before it stay in the set.
        numbers.insert(number);
    }
    return true;
}

}  // namespace twinfold::cli

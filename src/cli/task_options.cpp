#include "cli/task_options.h"

#include <cstdio>
#include <cstdlib>

#include "cli/display_text.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "tasks/weekday_list.h"

namespace twinfold::cli {

const char kDaysForms[] =
    "  LIST: days separated by commas: Mon or Monday (a name in Russian, Belarusian or\n"
    "        Ukrainian too: Пн, понедельник), 1 to 7 (Monday = 1), ranges Mon-Fri or 1-5,\n"
    "        daily, weekdays, weekends\n";

bool TakeDays(const std::string& value, TaskFields& fields) {
    const auto days = ParseWeekdayList(value);
    if (!days) {
        std::fprintf(stderr, "twinfold: --days %s does not name days\n%s",
                     EscapeForDisplay(value).c_str(), kDaysForms);
        return false;
    }
    fields.Weekdays = *days;
    return true;
}

int CheckWhen(const TaskFields& fields, bool dateTask) {
    const auto time = ParseTimeField(NormaliseTimeField(fields.TimeText), TextFormats{});
    if (!time) {
        std::fprintf(stderr, "twinfold: the time must read HH:MM, from 00:00 to 23:59\n");
        return 2;
    }
    if (!dateTask) return 0;
    const auto date = ParseDateField(fields.DateText, TextFormats{});
    if (!date || *date < kFirstDateTaskDay) {
        std::fprintf(stderr, "twinfold: the date must read DD.MM.YYYY\n");
        return 2;
    }
    // A one-time task already passed would never run (or be dropped at once).
    if (*date + *time <= platform::SystemClock().Now()) {
        std::fprintf(stderr, "twinfold: %s %s has already passed; give a time to come\n",
                     fields.DateText.c_str(), fields.TimeText.c_str());
        return 1;
    }
    return 0;
}

bool CheckSourceFolder(const std::string& source) {
    platform::EntryInfo info;
    const platform::Status status = platform::RealFileSystem().Lstat(source, info);
    if (!status.ok()) {
        std::fprintf(stderr, "twinfold: the source folder %s cannot be used: %s\n",
                     EscapeForDisplay(source).c_str(), status.Message().c_str());
        return false;
    }
    if (info.kind != platform::EntryKind::Folder) {
        std::fprintf(stderr, "twinfold: the source %s is not a folder\n",
                     EscapeForDisplay(source).c_str());
        return false;
    }
    return true;
}

bool TakeTaskNumbers(const std::vector<std::string>& args, size_t count,
                     std::set<size_t>& numbers) {
    for (const std::string& arg : args) {
        char* end = nullptr;
        const unsigned long number = std::strtoul(arg.c_str(), &end, 10);
        if (arg.empty() || arg[0] == '-' || *end != '\0' || number < 1 || number > count) {
            std::fprintf(stderr, "twinfold: no task number %s (the list has %zu)\n",
                         EscapeForDisplay(arg).c_str(), count);
            return false;
        }
        numbers.insert(number);
    }
    return true;
}

}  // namespace twinfold::cli

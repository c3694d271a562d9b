#include "cli/task_commands.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "cli/data_file_session.h"
#include "cli/terminal_ui.h"
#include "cli/user_path.h"
#include "common/program_state.h"
#include "common/text_case.h"
#include "engine/engine_context.h"
#include "engine/file_ops.h"
#include "engine/validation.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "store/data_file.h"
#include "tasks/schedule.h"
#include "tasks/task_fields.h"
#include "tasks/task_text.h"

namespace twinfold::cli {

namespace {

constexpr char kAddUsage[] =
    "usage: twinfold add SOURCE DEST --time HH:MM (--days LIST | --date DD.MM.YYYY) "
    "[--note TEXT] [--paused] [--data FILE]\n"
    "  LIST: Mon,Tue,Wed,Thu,Fri,Sat,Sun or 1 to 7, separated by commas\n";

int Usage(const char* text) {
    std::fputs(text, stderr);
    return 2;
}

// Pads UTF-8 text with spaces to `width` characters.
std::string PadRight(const std::string& text, int width) {
    const int length = Utf8Length(text);
    return length >= width ? text : text + std::string(static_cast<size_t>(width - length), ' ');
}

std::string PadLeft(const std::string& text, int width) {
    const int length = Utf8Length(text);
    return length >= width ? text : std::string(static_cast<size_t>(width - length), ' ') + text;
}

// "Mon,wed,7" -> flags; false on an unknown day.
bool ParseDays(const std::string& list, std::array<bool, 7>& days) {
    static const char* kNames[7] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string item = UpperCase(TrimText(
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        bool known = false;
        for (int d = 0; d < 7; ++d) {
            if (item == kNames[d] || item == std::to_string(d + 1)) {
                days[d] = true;
                known = true;
            }
        }
        if (!known) return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

}  // namespace

int TasksCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = arguments;
    const std::string path = TakeDataFileOption(args);
    if (!args.empty()) return Usage("usage: twinfold tasks [--data FILE]\n");
    ProgramState state;
    TerminalUserInterface ui(state, stderr, false);
    if (!LoadForCommand(state, ui, path)) return 1;
    const TDateTime now = platform::SystemClock().Now();
    struct Row {
        std::string number, when, remaining, sizeO, sizeK, pair, note;
    };
    std::vector<Row> rows;
    for (size_t i = 0; i < state.TaskList.size(); ++i) {
        AListZadan& task = *state.TaskList[i];
        RecalcRemaining(task, now);
        rows.push_back({std::to_string(i + 1), FormatTaskWhen(task, state.Language),
                        task.NaPause ? "" : FormatRemaining(task, state.Language),
                        task.SizeO < 0 ? "" : FormatMegabytes(task.SizeO),
                        task.SizeK < 0 ? "" : FormatMegabytes(task.SizeK),
                        PairText(task.Otkuda, task.Kuda, true), task.Prim});
    }
    int widths[6] = {};
    for (const Row& row : rows) {
        const std::string* cells[6] = {&row.number, &row.when,  &row.remaining,
                                       &row.sizeO,  &row.sizeK, &row.pair};
        for (int c = 0; c < 6; ++c) widths[c] = std::max(widths[c], Utf8Length(*cells[c]));
    }
    for (const Row& row : rows) {
        std::string line =
            PadLeft(row.number, widths[0]) + "  " + PadRight(row.when, widths[1]) + "  " +
            PadLeft(row.remaining, widths[2]) + "  " + PadLeft(row.sizeO, widths[3]) + "  " +
            PadLeft(row.sizeK, widths[4]) + "  " +
            (row.note.empty() ? row.pair : PadRight(row.pair, widths[5]) + "  " + row.note);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

int AddCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = arguments;
    const std::string path = TakeDataFileOption(args);
    TaskFields fields;
    std::vector<std::string> positional;
    bool haveTime = false, haveDays = false, haveDate = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--time" && hasValue) {
            fields.TimeText = args[++i];
            haveTime = true;
        } else if (arg == "--days" && hasValue) {
            if (!ParseDays(args[++i], fields.Weekdays)) return Usage(kAddUsage);
            haveDays = true;
        } else if (arg == "--date" && hasValue) {
            fields.DateText = args[++i];
            haveDate = true;
        } else if (arg == "--note" && hasValue) {
            fields.Prim = args[++i];
        } else if (arg == "--paused") {
            fields.NaPause = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage(kAddUsage);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2 || !haveTime || haveDays == haveDate) return Usage(kAddUsage);
    fields.Otkuda = ResolvePath(TrimText(positional[0]));
    fields.Kuda = ResolvePath(TrimText(positional[1]));
    if (fields.Otkuda.empty() || fields.Kuda.empty()) return Usage(kAddUsage);
    if (!ParseTimeField(NormaliseTimeField(fields.TimeText), TextFormats{})) {
        std::fprintf(stderr, "twinfold: the time must read HH:MM, from 00:00 to 23:59\n");
        return 2;
    }
    if (haveDate) {
        const auto date = ParseDateField(fields.DateText, TextFormats{});
        if (!date || *date < kFirstDateTaskDay) {
            std::fprintf(stderr, "twinfold: the date must read DD.MM.YYYY\n");
            return 2;
        }
    }

    auto task = std::make_shared<AListZadan>();
    InitTask(*task, false);
    FillTaskFromFields(*task, fields);
    ProgramState state;
    TerminalUserInterface ui(state, stderr, false);
    // The file as it is now, under its lock: a task added meanwhile by another program stays.
    const int status = ChangeForCommand(path, state, ui, [&](ProgramState& now) {
        const FieldCheck check = CheckTaskFields(now.TaskList, fields, -1, now.Language);
        if (!check.accepted) {
            std::fprintf(stderr, "twinfold: %s\n", check.duplicateMessage.c_str());
            return false;
        }
        now.TaskList.push_back(task);
        return true;
    });
    if (status != 0) return status;
    std::printf("%zu  %s  %s\n", state.TaskList.size(),
                FormatTaskWhen(*task, state.Language).c_str(),
                PairText(task->Otkuda, task->Kuda, true).c_str());
    return 0;
}

int RemoveCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = arguments;
    const std::string path = TakeDataFileOption(args);
    if (args.empty()) return Usage("usage: twinfold remove N... [--data FILE]\n");
    ProgramState state;
    TerminalUserInterface ui(state, stderr, false);
    int usage = 0;
    const int status = ChangeForCommand(path, state, ui, [&](ProgramState& now) {
        std::set<size_t> numbers;
        for (const std::string& arg : args) {
            char* end = nullptr;
            const unsigned long number = std::strtoul(arg.c_str(), &end, 10);
            if (arg.empty() || *end != '\0' || number < 1 || number > now.TaskList.size()) {
                std::fprintf(stderr, "twinfold: no task number %s (the list has %zu)\n",
                             arg.c_str(), now.TaskList.size());
                usage = 2;
                return false;
            }
            numbers.insert(number);
        }
        // From the last, so the numbers of the others still hold.
        for (auto it = numbers.rbegin(); it != numbers.rend(); ++it)
            now.TaskList.erase(now.TaskList.begin() + static_cast<long>(*it - 1));
        return true;
    });
    return usage != 0 ? usage : status;
}

}  // namespace twinfold::cli

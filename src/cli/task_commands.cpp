#include "cli/task_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>

#include "cli/data_file_session.h"
#include "cli/display_text.h"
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

// The time left with its units: "6 d 23 h 05 min", "2 h 00 min", "14 min 24 s"; a passed
// one-time task reads "3 h 10 min ago".
std::string RemainingWithUnits(double ostal) {
    const auto seconds = static_cast<int64_t>(std::fabs(ostal) * 86400.0);
    const int64_t days = seconds / 86400, hours = seconds % 86400 / 3600,
                  minutes = seconds % 3600 / 60;
    const auto two = [](int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    std::string text;
    if (days > 0) {
        text = std::to_string(days) + " d " + two(hours) + " h " + two(minutes) + " min";
    } else if (hours > 0) {
        text = std::to_string(hours) + " h " + two(minutes) + " min";
    } else {
        text = std::to_string(minutes) + " min " + two(seconds % 60) + " s";
    }
    return ostal < 0 ? text + " ago" : text;
}

// A source that is not there now would be added as a task that is refused at every run.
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

std::string TaskLine(const AListZadan& task, const LanguageTable& language) {
    return FormatTaskWhen(task, language) + "  " +
           EscapeForDisplay(PairText(task.Otkuda, task.Kuda, true));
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
    if (state.TaskList.empty()) {
        std::printf("No tasks.\n");
        return 0;
    }
    const TDateTime now = platform::SystemClock().Now();
    constexpr int kColumns = 7;
    using Row = std::array<std::string, kColumns>;
    // Numbers and sizes are right-aligned.
    constexpr std::array<bool, kColumns> kRight = {true, false, true, true, true, false, false};
    std::vector<Row> rows{{"#", "When", "Remaining", "Source, MB", "Dest, MB", "Folders", "Note"}};
    for (size_t i = 0; i < state.TaskList.size(); ++i) {
        AListZadan& task = *state.TaskList[i];
        RecalcRemaining(task, now);
        rows.push_back({std::to_string(i + 1), FormatTaskWhen(task, state.Language),
                        task.NaPause ? "on pause" : RemainingWithUnits(task.Ostal),
                        task.SizeO < 0 ? "" : FormatMegabytes(task.SizeO),
                        task.SizeK < 0 ? "" : FormatMegabytes(task.SizeK),
                        EscapeForDisplay(PairText(task.Otkuda, task.Kuda, true)),
                        EscapeForDisplay(task.Prim)});
    }
    std::array<int, kColumns> widths{};
    for (const Row& row : rows) {
        for (int c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], Utf8Length(row[c]));
    }
    for (const Row& row : rows) {
        std::string line;
        for (int c = 0; c < kColumns; ++c) {
            if (c > 0) line += "  ";
            line += kRight[c] ? PadLeft(row[c], widths[c]) : PadRight(row[c], widths[c]);
        }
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
        // A one-time task already passed would never run (or be dropped at once).
        const TDateTime when = *date + *ParseTimeField(NormaliseTimeField(fields.TimeText), {});
        if (when <= platform::SystemClock().Now()) {
            std::fprintf(stderr, "twinfold: %s %s has already passed; give a time to come\n",
                         fields.DateText.c_str(), fields.TimeText.c_str());
            return 1;
        }
    }

    if (!CheckSourceFolder(fields.Otkuda)) return 1;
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
    std::printf("added %zu  %s\n", state.TaskList.size(), TaskLine(*task, state.Language).c_str());
    return 0;
}

int RemoveCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = arguments;
    const std::string path = TakeDataFileOption(args);
    if (args.empty()) return Usage("usage: twinfold remove N... [--data FILE]\n");
    ProgramState state;
    TerminalUserInterface ui(state, stderr, false);
    int usage = 0;
    std::vector<std::string> removed;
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
        std::vector<std::string> lines;
        for (size_t number : numbers) {
            lines.push_back("removed " + std::to_string(number) + "  " +
                            TaskLine(*now.TaskList[number - 1], now.Language));
        }
        // From the last, so the numbers of the others still hold.
        for (auto it = numbers.rbegin(); it != numbers.rend(); ++it)
            now.TaskList.erase(now.TaskList.begin() + static_cast<long>(*it - 1));
        removed = std::move(lines);
        return true;
    });
    if (usage != 0) return usage;
    if (status == 0) {
        for (const std::string& line : removed) std::printf("%s\n", line.c_str());
    }
    return status;
}

}  // namespace twinfold::cli

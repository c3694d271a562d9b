/*
 * Implements the `tasks`, `add` and `remove` commands over the data file. Each builds a
 * CommandLine, parses its own options and returns kExitUsage when parsing fails. `tasks` loads the
 * file with LoadForCommand and prints the table, optionally counting folder sizes first. `add`
 * runs every check that needs no file (folders, time, days or date, source folder) before
 * ChangeForCommand, and both `add` and `remove` make their change inside its callback, on the list
 * as the file holds it at that moment. Results are printed only after ChangeForCommand has
 * returned, so a refused change reports nothing.
 */
#include "cli/task_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "cli/command_language.h"
#include "cli/command_line.h"
#include "cli/command_rows.h"
#include "cli/data_file_session.h"
#include "cli/display_text.h"
#include "cli/task_options.h"
#include "cli/task_table.h"
#include "cli/terminal_ui.h"
#include "cli/user_path.h"
#include "common/program_state.h"
#include "engine/validation.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "tasks/task_fields.h"
#include "tasks/task_side_values.h"

namespace twinfold::cli {

namespace {

// The folder sizes of every task, counted as the window counts them (hidden folders as the
// setting IncludeHidden says). Large trees take a while: a terminal sees which task is counted.
void CountFolderSizes(ProgramState& state, UserInterface& ui) {
    // The counter line is drawn only when stderr is a terminal; redirected output gets no carriage
    // returns or escape codes.
    const bool progress = isatty(fileno(stderr)) != 0;
    const EngineContext ctx{state, platform::RealFileSystem(), platform::SystemClock(), ui};
    int64_t sourceSum = 0, destinationSum = 0;
    for (size_t i = 0; i < state.TaskList.size(); ++i) {
        AListZadan& task = *state.TaskList[i];
        if (progress) {
            // "\r\033[K" returns to the start of the line and erases it, so each task's line
            // overwrites the previous one instead of scrolling; tasks are numbered from 1 out of
            // the list's size.
            std::fprintf(stderr, "\r\033[K%s",
                         Said(state, kCountingSizesRow,
                              {std::to_string(i + 1), std::to_string(state.TaskList.size()),
                               EscapeForDisplay(task.Otkuda)})
                             .c_str());
            std::fflush(stderr);
        }
        // PrintTaskTable later reads SizeO and SizeK as counted sizes, so this pass must finish
        // before the table is printed.
        ComputeFolderSizes(ctx, task, sourceSum, destinationSum);
    }
    // Erases the last counter line so the table starts on a clean line.
    if (progress) std::fputs("\r\033[K", stderr);
}

}  // namespace

int TasksCommand(const std::vector<std::string>& args) {
    CommandLine line("tasks");
    std::string path;
    line.AddDataFileOption(path);
    bool countSizes = false;
    line.app().add_flag("--sizes", countSizes);
    if (!line.Parse(args)) return kExitUsage;
    ProgramState state;
    TerminalUserInterface ui(state, stderr, false);
    if (!LoadForCommand(state, ui, path)) return 1;
    // An empty list prints the no-tasks text instead of a table with only a heading, and still
    // exits 0.
    if (state.TaskList.empty()) {
        std::printf("%s\n", state.Language.LangText(kNoTasksRow).c_str());
        return 0;
    }
    if (countSizes) CountFolderSizes(state, ui);
    // Every index from 0 to n-1 in list order, so the table shows all tasks numbered 1 to n.
    std::vector<size_t> all(state.TaskList.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    PrintTaskTable(state, all, countSizes);
    return 0;
}

int AddCommand(const std::vector<std::string>& args) {
    CommandLine line("add");
    CLI::App& app = line.app();
    std::string path;
    line.AddDataFileOption(path);
    TaskFields fields;
    std::vector<std::string> positional;
    std::string days;
    app.add_option("--time", fields.TimeText);
    app.add_option("--days", days);
    app.add_option("--date", fields.DateText);
    app.add_option("--note", fields.Prim);
    app.add_flag("--paused", fields.NaPause);
    app.add_option("folders", positional);
    if (!line.Parse(args)) return kExitUsage;
    // Whether an option was given is asked of the parser, not of the strings, so `--days ""` still
    // counts as given.
    const bool haveDays = app.count("--days") > 0, haveDate = app.count("--date") > 0;
    if (positional.size() != 2) return line.UsageError(kGiveFoldersRow, 0);
    if (app.count("--time") == 0) return line.UsageError(kTaskFieldsRow, 0);
    // A task is either weekly or one-time: giving both --days and --date, or neither, is wrong
    // usage.
    if (haveDays == haveDate) return line.UsageError(kTaskFieldsRow, 1);
    // TakeDays prints its own reason, so only the status is returned here.
    if (haveDays && !TakeDays(line.Texts(), days, fields)) return kExitUsage;
    // Each folder is trimmed before it is resolved; a result that ends up empty is refused two
    // lines below.
    fields.Otkuda = ResolvePath(TrimText(positional[0]));
    fields.Kuda = ResolvePath(TrimText(positional[1]));
    if (fields.Otkuda.empty() || fields.Kuda.empty()) return line.UsageError(kGiveFoldersRow, 2);
    // CheckWhen's 1 (time already passed) or 2 (unreadable) is passed straight through as the exit
    // status.
    if (const int when = CheckWhen(line.Texts(), fields, haveDate); when != 0) return when;
    // These checks all run before the lock is taken, so a refusal here never touches the data
    // file.
    if (!CheckSourceFolder(line.Texts(), fields.Otkuda)) return 1;
    auto task = std::make_shared<AListZadan>();
    InitTask(*task, false);
    FillTaskFromFields(*task, fields);
    ProgramState state;
    TerminalUserInterface ui(state, stderr, false);
    // The file as it is now, under its lock: a task added meanwhile by another program stays.
    const int status = ChangeForCommand(path, state, ui, [&](ProgramState& now) {
        // The check runs against the list as it stands under the lock, not as it was when the
        // command started. The overlap check runs only when the field check passed, and its
        // message goes into duplicateMessage, so one reason is printed either way.
        FieldCheck check = CheckTaskFields(now.TaskList, fields, -1, now.Language);
        if (check.accepted) {
            check.duplicateMessage = FolderOverlapRefusal(platform::RealFileSystem(), fields,
                                                          now.settings.CopyOnlyFiles, now.Language);
            check.accepted = check.duplicateMessage.empty();
        }
        if (!check.accepted) {
            std::fprintf(stderr, "twinfold: %s\n", check.duplicateMessage.c_str());
            return false;
        }
        now.TaskList.push_back(task);
        return true;
    });
    if (status != 0) return status;
    // The task's number is the size of state.TaskList after the change, which is the new task's
    // position because it was appended last; e.g. 5 when four tasks were there.
    std::printf(
        "%s  %s\n",
        SaidPart(state, kTaskChangedRow, 1, {std::to_string(state.TaskList.size())}).c_str(),
        TaskLine(*task, state).c_str());
    return 0;
}

int RemoveCommand(const std::vector<std::string>& arguments) {
    CommandLine line("remove");
    std::string path;
    line.AddDataFileOption(path);
    std::vector<std::string> args;
    line.app().add_option("numbers", args);
    if (!line.Parse(arguments)) return kExitUsage;
    // Giving no numbers at all is wrong usage, caught before the file is opened.
    if (args.empty()) return line.UsageError(kTaskNumbersRow, 1);
    ProgramState state;
    TerminalUserInterface ui(state, stderr, false);
    // Carries a bad-number result out of the callback: the command then exits 2, whatever status
    // ChangeForCommand returned.
    int usage = 0;
    std::vector<std::string> removed;
    const int status = ChangeForCommand(path, state, ui, [&](ProgramState& now) {
        // The set sorts the numbers and drops repeats, so "3 3 1" removes tasks 1 and 3 once each.
        std::set<size_t> numbers;
        if (!TakeTaskNumbers(now, args, now.TaskList.size(), numbers)) {
            usage = 2;
            return false;
        }
        // Lines and mirror names are collected before any erase, while each number still points at
        // its own task.
        std::vector<std::string> lines;
        for (size_t number : numbers) {
            lines.push_back(SaidPart(now, kTaskChangedRow, 2, {std::to_string(number)}) + "  " +
                            TaskLine(*now.TaskList[number - 1], now));
        }
        std::vector<std::string> mirrors;
        for (size_t number : numbers)
            mirrors.push_back(NestedDestination(*now.TaskList[number - 1]));
        // From the last, so the numbers of the others still hold.
        for (auto it = numbers.rbegin(); it != numbers.rend(); ++it)
            now.TaskList.erase(now.TaskList.begin() + static_cast<long>(*it - 1));
        // The task's own settings in the side file go with it (unless another task shares them).
        for (const std::string& mirror : mirrors)
            ForgetUnusedMirror(now.sideSettings, now.TaskList, mirror);
        // The lines leave the callback only once the list has been changed.
        removed = std::move(lines);
        return true;
    });
    if (usage != 0) return usage;
    if (status == 0) {
        // Nothing is listed unless ChangeForCommand returned 0.
        for (const std::string& line : removed) std::printf("%s\n", line.c_str());
    }
    return status;
}

}  // namespace twinfold::cli

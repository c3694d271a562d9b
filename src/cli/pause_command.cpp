/*
 * Pause and resume share one routine: it reads the task numbers, sets or clears the pause flag of
 * those tasks inside the callback that ChangeForCommand runs on the data file, and then lists the
 * changed tasks. The two public entry points differ only in the flag value they pass.
 */
#include "cli/pause_command.h"

#include <cstdio>
#include <set>

#include "cli/command_language.h"
#include "cli/command_line.h"
#include "cli/command_rows.h"
#include "cli/data_file_session.h"
#include "cli/sync_command.h"
#include "cli/task_options.h"
#include "cli/task_table.h"
#include "cli/terminal_ui.h"

namespace twinfold::cli {

namespace {

// Sets the pause flag of the numbered tasks on the file as it is now, under its lock, and
// prints them as the list shows them.
int SetPause(const std::vector<std::string>& arguments, bool pause) {
    CommandLine line(pause ? "pause" : "resume");
    std::string path;
    line.AddDataFileOption(path);
    std::vector<std::string> args;
    line.app().add_option("numbers", args);
    if (!line.Parse(arguments)) return kExitUsage;
    if (args.empty()) return line.UsageError(kTaskNumbersRow, 0);
    ProgramState state;
    TerminalUserInterface ui(state, stderr, false);
    bool usage = false;
    std::vector<size_t> indices;
    // The numbers are checked and applied against `now`, the task list as the callback receives
    // it, so a number is valid or not against that list rather than any earlier reading.
    const int status = ChangeForCommand(path, state, ui, [&](ProgramState& now) {
        // A std::set drops repeated numbers and orders them, so "3 1 3" changes tasks 1 and 3 once
        // each and lists them in that order.
        std::set<size_t> numbers;
        if (!TakeTaskNumbers(now, args, now.TaskList.size(), numbers)) {
            usage = true;
            return false;
        }
        for (size_t number : numbers) {
            // The numbers are 1-based, as the task list shows them. The indices kept for
            // PrintTaskTable are 0-based.
            now.TaskList[number - 1]->NaPause = pause;
            indices.push_back(number - 1);
        }
        return true;
    });
    // `usage` is checked first because a rejected number also makes the callback return false.
    // That case must end as wrong usage (2), not with whatever status the change reports.
    if (usage) return 2;
    if (status != 0) return status;
    PrintTaskTable(state, indices, false);
    return 0;
}

}  // namespace

int PauseCommand(const std::vector<std::string>& args) {
    return SetPause(args, true);
}

int ResumeCommand(const std::vector<std::string>& args) {
    return SetPause(args, false);
}

}  // namespace twinfold::cli

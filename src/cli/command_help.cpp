/*
 * Holds the English help of the program and of each command, chooses between it and the Russian
 * help by the language table in force, and scans a command's arguments for help or version flags.
 * EnglishHelp also serves as the list of known commands: IsCommand asks it and not the Russian
 * table, so a name is a command exactly when it has English help. Most texts are std::strings
 * built once at start-up from their own lines plus the shared --data lines and the days forms. The
 * getters hand out their c_str(), which stays valid for the rest of the run. FindHelpRequest skips
 * option values using one list for every command, so it needs no knowledge of which command it
 * serves.
 */
#include "cli/command_help.h"

#include <array>
#include <string_view>

#include "cli/command_help_ru.h"
#include "cli/command_language.h"
#include "cli/log_command.h"
#include "cli/restore_command.h"
#include "cli/sync_options.h"
#include "cli/task_options.h"
#include "cli/versions_commands.h"

#ifndef TWINFOLD_VERSION
// Without a version from the build, the program still compiles and VersionText ends in "unknown".
#define TWINFOLD_VERSION "unknown"
#endif

namespace twinfold::cli {

namespace {

// This is the shared tail of the task commands' help. It is a char array so it can be appended to
// the std::string texts below, and because it carries the -h and --version line, each text ending
// with it lists those too.
constexpr char kDataOption[] =
    "      --data FILE       the data file (default: Posl.ofs in the program folder, which\n"
    "                        the window uses too)\n"
    "  -h, --help            this help; --version: the program's version\n";

// The leading std::string(...) makes the + below concatenate; two char arrays cannot be added with
// +.
const std::string kTasksHelp = std::string(
                                   "Usage: twinfold tasks [--sizes] [--data FILE]\n"
                                   "Lists the scheduled tasks with their numbers, when they "
                                   "run, the time left until then, the\n"
                                   "sizes of both folders and the note.\n"
                                   "Options:\n"
                                   "      --sizes           count the sizes of the source and "
                                   "of its mirror (as the\n"
                                   "                        window's folder sizes, hidden "
                                   "folders as the settings say);\n"
                                   "                        without it they are not counted\n") +
                               kDataOption;

// The text ends with kDaysForms, the description of LIST that "(see LIST below)" points to;
// kEditHelp ends the same way.
const std::string kAddHelp =
    std::string(
        "Usage: twinfold add SOURCE DEST --time HH:MM (--days LIST | --date DD.MM.YYYY)\n"
        "                    [--note TEXT] [--paused] [--data FILE]\n"
        "Adds a scheduled task that mirrors SOURCE into DEST/<name of SOURCE>. SOURCE must\n"
        "exist; a one-time task must lie in the future.\n"
        "Options:\n"
        "      --time HH:MM      the time of day, 00:00 to 23:59\n"
        "      --days LIST       the weekdays (see LIST below)\n"
        "      --date DD.MM.YYYY one day only\n"
        "      --note TEXT       a note shown with the task\n"
        "      --paused          the task starts on pause\n") +
    kDataOption + kDaysForms;

// Pause, resume and remove share the --data tail and nothing else, since they take only task
// numbers.
const std::string kPauseHelp = std::string(
                                   "Usage: twinfold pause N... [--data FILE]\n"
                                   "Puts the tasks of the given numbers on pause: the schedule "
                                   "leaves them alone until\n"
                                   "'twinfold resume'. Prints them as 'twinfold tasks' does.\n"
                                   "Options:\n") +
                               kDataOption;

const std::string kResumeHelp = std::string(
                                    "Usage: twinfold resume N... [--data FILE]\n"
                                    "Takes the tasks of the given numbers off pause. Prints "
                                    "them as 'twinfold tasks' does.\n"
                                    "Options:\n") +
                                kDataOption;

// --days and --date are shown as alternatives, matching the text's rule that new days make a
// weekday task and a new date a one-time task.
const std::string kEditHelp =
    std::string(
        "Usage: twinfold edit N [--time HH:MM] [--days LIST | --date DD.MM.YYYY]\n"
        "                       [--note TEXT] [--source DIR] [--dest DIR]\n"
        "                       [--exclude PATTERN]... [--data FILE]\n"
        "Changes the task of number N; what is not given stays. New days make it a weekday\n"
        "task, a new date a one-time task. The task is checked as 'twinfold add' checks a new\n"
        "one, and printed as 'twinfold tasks' shows it.\n"
        "Options:\n"
        "      --time HH:MM      the time of day, 00:00 to 23:59\n"
        "      --days LIST       the weekdays (see LIST below)\n"
        "      --date DD.MM.YYYY one day only, still to come\n"
        "      --note TEXT       the note (\"\" for none)\n"
        "      --source DIR      the source folder; it must exist\n"
        "      --dest DIR        the destination folder\n"
        "      --exclude PATTERN what the task leaves out (see 'twinfold sync --help'); the\n"
        "                        patterns given replace the task's list, --exclude \"\" clears "
        "it\n") +
    kDataOption + kDaysForms;

const std::string kRemoveHelp = std::string(
                                    "Usage: twinfold remove N... [--data FILE]\n"
                                    "Removes the tasks of the given numbers (as 'twinfold "
                                    "tasks' shows them) and lists them.\n"
                                    "Options:\n") +
                                kDataOption;

// The exit-status paragraph is appended after kDataOption, so it comes after the option list and
// the help line.
const std::string kRunHelp =
    std::string(
        "Usage: twinfold run (N... | --all) [--yes] [--allow-empty-source] [--no-owner] "
        "[--verify]\n"
        "                    [--versions] [--max-delete N|P%] [--force-delete] [--data FILE]\n"
        "       twinfold run N... --approve-deletions [--data FILE]\n"
        "Runs the tasks of the given numbers, or every task not on pause, now. On a terminal\n"
        "the plan is shown and the run waits for y. A run nobody confirms there (--yes, or no\n"
        "terminal) is unattended, like the schedule: it never creates a missing destination\n"
        "(create it once by hand, or run on a terminal) and never lets an empty source empty\n"
        "its mirror. Without a terminal nothing runs unless --yes is given.\n"
        "A run whose plan would delete most of a mirror (see --max-delete) lists what would go\n"
        "and asks on a terminal, No the default; unattended it copies and replaces but deletes\n"
        "nothing, and keeps the held deletions until --approve-deletions (or the window) carries\n"
        "them out or a later run finds the source back to normal.\n"
        "Options:\n"
        "      --all             every task not on pause\n"
        "  -y, --yes             run without asking (unattended)\n"
        "      --allow-empty-source\n"
        "                        an unattended run may mirror an empty source, deleting the\n"
        "                        mirror\n"
        "      --no-owner        do not keep owners and groups in this run (as root)\n"
        "      --verify          read each copy back past the cache and compare it, this run\n"
        "      --versions        keep previous versions of what the runs delete or replace\n"
        "                        (see 'twinfold sync --help')\n"
        "      --max-delete N|P% a run that would delete more than P % of a mirror's entries\n"
        "                        and at least N of them is a big deletion (default 50% and\n"
        "                        10; give both as two options)\n"
        "      --force-delete    these runs delete whatever their plans say, big or not\n"
        "      --approve-deletions\n"
        "                        delete what earlier runs of the tasks held back, as far as it\n"
        "                        is still extra; nothing else is run\n") +
    kDataOption +
    "Exit status: 0 done or nothing to do, 1 refused, 2 wrong usage, 3 interrupted or\n"
    "declined, 4 finished but some entries could not be processed, 5 finished with its\n"
    "deletions held back (a big deletion nobody confirmed).\n";

// The daemon takes no options of its own, so its option list is the --data tail alone.
const std::string kDaemonHelp =
    std::string(
        "Usage: twinfold daemon [--data FILE]\n"
        "Runs the tasks on their schedule, without a window, until Ctrl-C or SIGTERM. At its\n"
        "start it does the start-up runs the settings ask for (all tasks, and today's passed\n"
        "ones). Its runs are unattended: a missing destination is never created and an empty\n"
        "source never empties its mirror.\n"
        "Options:\n") +
    kDataOption;

// Options that take a value, in any command.
constexpr std::array<std::string_view, 18> kValueOptions = {
    "--data",      "--time",   "--days", "--date",       "--note",    "--limit-mb",
    "--lang",      "--source", "--dest", "--since",      "--runs",    "--keep-days",
    "--keep-runs", "--as-of",  "--to",   "--max-delete", "--exclude", "--exclude-from"};

// The English help, the one of every language but Russian.
const char kProgramHelp[] =
    "Velmor Twinfold: keeps a folder a mirror copy of another.\n"
    "Usage: twinfold COMMAND [ARGS]\n"
    "Commands:\n"
    "  sync SOURCE DEST [options]   mirror SOURCE into DEST/<name of SOURCE>\n"
    "  tasks [--sizes]              list the scheduled tasks (--sizes: with folder sizes)\n"
    "  add SOURCE DEST --time HH:MM (--days LIST | --date DD.MM.YYYY)\n"
    "      [--note TEXT] [--paused]  add a scheduled task\n"
    "  remove N...                  remove tasks by their numbers\n"
    "  pause N... / resume N...     put tasks on pause / take them off it\n"
    "  edit N [--time HH:MM] [--days LIST | --date DD.MM.YYYY] [--note TEXT]\n"
    "      [--source DIR] [--dest DIR] [--exclude PATTERN]  change a task\n"
    "  run (N... | --all) [--yes]   run tasks now\n"
    "  daemon                       run the tasks on their schedule until Ctrl-C\n"
    "  log [--failures] [--since DATE]  list the runs kept in the run log\n"
    "  versions SOURCE DEST [PATH]  list the previous versions kept of a pair (or of a path)\n"
    "  prune SOURCE DEST [--days N] [--runs K] [--dry-run]\n"
    "                               remove previous versions past the retention rules\n"
    "  restore SOURCE DEST PATH [--as-of DATE|RUN] [--to DIR] [--replace]\n"
    "                               bring back a previous version of PATH\n"
    "The task commands take --data FILE (default: Posl.ofs in the program folder).\n"
    "'twinfold COMMAND --help' describes a command; --version shows the program's version.\n";

// This is a plain comparison chain with exact, case-sensitive names, so "Tasks" or "tasks " gets
// nullptr. Sync, log, versions, prune and restore return texts kept with their commands; the rest
// return the strings above. CommandHelp and IsCommand both depend on the nullptr for unknown
// names, and a new command needs a line here or IsCommand will not know it.
const char* EnglishHelp(const std::string& command) {
    if (command == "sync") return kSyncUsage;
    if (command == "tasks") return kTasksHelp.c_str();
    if (command == "add") return kAddHelp.c_str();
    if (command == "remove") return kRemoveHelp.c_str();
    if (command == "pause") return kPauseHelp.c_str();
    if (command == "resume") return kResumeHelp.c_str();
    if (command == "edit") return kEditHelp.c_str();
    if (command == "run") return kRunHelp.c_str();
    if (command == "daemon") return kDaemonHelp.c_str();
    if (command == "log") return kLogHelp;
    if (command == "versions") return kVersionsHelp;
    if (command == "prune") return kPruneHelp;
    if (command == "restore") return kRestoreHelp;
    return nullptr;
}

}  // namespace

// With Russian in force, the empty command name asks RussianHelp for the program's own help rather
// than a command's.
const char* ProgramHelp(const LanguageTable& language) {
    return SpeaksRussian(language) ? RussianHelp("") : kProgramHelp;
}

// Whether a name is a command is decided by the English table alone. A command that IsCommand
// knows but RussianHelp lacks would get nullptr here while Russian is in force.
const char* CommandHelp(const std::string& command, const LanguageTable& language) {
    return SpeaksRussian(language) ? RussianHelp(command) : EnglishHelp(command);
}

// The answer does not depend on the language in force, so a command's name is recognised the same
// way in every language.
bool IsCommand(const std::string& command) {
    return EnglishHelp(command) != nullptr;
}

const char* DaysForms(const LanguageTable& language) {
    return SpeaksRussian(language) ? kRussianDaysForms : kDaysForms;
}

// TWINFOLD_VERSION is a string literal, so appending it to the std::string needs no conversion.
std::string VersionText() {
    return std::string("twinfold (Velmor Twinfold) ") + TWINFOLD_VERSION;
}

// The arguments are scanned left to right and the first flag found wins, so {"--version",
// "--help"} gives Version. Only whole arguments are compared: "-hq" or "--note=-h" are neither
// flags nor skipped options, and an empty list gives None.
HelpRequest FindHelpRequest(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") break;
        if (arg == "-h" || arg == "--help") return HelpRequest::Help;
        if (arg == "--version") return HelpRequest::Version;
        for (std::string_view option : kValueOptions) {
            if (arg == option) {
                // This step jumps over the option's value; together with the loop's own ++i it
                // lands on the argument after the value. Trace for {"--note", "-h", "--help"}: i=0
                // matches --note, so i becomes 1, then 2, and "--help" returns Help. A value
                // option in last place pushes i past the end, which simply ends the scan.
                ++i;
                break;
            }
        }
    }
    // None is also what the scan gives when "--" came before any flag, as in {"--", "-h"}.
    return HelpRequest::None;
}

}  // namespace twinfold::cli

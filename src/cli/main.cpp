// twinfold: the command-line front end of Velmor Twinfold.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_help.h"
#include "cli/display_text.h"
#include "cli/edit_command.h"
#include "cli/log_command.h"
#include "cli/pause_command.h"
#include "cli/restore_command.h"
#include "cli/run_command.h"
#include "cli/sync_command.h"
#include "cli/task_commands.h"
#include "cli/versions_commands.h"

int main(int argc, char** argv) {
    using namespace twinfold::cli;
    if (argc < 2) {
        std::fputs(kProgramHelp, stderr);
        return kExitUsage;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "-h" || command == "--help" || command == "help") {
        const char* help = args.empty() ? kProgramHelp : CommandHelp(args[0]);
        std::fputs(help != nullptr ? help : kProgramHelp, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("%s\n", VersionText().c_str());
        return 0;
    }
    const char* help = CommandHelp(command);
    if (help == nullptr) {
        std::fprintf(stderr, "twinfold: unknown command '%s'; see 'twinfold --help'\n",
                     EscapeForDisplay(command).c_str());
        return kExitUsage;
    }
    switch (FindHelpRequest(args)) {
        case HelpRequest::Help:
            std::fputs(help, stdout);
            return 0;
        case HelpRequest::Version:
            std::printf("%s\n", VersionText().c_str());
            return 0;
        case HelpRequest::None:
            break;
    }
    if (command == "sync") return RunSyncCommand(args);
    if (command == "tasks") return TasksCommand(args);
    if (command == "add") return AddCommand(args);
    if (command == "remove") return RemoveCommand(args);
    if (command == "pause") return PauseCommand(args);
    if (command == "resume") return ResumeCommand(args);
    if (command == "edit") return EditCommand(args);
    if (command == "run") return RunCommand(args);
    if (command == "log") return LogCommand(args);
    if (command == "versions") return VersionsCommand(args);
    if (command == "prune") return PruneCommand(args);
    if (command == "restore") return RestoreCommand(args);
    return DaemonCommand(args);
}

// twinfold: the command-line front end of Velmor Twinfold.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/run_command.h"
#include "cli/sync_command.h"
#include "cli/sync_options.h"
#include "cli/task_commands.h"

namespace {

constexpr int kExitUsage = 2;

void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "Velmor Twinfold: keeps a folder a mirror copy of another.\n"
                 "Usage: twinfold COMMAND [ARGS]\n"
                 "Commands:\n"
                 "  sync SOURCE DEST [options]   mirror SOURCE into DEST/<name of SOURCE>\n"
                 "  tasks                        list the scheduled tasks\n"
                 "  add SOURCE DEST --time HH:MM (--days LIST | --date DD.MM.YYYY)\n"
                 "      [--note TEXT] [--paused]  add a scheduled task\n"
                 "  remove N...                  remove tasks by their numbers\n"
                 "  run (N... | --all) [--yes]   run tasks now\n"
                 "  daemon                       run the tasks on their schedule until Ctrl-C\n"
                 "The task commands take --data FILE (default: Posl.ofs in the program folder).\n"
                 "Run 'twinfold sync --help' for the options.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? kExitUsage : 0;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "sync") {
        if (args.size() == 1 && args[0] == "--help") {
            std::fputs(twinfold::cli::kSyncUsage, stdout);
            return 0;
        }
        return twinfold::cli::RunSyncCommand(args);
    }
    if (command == "tasks") return twinfold::cli::TasksCommand(args);
    if (command == "add") return twinfold::cli::AddCommand(args);
    if (command == "remove") return twinfold::cli::RemoveCommand(args);
    if (command == "run") return twinfold::cli::RunCommand(args);
    if (command == "daemon") return twinfold::cli::DaemonCommand(args);
    std::fprintf(stderr, "twinfold: unknown command '%s'\n", argv[1]);
    PrintUsage(stderr);
    return kExitUsage;
}

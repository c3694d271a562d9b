// twinfold: the command-line front end of Velmor Twinfold.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_help.h"
#include "cli/command_language.h"
#include "cli/command_rows.h"
#include "cli/display_text.h"
#include "cli/edit_command.h"
#include "cli/log_command.h"
#include "cli/pause_command.h"
#include "cli/restore_command.h"
#include "cli/run_command.h"
#include "cli/sync_command.h"
#include "cli/task_commands.h"
#include "cli/versions_commands.h"

// `said` receives the saved language only through the `language` lambda. The commands dispatched
// below read the language on their own.
int main(int argc, char** argv) {
    using namespace twinfold::cli;
    // The help and the refusals of a command line that does not read speak the language in
    // force, as the commands do. Read only when needed: the commands read it themselves.
    twinfold::ProgramState said;
    // `spoken` ensures that SpeakSavedLanguage runs at most once, and only on the help and refusal
    // paths that need the table.
    bool spoken = false;
    const auto language = [&]() -> const twinfold::LanguageTable& {
        if (!spoken) SpeakSavedLanguage(said);
        spoken = true;
        return said.Language;
    };
    if (argc < 2) {
        std::fputs(ProgramHelp(language()), stderr);
        return kExitUsage;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    // With a following word, `help` prints that command's help. When CommandHelp gives null for a
    // word it does not know, the program's help is printed instead. Asked-for help goes to stdout
    // with status 0, while a bare `twinfold` sends the same text to stderr with the usage status.
    if (command == "-h" || command == "--help" || command == "help") {
        const char* help = args.empty() ? nullptr : CommandHelp(args[0], language());
        std::fputs(help != nullptr ? help : ProgramHelp(language()), stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("%s\n", VersionText().c_str());
        return 0;
    }
    if (!IsCommand(command)) {
        // This call is made only for its side effect of loading the language into `said`, because
        // SaidPart reads the language from `said` itself. The command word comes straight from
        // argv, so it is escaped before it is printed.
        language();
        std::fprintf(
            stderr, "twinfold: %s\n",
            SaidPart(said, kSeeHelpRow, 1, {"'" + EscapeForDisplay(command) + "'"}).c_str());
        return kExitUsage;
    }
    // Help or version asked among a known command's arguments is answered here, before the command
    // runs.
    switch (FindHelpRequest(args)) {
        case HelpRequest::Help:
            std::fputs(CommandHelp(command, language()), stdout);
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
    // A name that IsCommand accepts but that is not matched above falls through to the daemon
    // command.
    return DaemonCommand(args);
}

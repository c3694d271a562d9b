#include "cli/sync_command.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "cli/display_text.h"
#include "cli/interrupt_watcher.h"
#include "cli/language_file.h"
#include "cli/sync_options.h"
#include "cli/terminal_ui.h"
#include "common/paths.h"
#include "engine/analysis.h"
#include "engine/execution.h"
#include "engine/file_ops.h"
#include "engine/run_texts.h"
#include "engine/task_dispatch.h"
#include "engine/validation.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace twinfold::cli {

namespace {

// An absolute path with links of its existing part resolved, so the engine's checks see the
// folders the user means (a source given as a link is the folder it points to).
std::string ResolvePath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(path), error);
    if (error) return path;
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error) resolved = absolute.lexically_normal();
    return RemoveTrailingSlash(resolved.string());
}

bool ApplyLanguage(const std::string& choice, LanguageTable& language, std::string& error) {
    if (choice == "0" || choice == "1" || choice == "2") {
        language.LoadBuiltIn(choice[0] - '0');
        return true;
    }
    std::vector<std::string> rows;
    if (!ReadLanguageFile(choice, rows)) {
        error = "cannot read the language file " + choice;
        return false;
    }
    language.SetRows(std::move(rows));
    return true;
}

void PrintLine(const std::string& text) {
    std::printf("%s\n", EscapeForDisplay(text).c_str());
}

const char* PlanWord(PlanAction action) {
    switch (action) {
        case PlanAction::Delete:
            return "delete";
        case PlanAction::New:
            return "new";
        case PlanAction::Replace:
            return "replace";
    }
    return "?";
}

}  // namespace

int RunSyncCommand(const std::vector<std::string>& args) {
    SyncOptions options;
    std::string error;
    if (!ParseSyncOptions(args, options, error)) {
        std::fprintf(stderr, "twinfold sync: %s\n%s", error.c_str(), kSyncUsage);
        return kExitUsage;
    }
    auto state = std::make_unique<ProgramState>();
    state->settings = options.settings;
    // The command asks and reports by itself: no boxes, no pop-ups, no sounds.
    state->settings.ShowWarnings = false;
    state->settings.ShowPopups = false;
    state->settings.UseSound = false;
    if (!ApplyLanguage(options.language, state->Language, error)) {
        std::fprintf(stderr, "twinfold sync: %s\n", error.c_str());
        return kExitUsage;
    }

    InterruptWatcher interrupts(*state);
    const bool showProgress = !options.quiet && !options.dryRun && isatty(STDERR_FILENO) != 0;
    TerminalUserInterface ui(*state, stderr, showProgress);
    EngineContext ctx{*state, platform::RealFileSystem(), platform::SystemClock(), ui};

    auto task = std::make_shared<AListZadan>();
    task->Otkuda = ResolvePath(options.source);
    task->Kuda = ResolvePath(options.destination);
    const std::string pair = PairText(task->Otkuda, task->Kuda, true);

    std::vector<std::string> plan;
    const PlanObserver observer = [&plan](PlanAction action, const std::string& path) {
        plan.push_back(std::string(PlanWord(action)) + " " + path);
    };
    state->progress.Reset(0);
    std::string message;
    AnalyseTask(ctx, *task, pair, message, options.dryRun ? &observer : nullptr);
    ui.ProcessPendingEvents();
    if (state->AbortRequested) return kExitInterrupted;

    const RunCounts planned = RunCounts::Of(*task);
    if (planned.Entries() == 0) {
        const bool refused = !message.empty() && message != state->Language.LangText(131);
        PrintLine(pair + "  -  " + message);
        if (refused) return kExitRefused;
        // An empty source still gets its mirror folder.
        if (!options.dryRun) {
            EnsureFolder(ctx, WriteFolder(*task, state->settings.CopyOnlyFiles), false,
                         state->settings.CopyOnlyFiles ? std::string() : task->Otkuda,
                         std::string());
        }
        return ui.Failures() > 0 ? kExitIncomplete : kExitDone;
    }

    for (const std::string& line : plan) PrintLine(line);
    std::printf("%s\n", BoxTextForTerminal(ConfirmationText(state->Language, planned)).c_str());
    std::fflush(stdout);  // the counts show before a long run, also into a file
    if (options.dryRun) return ui.Failures() > 0 ? kExitIncomplete : kExitDone;
    if (!options.yes) {
        if (isatty(STDIN_FILENO) == 0) {
            std::fprintf(stderr,
                         "twinfold sync: not run: there is no terminal to ask on; "
                         "give --yes to run without asking\n");
            return kExitInterrupted;
        }
        if (!ui.ConfirmBox(pair, true)) return kExitInterrupted;
    }

    state->SyncRunning = true;
    TaskDispatcher dispatcher(ctx,
                              [](const EngineContext& runCtx, const TaskPtr& entry, bool, bool) {
                                  if (runCtx.state.AbortRequested) return;
                                  ExecuteTask(runCtx, *entry);
                              });
    dispatcher.DispatchTask(task, true, false);
    dispatcher.WaitAll();
    ui.FinishProgress();

    const bool interrupted = state->AbortRequested || !state->SyncRunning;
    PrintLine(ResultText(state->Language, pair, RunCounts::Of(*task), interrupted));
    FreeTaskLists(*task);
    if (interrupted) return kExitInterrupted;
    return ui.Failures() > 0 ? kExitIncomplete : kExitDone;
}

}  // namespace twinfold::cli

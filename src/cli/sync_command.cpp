#include "cli/sync_command.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "cli/command_language.h"
#include "cli/command_rows.h"
#include "cli/data_file_session.h"
#include "cli/display_text.h"
#include "cli/exit_status.h"
#include "cli/interrupt_watcher.h"
#include "cli/plan_listing.h"
#include "cli/reporting_ui.h"
#include "cli/sync_options.h"
#include "cli/terminal_ui.h"
#include "cli/user_path.h"
#include "common/language_file.h"
#include "common/paths.h"
#include "engine/analysis.h"
#include "engine/deletion_guard.h"
#include "engine/execution.h"
#include "engine/file_ops.h"
#include "engine/run_driver.h"
#include "engine/run_queue.h"
#include "engine/run_report.h"
#include "engine/run_texts.h"
#include "engine/validation.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/places.h"
#include "platform/state_files.h"
#include "store/data_file.h"
#include "store/mirror_identities.h"
#include "store/side_file.h"

namespace twinfold::cli {

namespace {

// `--lang NAME` names a file; a bare name without an extension means NAME.lng.
std::string LanguageFileName(const std::string& name) {
    if (name.find('/') == std::string::npos && name.find('.') == std::string::npos)
        return name + ".lng";
    return name;
}

// Without --lang: the choice saved by the window wins; a start on which none was saved yet
// (no data file, no yazik.txt) goes by the locale.
bool ApplyLanguage(const std::string& choice, ProgramState& state, std::string& error) {
    Settings settings;
    if (choice == "0" || choice == "1" || choice == "2") {
        settings.LanguageIndex = static_cast<uint8_t>(choice[0] - '0');
        SpeakLanguage(state, settings, true);
        return true;
    }
    if (choice.empty()) {
        // A saved or chosen file that fails falls back to a built-in table, as in the window.
        SpeakSavedLanguage(state);
        return true;
    }
    const std::string path = LanguageFilePath(LanguageFileName(choice));
    LanguageFileContents contents = ReadLanguageFile(path);
    // The file named cannot speak, so its refusal speaks the saved choice.
    if (contents.state != LanguageFileState::Loaded) SpeakSavedLanguage(state);
    switch (contents.state) {
        case LanguageFileState::Loaded:
            break;
        case LanguageFileState::Missing:
            error = SaidPart(state, kLanguageFileRow, 0, {path});
            return false;
        case LanguageFileState::Unreadable:
            error = SaidPart(state, kLanguageFileRow, 1, {path, contents.reason});
            return false;
        case LanguageFileState::BadLine:
            error = SaidPart(state, kLanguageFileRow, 2, {path, std::to_string(contents.badLine)});
            return false;
    }
    // Rows a short file lacks read as the built-in ones (the table's own fallback).
    settings.LanguageFile = path;
    SpeakLanguage(state, settings, true);
    return true;
}

void PrintLine(const std::string& text) {
    std::printf("%s\n", EscapeForDisplay(text).c_str());
}

// The short plan names what a run changes: what it deletes, copies and replaces, without the
// entries whose attributes alone it fixes, and without what it skips or leaves out.
bool InShortPlan(const PlannedEntry& entry) {
    switch (entry.action) {
        case PlanAction::Delete:
        case PlanAction::New:
            return true;
        case PlanAction::Replace:
            return entry.reason != PlanReason::Attributes;
        case PlanAction::Skipped:
        case PlanAction::LeftOut:
            return false;
    }
    return false;
}

std::string ShortPlanLine(const ProgramState& state, const PlannedEntry& entry) {
    const size_t part = entry.action == PlanAction::Delete ? 0
                        : entry.action == PlanAction::New  ? 1
                                                           : 2;
    return RowPart(state.Language.LangText(kPlanActionRow), part) + " " + std::string(entry.path);
}

// Analyses only, printing each planned action and the counts. The guards of the run it stands
// for apply: what an unattended run would refuse is refused here too, and what a run by hand
// would ask about is said first.
int DryRun(ProgramState& state, const std::string& source, const std::string& destination,
           const std::string& pair, bool unattended, bool allowEmptySource,
           const SyncOptions& options) {
    TerminalUserInterface ui(state, stderr, false);
    EngineContext ctx{state, platform::RealFileSystem(), platform::SystemClock(), ui};
    AListZadan task;
    InitTask(task, false);
    task.Otkuda = source;
    task.Kuda = destination;
    task.ExtraExclusions = options.exclude;
    {
        RunDriver driver(ctx);
        const MirrorIdentities identities(platform::StateDir());
        driver.UseMirrorIdentities(&identities);
        const RunDriver::Guard guard = driver.GuardBeforeAnalysis(task);
        if (guard.row != 0) {
            const std::string said = EscapeForDisplay(BoxTextForTerminal(guard.text));
            if (unattended) {
                std::fprintf(stderr, "%s\n", said.c_str());
                return kExitRefused;
            }
            std::fprintf(stderr, "twinfold sync: %s %s\n",
                         state.Language.LangText(kWouldAskFirstRow).c_str(), said.c_str());
        }
    }
    Plan plan;
    const PlanObserver observer = plan.Recorder();
    // Folders that cannot be read are reported, and weigh on the status, as in a real run.
    FailureLog failures;
    ctx.failures = &failures;
    std::string message;
    const AnalysisVerdict verdict = AnalyseTask(ctx, task, pair, message, &observer);
    ui.ProcessPendingEvents();
    if (unattended && !allowEmptySource && LooksLikeMissingSource(ctx, task)) {
        std::fprintf(stderr, "%s\n",
                     EscapeForDisplay(pair + "  -  " + ctx.Text(kEmptySourceRow)).c_str());
        return kExitRefused;
    }
    // The big-deletion guard looks at the whole plan, as the run would.
    const bool bigDeletion = !verdict.refused && IsBigDeletion(state, task);
    if (bigDeletion) {
        const DeletionQuestion question =
            BigDeletionQuestion(ctx, task, MirrorPairText(source, destination, false));
        const std::string said = EscapeForDisplay(BoxTextForTerminal(question.text));
        if (unattended) {
            std::fprintf(stderr, "twinfold sync: %s %s\n",
                         state.Language.LangText(kWouldHoldBackRow).c_str(), said.c_str());
        } else {
            std::fprintf(stderr, "twinfold sync: %s %s\n",
                         state.Language.LangText(kWouldAskFirstRow).c_str(), said.c_str());
        }
    }
    const RunCounts planned = RunCounts::Of(task);
    if (options.json) {
        // Only the plan goes to standard output, so that a script reads nothing else there.
        for (size_t i = 0; i < plan.Size() && !verdict.refused; ++i)
            std::printf("%s\n", PlanJsonLine(plan.At(i)).c_str());
        RunOutcome outcome;
        outcome.result = verdict.refused ? RunResult::Refused : RunResult::Done;
        if (verdict.refused) std::fprintf(stderr, "%s\n", EscapeForDisplay(message).c_str());
        if (bigDeletion && unattended) outcome.heldDeletions = task.kud;
        failures.MoveInto(outcome);
        return ExitStatusOf(outcome);
    }
    if (options.list && !verdict.refused) {
        for (size_t i = 0; i < plan.Size(); ++i)
            std::printf("%s\n", PlanListLine(state.Language, plan.At(i)).c_str());
    }
    if (planned.Entries() == 0) {
        const int64_t notKept = failures.TakeNotKept();
        const RunOutcome outcome = SettledOutcome(verdict, message, failures.Take(), notKept);
        const bool refused = outcome.result == RunResult::Refused;
        std::fprintf(
            refused ? stderr : stdout, "%s\n",
            EscapeForDisplay(ResultText(state.Language, pair, outcome, state.Formats)).c_str());
        return ExitStatusOf(outcome);
    }
    for (size_t i = 0; i < plan.Size() && !options.list; ++i) {
        if (InShortPlan(plan.At(i))) PrintLine(ShortPlanLine(state, plan.At(i)));
    }
    std::printf(
        "%s\n",
        BoxTextForTerminal(ConfirmationText(state.Language, planned, state.Formats)).c_str());
    std::printf("%s\n", MirrorIntoText(state, source, task).c_str());
    if (task.leftOut > 0) {
        std::printf("%s\n", FillIn(state.Language.LangText(kLeftOutCountRow),
                                   {std::to_string(task.leftOut)})
                                .c_str());
    }
    RunOutcome outcome;
    outcome.result = RunResult::Done;
    if (bigDeletion && unattended) outcome.heldDeletions = task.kud;
    failures.MoveInto(outcome);
    return ExitStatusOf(outcome);
}

}  // namespace

int RunSyncCommand(const std::vector<std::string>& args) {
    SyncOptions options;
    if (!ParseSyncOptions(args, options)) return kExitUsage;
    auto state = std::make_unique<ProgramState>();
    state->settings = options.settings;
    ApplyMaxDelete(options.maxDelete, state->deletionLimits);  // checked when parsed
    state->deletionLimits.forced = options.forceDelete;
    // The command asks and reports by itself: no boxes, no pop-ups, no sounds.
    state->settings.ShowWarnings = false;
    state->settings.ShowPopups = false;
    state->settings.UseSound = false;
    std::string error;
    if (!ApplyLanguage(options.language, *state, error)) {
        std::fprintf(stderr, "twinfold sync: %s\n", error.c_str());
        return kExitUsage;
    }

    // The task's own patterns of what to leave out are in the side file beside the data file.
    // One that does not read gives the defaults, as in the window, and is said.
    const std::string sidePath = SideFilePath(DataFilePath(platform::ProgramDir()));
    if (LoadSideFile(sidePath, state->sideSettings, error) == SideFileResult::Damaged) {
        std::fprintf(stderr, "twinfold sync: cannot read %s: %s\n",
                     EscapeForDisplay(sidePath).c_str(), error.c_str());
        error.clear();
    }

    InterruptWatcher interrupts(*state);
    const std::string source = ResolvePath(options.source);
    const std::string destination = ResolvePath(options.destination);
    const std::string pair = PairText(source, destination, true);
    // Nobody confirms on a terminal: the guards of scheduled runs apply.
    const bool unattended = options.yes || isatty(STDIN_FILENO) == 0;
    if (options.dryRun)
        return DryRun(*state, source, destination, pair, unattended, options.allowEmptySource,
                      options);

    ReportingOptions reporting;
    reporting.answerYes = options.yes;
    reporting.showProgress = !options.quiet && isatty(STDERR_FILENO) != 0;
    reporting.pairOnly = true;
    reporting.allowEmptySourceHint = 0;
    ReportingUserInterface ui(*state, reporting);
    EngineContext ctx{*state, platform::RealFileSystem(), platform::SystemClock(), ui};
    {
        RunDriver driver(ctx);
        driver.KeepStateIn(platform::StateDir(), "command line");
        // Nobody confirms on a terminal: the guards of scheduled runs apply.
        driver.SetUnattended(unattended, options.allowEmptySource);
        const TaskPtr entry = NewQueueEntry(ctx);
        entry->Otkuda = source;
        entry->Kuda = destination;
        entry->ExtraExclusions = options.exclude;
        driver.StartRun(true, false, pair);
        driver.WaitForWorkers();
    }
    ui.ProcessPendingEvents();
    ui.FinishProgress();

    if (interrupts.Interrupted() || state->SyncInterrupted) return kExitInterrupted;
    return ExitStatusOf(state->HistoryList);
}

}  // namespace twinfold::cli

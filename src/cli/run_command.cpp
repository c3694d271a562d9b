/*
 * Runs the data file's tasks from the command line, either once (`run`) or on the scheduler's
 * timers (`daemon`). Both commands follow the same sequence: parse the options, load the data file
 * into a ProgramState watched by an InterruptWatcher, and bundle state, file system, clock and a
 * ReportingUserInterface into one EngineContext. `run` then either approves held deletions task by
 * task, or queues tasks on a RunDriver and maps the run history to an exit status. `daemon` wires
 * a Scheduler to a DaemonDataFile and ticks about once a second until a signal comes or the
 * scheduler's close timer is due.
 */
#include "cli/run_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "cli/command_language.h"
#include "cli/command_line.h"
#include "cli/command_rows.h"
#include "cli/data_file_session.h"
#include "cli/display_text.h"
#include "cli/exit_status.h"
#include "cli/interrupt_watcher.h"
#include "cli/reporting_ui.h"
#include "cli/sync_command.h"
#include "cli/sync_options.h"
#include "engine/file_ops.h"
#include "engine/held_deletion_approval.h"
#include "engine/run_commands.h"
#include "engine/run_driver.h"
#include "engine/run_queue.h"
#include "engine/run_texts.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/state_files.h"
#include "store/data_file.h"
#include "store/held_deletions.h"
#include "tasks/scheduler.h"

namespace twinfold::cli {

namespace {

// Queues the tasks and runs them by hand: the driver's question, with the plan, is the only one.
bool RunTasksByNumber(const EngineContext& ctx, RunDriver& driver,
                      const std::vector<TaskPtr>& tasks) {
    // Cleared before queuing, so that an abort request left over from earlier does not stop this
    // run.
    ctx.state.AbortRequested = false;
    for (const TaskPtr& task : tasks) QueueScheduledTask(ctx, task, false);
    // If nothing was queued, the caller gets false, and a run by number then exits with
    // kExitInterrupted as a declined run.
    if (ctx.state.RunQueue.empty()) return false;
    driver.StartRun(true, false, "");
    return true;
}

// Carries out the deletions runs of the tasks held back; the user asked for it by name.
int ApproveDeletions(const EngineContext& ctx, const std::vector<TaskPtr>& tasks) {
    const HeldDeletionStore store(platform::StateDir());
    // Refused overwrites any status, but Incomplete only replaces Done. For example, tasks giving
    // Done-with-failures then Refused end at 1, and Refused then Done-with-failures also end at 1.
    int status = kExitDone;
    for (const TaskPtr& task : tasks) {
        const std::string pair = PairText(task->Otkuda, task->Kuda, true);
        const HeldDeletionApproval approval =
            ApproveHeldDeletions(ctx, store, task->Otkuda, task->Kuda);
        // Events raised by the approval are handled before this task's line is printed, so its
        // messages come first.
        ctx.ui.ProcessPendingEvents();
        using Result = HeldDeletionApproval::Result;
        switch (approval.result) {
            // Having nothing held back is not a failure: the line goes to standard output and the
            // status is left as it is.
            case Result::NoneHeld:
                std::printf("%s  -  %s\n", EscapeForDisplay(pair).c_str(),
                            EscapeForDisplay(ctx.Text(kNoHeldDeletionsRow)).c_str());
                break;
            case Result::Refused:
            case Result::NotKept:
                std::fprintf(stderr, "%s  -  %s\n", EscapeForDisplay(pair).c_str(),
                             EscapeForDisplay(approval.message).c_str());
                status = kExitRefused;
                break;
            case Result::Done: {
                // Only the deletion count and bytes are filled in, so CountsText reports just what
                // the approval deleted.
                RunCounts done;
                done.kud = approval.deleted;
                done.kudRzm = approval.deletedBytes;
                std::printf(
                    "%s  -  %s  -  %s\n", EscapeForDisplay(pair).c_str(),
                    EscapeForDisplay(ctx.Text(kHeldDeletionsDoneRow)).c_str(),
                    EscapeForDisplay(CountsText(ctx.state.Language, done, ctx.state.Formats))
                        .c_str());
                if (!approval.message.empty())
                    std::fprintf(stderr, "%s\n", EscapeForDisplay(approval.message).c_str());
                if (!approval.failures.empty() && status == kExitDone) status = kExitIncomplete;
                break;
            }
        }
    }
    // Standard output is buffered, so its lines are flushed before the status is returned.
    std::fflush(stdout);
    return status;
}

}  // namespace

int RunCommand(const std::vector<std::string>& arguments) {
    CommandLine line("run");
    CLI::App& app = line.app();
    std::string path;
    line.AddDataFileOption(path);
    bool all = false, yes = false, allowEmptySource = false, noOwner = false;
    std::vector<std::string> given;
    app.add_flag("--all", all);
    app.add_flag("-y,--yes", yes);
    app.add_flag("--allow-empty-source", allowEmptySource);
    app.add_flag("--no-owner", noOwner);
    bool verify = false;
    app.add_flag("--verify", verify);
    bool keepVersions = false;
    app.add_flag("--versions", keepVersions);
    std::vector<std::string> maxDelete;
    bool forceDelete = false, approveDeletions = false;
    // Each --max-delete takes exactly one value; giving the option twice passes both values, a
    // count and a share.
    app.add_option("--max-delete", maxDelete)->allow_extra_args(false);
    app.add_flag("--force-delete", forceDelete);
    app.add_flag("--approve-deletions", approveDeletions);
    app.add_option("numbers", given);
    if (!line.Parse(arguments)) return kExitUsage;
    DeletionLimits limits;
    // The values are checked here, before the data file is loaded, so a bad value costs nothing
    // but a usage error.
    if (!ApplyMaxDelete(maxDelete, limits)) return line.UsageError(kDeletionOptionsRow, 0);
    limits.forced = forceDelete;
    std::vector<size_t> numbers;
    for (const std::string& arg : given) {
        char* end = nullptr;
        // A number is accepted only if it fills the whole argument and is at least 1. For example,
        // "3x" stops at 'x' and "0" is zero, so both are usage errors.
        const unsigned long number = std::strtoul(arg.c_str(), &end, 10);
        if (arg.empty() || arg[0] == '-' || *end != '\0' || number == 0)
            return line.UsageError(kTaskNumbersRow, 4, {EscapeForDisplay(arg)});
        numbers.push_back(number);
    }
    // Exactly one of --all and task numbers must be given. Both given (true == true) or neither
    // (false == false) is a usage error.
    if (all == !numbers.empty()) return line.UsageError(kTaskNumbersRow, 2);
    // Approving deletions needs explicit task numbers; it never covers every task.
    if (approveDeletions && all) return line.UsageError(kTaskNumbersRow, 3);
    ProgramState state;
    InterruptWatcher interrupts(state);
    ReportingOptions reporting;
    reporting.answerYes = yes;
    // The progress display appears only when standard error is a terminal.
    reporting.showProgress = isatty(STDERR_FILENO) != 0;
    reporting.allowEmptySourceHint = 0;
    ReportingUserInterface ui(state, reporting);
    if (!LoadForCommand(state, ui, path)) return kExitRefused;
    // These overrides change the loaded settings in memory only, for this run.
    if (noOwner) state.settings.KeepOwners = false;
    // For this run only: each copy is read back and compared with its source.
    if (verify) state.settings.VerifyCopies = true;
    // For this run only: what it deletes or replaces goes to the previous versions.
    if (keepVersions) state.settings.Versions.enabled = true;
    std::vector<TaskPtr> selected;
    for (size_t number : numbers) {
        // Numbers are 1-based and can only be checked once the file is loaded. For example, 5 with
        // 3 tasks prints the bounds and exits 2.
        if (number > state.TaskList.size()) {
            std::fprintf(stderr, "twinfold: %s\n",
                         Said(state, kNoTaskNumberRow,
                              {std::to_string(number), std::to_string(state.TaskList.size())})
                             .c_str());
            return kExitUsage;
        }
        selected.push_back(state.TaskList[number - 1]);
    }
    // The limits are copied field by field into the state the engine reads.
    state.deletionLimits.sharePercent = limits.sharePercent;
    state.deletionLimits.count = limits.count;
    state.deletionLimits.forced = limits.forced;
    EngineContext ctx{state, platform::RealFileSystem(), platform::SystemClock(), ui};
    // Approval neither builds a driver nor starts a run; it only carries out the deletions held
    // back earlier.
    if (approveDeletions) return ApproveDeletions(ctx, selected);
    RunDriver driver(ctx);
    driver.KeepStateIn(platform::StateDir(), "command line");
    // Nobody confirms on a terminal: the guards of scheduled runs apply.
    driver.SetUnattended(yes || isatty(STDIN_FILENO) == 0, allowEmptySource);
    const bool started = all ? RunAllTasks(ctx, driver) : RunTasksByNumber(ctx, driver, selected);
    // Workers are waited for before the last events are processed and progress is closed, so every
    // report from the run is printed.
    driver.WaitForWorkers();
    ui.ProcessPendingEvents();
    ui.FinishProgress();
    // An interrupt takes precedence over every other outcome, even one where the run had started.
    if (interrupts.Interrupted() || state.SyncInterrupted) return kExitInterrupted;
    if (!started) {
        // With --all, an empty queue that came from no refused question means there was nothing to
        // run, which counts as done.
        if (all && !ui.QuestionRefused()) {
            std::printf("twinfold: %s\n", state.Language.LangText(kNoTaskToRunRow).c_str());
            return kExitDone;
        }
        return kExitInterrupted;  // declined
    }
    return ExitStatusOf(state.HistoryList);
}

int DaemonCommand(const std::vector<std::string>& arguments) {
    CommandLine line("daemon");
    std::string path;
    line.AddDataFileOption(path);
    if (!line.Parse(arguments)) return kExitUsage;
    ProgramState state;
    InterruptWatcher interrupts(state);
    ReportingOptions reporting;
    // The daemon answers every question itself; nobody is there to confirm.
    reporting.answerYes = true;
    reporting.allowEmptySourceHint = 1;
    ReportingUserInterface ui(state, reporting);
    if (!LoadForCommand(state, ui, path)) return kExitRefused;
    DaemonDataFile dataFile(state, ui, path);
    platform::Clock& clock = platform::SystemClock();
    EngineContext ctx{state, platform::RealFileSystem(), clock, ui};
    RunDriver driver(ctx);
    driver.KeepStateIn(platform::StateDir(), "daemon");
    // Tasks the scheduler removes are passed to the data file object, which writes the removal
    // out.
    Scheduler scheduler(ctx, driver, [&](const std::vector<TaskPtr>& removed) {
        return dataFile.RemoveTasks(removed);
    });
    // Whether a start-up run of all tasks is pending comes from the settings, before the first
    // tick.
    state.StartupRunPending = state.settings.RunAllAtStart;
    // Remaining times are computed from the current clock, so that the first tick sees correct
    // countdowns.
    RecalcAllRemaining(state, clock.Now());
    std::printf("twinfold: %s\n",
                Said(state, kDaemonStartRow,
                     {EscapeForDisplay(path), std::to_string(state.TaskList.size())})
                    .c_str());
    std::fflush(stdout);

    while (!interrupts.Interrupted()) {
        const auto tickStart = std::chrono::steady_clock::now();
        // While a window has the file, it is the scheduler.
        if (dataFile.TakeTurn()) scheduler.Timer_StatusTimer();
        ui.ProcessPendingEvents();
        // When the close timer is due, its handler runs once and the loop ends instead of
        // sleeping.
        if (scheduler.CloseTimerDue()) {
            scheduler.Timer_CloseProgTimer();
            break;
        }
        // Sleep to the next second in small steps, so a signal ends the wait at once.
        while (!interrupts.Interrupted() &&
               std::chrono::steady_clock::now() - tickStart < std::chrono::seconds(1)) {
            // 50 ms steps bound the delay between a signal and the end of the wait to about that
            // long.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ui.ProcessPendingEvents();
        }
    }
    // Runs still in flight finish before the daemon returns.
    driver.WaitForWorkers();
    ui.ProcessPendingEvents();
    // Nothing is saved whole at the end: the file may hold others' changes by now, and the
    // daemon's own changes went out as they were made.
    return kExitDone;
}

}  // namespace twinfold::cli

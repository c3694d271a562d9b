#pragma once
// The synchronisation driver: every run, whatever starts it, goes through here. It analyses the
// queued entries, settles those with nothing to do, asks for confirmation when the run was
// started by hand, and hands the rest to their runs one after another (or to task workers).

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/run_outcome.h"
#include "engine/analysis.h"
#include "engine/engine_context.h"
#include "engine/run_report.h"
#include "engine/task_dispatch.h"

namespace twinfold {

class RunDriver {
  public:
    explicit RunDriver(const EngineContext& ctx);
    // Waits for the task workers still running.
    ~RunDriver();
    RunDriver(const RunDriver&) = delete;
    RunDriver& operator=(const RunDriver&) = delete;

    // A run nobody watches (confirmed in advance, or started without a terminal) gets the
    // guards of scheduled runs even when started by hand: a missing destination is never
    // created and an empty source never empties its mirror, unless `allowEmptySource`.
    void SetUnattended(bool unattended, bool allowEmptySource = false) {
        unattended_ = unattended;
        allowEmptySource_ = allowEmptySource;
    }

    // Runs what RunQueue holds, with the run commands disabled meanwhile.
    void StartRun(bool byHand, bool fromHistory, const std::string& pairText);
    // True while a run is being analysed or dispatched. A run keeps the window alive, so a
    // command or a tick can come in meanwhile; they must not start a second run then.
    bool Busy() const { return busy_ > 0; }
    void RunQueuedTasks(bool byHand, bool fromHistory, const std::string& pairText);

    // Executes one entry taken off the queue and records it. On a worker, `ctx` is the worker's.
    void RunTask(const EngineContext& ctx, const TaskPtr& entry, bool byHand, bool fromHistory);

    // Task workers still running.
    size_t RunningWorkers() { return dispatcher_.Running(); }
    // Lets every task worker finish, processing main-thread calls meanwhile.
    void WaitForWorkers() { dispatcher_.WaitAll(); }

  private:
    void SettleEntryWithNothingToDo(const TaskPtr& entry, const std::string& pairText,
                                    const AnalysisVerdict& verdict,
                                    const std::string& analysisMessage, FailureLog& failures,
                                    bool byHand, bool fromHistory, size_t queuedAtStart,
                                    TDateTime start);
    // Folders an entry's analysis could not read, kept for its run (which may be on a worker).
    void KeepAnalysisFailures(const AListZadan& entry, FailureLog& failures);
    // Into the outcome of the entry's run.
    void TakeAnalysisFailures(const AListZadan& entry, RunOutcome& outcome);

    EngineContext ctx_;
    TaskDispatcher dispatcher_;
    int busy_ = 0;
    bool unattended_ = false;
    bool allowEmptySource_ = false;
    std::mutex analysisFailuresMutex_;
    std::unordered_map<const AListZadan*, RunOutcome> analysisFailures_;
};

// The outcome of an entry the analysis settled (refused, or nothing to do). Folders that could
// not be read keep it from being "identical".
RunOutcome SettledOutcome(const AnalysisVerdict& verdict, const std::string& message,
                          std::vector<FailedEntry> failures, int64_t notKept = 0);

}  // namespace twinfold

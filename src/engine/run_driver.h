#pragma once
// The synchronisation driver: every run, whatever starts it, goes through here. It analyses the
// queued entries, settles those with nothing to do, asks for confirmation when the run was
// started by hand, and hands the rest to their runs one after another (or to task workers).

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/run_outcome.h"
#include "engine/analysis.h"
#include "engine/engine_context.h"
#include "engine/run_logging.h"
#include "engine/run_report.h"
#include "engine/task_dispatch.h"
#include "store/held_deletions.h"
#include "store/mirror_identities.h"

namespace twinfold {

// Whether an analysed entry's source looks like an unplugged drive: empty, while its mirror
// holds entries the run would delete.
bool LooksLikeMissingSource(const EngineContext& ctx, const AListZadan& entry);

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

    // Remembers which file system each mirror is made on, and guards against a destination
    // that has moved to another one (an unplugged drive's empty mount folder).
    void UseMirrorIdentities(const MirrorIdentities* identities) { identities_ = identities; }

    // Every run settled or finished from now on leaves its record in the log.
    void UseRunLog(RunLogTarget target) { runLog_ = std::move(target); }
    // Deletions an unattended run holds back are kept here for the user to approve.
    void UseHeldDeletions(const HeldDeletionStore* store) { heldDeletions_ = store; }
    // All of the above, kept in the program's state folder; `startedBy` names the program.
    void KeepStateIn(const std::string& folder, const std::string& startedBy) {
        ownLog_ = std::make_unique<RunLog>(folder);
        ownIdentities_ = std::make_unique<MirrorIdentities>(folder);
        ownHeld_ = std::make_unique<HeldDeletionStore>(folder);
        UseRunLog({ownLog_.get(), startedBy});
        UseMirrorIdentities(ownIdentities_.get());
        UseHeldDeletions(ownHeld_.get());
    }
    const HeldDeletionStore* HeldDeletionsKept() const { return heldDeletions_; }

    // Runs what RunQueue holds, with the run commands disabled meanwhile.
    void StartRun(bool byHand, bool fromHistory, const std::string& pairText);
    // True while a run is being analysed or dispatched. A run keeps the window alive, so a
    // command or a tick can come in meanwhile; they must not start a second run then.
    bool Busy() const { return busy_ > 0; }
    void RunQueuedTasks(bool byHand, bool fromHistory, const std::string& pairText);

    // Executes one entry taken off the queue and records it. On a worker, `ctx` is the worker's.
    void RunTask(const EngineContext& ctx, const TaskPtr& entry, bool byHand, bool fromHistory);

    // What would stop a run of the entry before its analysis had nobody confirmed it (a run by
    // hand asks instead): the row of the reason and the reason as told, or row 0. A dry run
    // reports the guards of the run it stands for.
    struct Guard {
        int row = 0;
        std::string text;
    };
    Guard GuardBeforeAnalysis(const AListZadan& entry);

    // Carries out the deletions a run of the pair held back, with the run commands disabled
    // as during a run, and tells in a box how it went. Nothing while a run is going on.
    void ApproveHeldDeletions(const std::string& Otkuda, const std::string& Kuda);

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

    void LogRun(const EngineContext& ctx, const AListZadan& entry, bool byHand, TDateTime start,
                TDateTime duration, const RunOutcome& outcome);

    // The row of the reason an entry's destination looks like a drive that is not there now,
    // or 0. When the remembered drives cannot be used, `problem` tells why (the row, the path
    // and the system's reason) and nothing else is looked at.
    int DriveLooksMissing(const AListZadan& entry, std::string& problem);
    void RememberMirrorDrive(const EngineContext& ctx, const AListZadan& entry);
    // The source an existing mirror folder of the entry was made from when it is another than
    // the entry's (a second task into the same mirror would delete the first one's files), or
    // empty.
    std::string OtherSourceOfMirror(const AListZadan& entry);
    // Tells the user, once for each text, of a state file that could not be written.
    void TellStateProblem(const EngineContext& ctx, const std::string& text);

    EngineContext ctx_;
    RunLogTarget runLog_;
    const MirrorIdentities* identities_ = nullptr;
    std::unique_ptr<RunLog> ownLog_;
    std::unique_ptr<MirrorIdentities> ownIdentities_;
    const HeldDeletionStore* heldDeletions_ = nullptr;
    std::unique_ptr<HeldDeletionStore> ownHeld_;
    // Keeps what the entry's run held back (`held` deletions), or, with none, forgets what an
    // earlier run held: the source is back to normal.
    void KeepOrForgetHeld(const EngineContext& ctx, const AListZadan& entry, int64_t held);
    TaskDispatcher dispatcher_;
    int busy_ = 0;
    bool unattended_ = false;
    bool allowEmptySource_ = false;
    // The failures of the run going on, for its closing box (entries may run on workers).
    void NoteRunFailures(const std::vector<FailedEntry>& failures);
    std::vector<FailedEntry> TakeRunFailures();
    // What the mirrors' drives cannot keep, for the closing box: each said once.
    void NoteRunNotices(const std::vector<std::string>& notices);
    std::string TakeRunNoticeLines();
    std::vector<std::string> runNotices_;
    std::mutex runFailuresMutex_;
    std::vector<FailedEntry> runFailures_;

    std::mutex stateProblemsMutex_;
    std::set<std::string> toldStateProblems_;

    std::mutex analysisFailuresMutex_;
    std::unordered_map<const AListZadan*, RunOutcome> analysisFailures_;
};

// The outcome of an entry the analysis settled (refused, or nothing to do). Folders that could
// not be read keep it from being "identical".
RunOutcome SettledOutcome(const AnalysisVerdict& verdict, const std::string& message,
                          std::vector<FailedEntry> failures, int64_t notKept = 0);

}  // namespace twinfold

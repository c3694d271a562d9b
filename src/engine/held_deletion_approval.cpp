/*
 * Reads the deletions an unattended run held back for a pair, compares the pair afresh through the
 * analysis, then lets the run's delete step act only on the held paths, on a worker while the
 * window keeps responding. ApproveHeldDeletions returns a result with counts and failures;
 * ApproveHeldDeletionsAndTell turns that result into a box for the user. The held list is
 * forgotten only after a pass that got as far as deleting, so a refused pair or an unreadable list
 * keeps it for later.
 */
#include "engine/held_deletion_approval.h"

#include <unordered_set>

#include "common/language_table.h"
#include "common/paths.h"
#include "engine/analysis.h"
#include "engine/attribute_fixes.h"
#include "engine/execution.h"
#include "engine/file_ops.h"
#include "engine/run_report.h"
#include "engine/run_texts.h"
#include "engine/validation.h"
#include "engine/window_relief.h"

namespace twinfold {

HeldDeletionApproval ApproveHeldDeletions(const EngineContext& ctx, const HeldDeletionStore& store,
                                          const std::string& Otkuda, const std::string& Kuda) {
    HeldDeletionApproval approval;
    std::optional<HeldDeletions> held;
    std::string where;
    // A failed read gives NotKept, with `where` and the read's reason in the message; nothing is
    // analysed.
    if (platform::Status read = store.Find(Otkuda, Kuda, held, where); !read) {
        approval.result = HeldDeletionApproval::Result::NotKept;
        approval.message =
            ctx.Text(kHeldDeletionsNotKeptRow) + ": " + where + ": " + read.Message();
        return approval;
    }
    // An absent or empty list leaves the default result, NoneHeld.
    if (!held || held->paths.empty()) return approval;

    ProgramState& state = ctx.state;
    // The files-only mode writes into the user's own folder and never deletes there.
    if (state.settings.CopyOnlyFiles) return approval;
    AListZadan task;
    InitTask(task, false);
    task.Otkuda = Otkuda;
    task.Kuda = Kuda;
    FailureLog failures;
    // A copy of the context with its own failure log, so the failures of this pass are collected
    // apart and handed back in the approval.
    EngineContext here = ctx;
    here.failures = &failures;
    std::string message;
    state.progress.Reset(0);
    const AnalysisVerdict verdict = AnalyseTask(here, task, PairText(Otkuda, Kuda, true), message);
    // A refused pair deletes nothing and keeps its held list; the lists the analysis built are
    // freed first.
    if (verdict.refused) {
        approval.result = HeldDeletionApproval::Result::Refused;
        approval.message = message;
        FreeTaskLists(task);
        return approval;
    }
    WalkPlaces places = PlacesOf(task, false);
    std::unordered_set<std::string> only;
    // Held paths are stored relative to the destination folder; joined to it, they form the only
    // paths DeleteExtras may touch. For example, held "a/b.txt" with destination "/m/" allows only
    // "/m/a/b.txt".
    for (const std::string& path : held->paths) only.insert(places.destinationFolder + path);
    places.onlyThese = &only;
    // SyncRunning is set for the pass and then restored to its earlier value, so a run already in
    // progress keeps its flag.
    const bool wasRunning = state.SyncRunning;
    state.SyncRunning = true;
    // kud and kudRzm collect the count and bytes that DeleteExtras deletes; they are zeroed so the
    // approval reports this pass alone.
    task.kud = 0;
    task.kudRzm = 0;
    // The mirror folders are opened before DeleteExtras and closed after it, all within the
    // worker's context.
    WorkKeepingWindowAlive(here, [&](const EngineContext& worker) {
        std::vector<OpenedFolder> opened;
        OpenMirrorFolders(worker, task, opened);
        DeleteExtras(worker, task, places, task.LisO.get(), task.LisK.get(), WalkMode::Execute);
        // The folders opened get their bits back, and those written in their times.
        CloseMirrorFolders(worker, task, opened);
    });
    state.SyncRunning = wasRunning;
    approval.result = HeldDeletionApproval::Result::Done;
    approval.deleted = task.kud;
    approval.deletedBytes = task.kudRzm;
    approval.failures = failures.Take();
    FreeTaskLists(task);
    // Done with: what failed was told, and a later run deletes it as usual.
    if (platform::Status forgot = store.Forget(Otkuda, Kuda, where); !forgot) {
        approval.message =
            ctx.Text(kHeldDeletionsNotKeptRow) + ": " + where + ": " + forgot.Message();
    }
    return approval;
}

void ApproveHeldDeletionsAndTell(const EngineContext& ctx, const HeldDeletionStore* store,
                                 const std::string& Otkuda, const std::string& Kuda) {
    // Every box shown here starts with the pair's text, two "\r" breaks and 15 spaces.
    const std::string pair = MirrorPairText(Otkuda, Kuda, false) + "\r\r" + std::string(15, ' ');
    // Without a store nothing can be held, so the user is told what NoneHeld tells.
    if (store == nullptr) {
        ctx.ui.WarningBox(pair + ctx.Text(kNoHeldDeletionsRow), false, BoxPicture::Neutral);
        return;
    }
    const HeldDeletionApproval approval = ApproveHeldDeletions(ctx, *store, Otkuda, Kuda);
    using Result = HeldDeletionApproval::Result;
    switch (approval.result) {
        case Result::NoneHeld:
            ctx.ui.WarningBox(pair + ctx.Text(kNoHeldDeletionsRow), false, BoxPicture::Neutral);
            return;
        case Result::Refused:
        case Result::NotKept:
            ctx.ui.WarningBox(pair + approval.message, false, BoxPicture::Alarmed);
            return;
        case Result::Done:
            break;
    }
    // The counts go into a RunCounts so that CountsText words them as a run's deletions.
    RunCounts done;
    done.kud = approval.deleted;
    done.kudRzm = approval.deletedBytes;
    std::string text = pair + ctx.Text(kHeldDeletionsDoneRow) + ": " +
                       CountsText(ctx.state.Language, done, ctx.state.Formats);
    // On Done, a message can only come from a failed Forget; it follows the counts.
    if (!approval.message.empty()) text += "\r\r" + approval.message;
    // Any failure opens the failures box with the list of failed entries; otherwise a plain box
    // with the laughing picture is shown.
    if (!approval.failures.empty()) {
        ctx.ui.FailuresBox(text + "\r" + FinishedWithFailuresText(ctx, approval.failures.size()),
                           approval.failures);
    } else {
        ctx.ui.WarningBox(text, false, BoxPicture::Laughing);
    }
}

}  // namespace twinfold

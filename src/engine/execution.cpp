#include "engine/execution.h"

#include <cerrno>
#include <ctime>
#include <memory>
#include <vector>

#include "common/paths.h"
#include "engine/attribute_fixes.h"
#include "engine/file_ops.h"
#include "engine/validation.h"
#include "platform/clock.h"
#include "versions/retention.h"
#include "versions/version_keeper.h"

namespace twinfold {

WalkPlaces PlacesOf(const AListZadan& task, bool filesOnly) {
    WalkPlaces places;
    places.sourceFolder = AddBackslash(RemoveTrailingSlash(task.Otkuda));
    places.within = WriteFolder(task, filesOnly);
    places.destinationFolder = AddBackslash(places.within);
    places.rules = DestinationRules(task.Destination);
    places.holdDeletions = task.HoldDeletions;
    places.exclusions = task.Exclusions.get();
    return places;
}

void ExecuteTask(const EngineContext& ctx, AListZadan& task) {
    const int32_t toDelete = task.kud;
    const int32_t toCopy = task.kei;
    const int32_t toReplace = task.kzm;
    task.kud = task.kei = task.kzm = task.keiFolders = 0;
    task.kudRzm = task.keiRzm = task.kzmRzm = 0;
    task.versionsKept = task.versionBytesPruned = 0;
    task.versionRunsPruned = 0;
    ProgramState& state = ctx.state;
    const Settings& settings = state.settings;
    const bool filesOnly = settings.CopyOnlyFiles;
    WalkPlaces places = PlacesOf(task, filesOnly);
    HardLinkGroups links;
    places.links = &links;
    // The files-only mode deletes and replaces nothing, so it keeps no versions either.
    std::unique_ptr<versions::VersionKeeper> keeper;
    if (settings.Versions.enabled && !filesOnly) {
        const auto stamp =
            static_cast<std::time_t>(platform::UnixTimeOfLocal(DecodeDateTime(ctx.clock.Now())));
        keeper = std::make_unique<versions::VersionKeeper>(ctx.fs, task.Kuda, places.within, stamp);
        places.versions = keeper.get();
    }
    if (toDelete + toCopy + toReplace == 0) {
        FixAttributes(ctx, task, false);
        if (keeper && !state.AbortRequested) PruneVersions(ctx, task, *keeper);
        return;
    }
    state.SyncRunning = true;

    // The top folder is the one place named by the user rather than found in the mirror; when
    // it cannot be made a folder, no step runs (nothing could be written inside it anyway).
    if (!EnsureFolder(ctx, places.destinationFolder, true,
                      filesOnly ? std::string() : places.sourceFolder, std::string())) {
        return;
    }
    std::vector<OpenedFolder> opened;
    if (!filesOnly) OpenMirrorFolders(ctx, task, opened);
    FileList* sourceList = filesOnly ? task.LisOnlyF.get() : task.LisO.get();
    FileList* destinationList = task.LisK.get();

    // The files-only mode writes into the user's own folder, never a mirror: it deletes nothing.
    // Mirror folders the analysis could not read are compared only now that they are open.
    const bool unread = task.MirrorUnread && !filesOnly;
    // Under "do not delete" the walk removes only the program's own leftovers.
    if (!filesOnly && (toDelete > 0 || (unread && !settings.NoDelete)) && !state.AbortRequested) {
        DeleteExtras(ctx, task, places, sourceList, destinationList, WalkMode::Execute);
    }
    if (state.SyncRunning && toCopy > 0 && !state.AbortRequested) {
        CopyNew(ctx, task, places, destinationList, sourceList, WalkMode::Execute);
    }
    if (state.SyncRunning && (toReplace > 0 || unread) && !state.AbortRequested) {
        ReplaceChanged(ctx, task, places, destinationList, sourceList, WalkMode::Execute);
    }
    // Folders opened for the steps get their bits back, and every folder its time; after an
    // interrupt, which stops the fixes, the opened folders at least get back what they had.
    if (!filesOnly) FixAttributes(ctx, task, true);
    if (state.AbortRequested) CloseMirrorFolders(ctx, task, opened);
    if (keeper) {
        task.versionsKept = keeper->Kept();
        if (!state.AbortRequested) PruneVersions(ctx, task, *keeper);
    }
}

void PruneVersionsOfUnchangedMirror(const EngineContext& ctx, AListZadan& task) {
    task.versionRunsPruned = 0;
    task.versionBytesPruned = 0;
    const Settings& settings = ctx.state.settings;
    if (!settings.Versions.enabled || settings.CopyOnlyFiles || ctx.state.AbortRequested) return;
    const auto stamp =
        static_cast<std::time_t>(platform::UnixTimeOfLocal(DecodeDateTime(ctx.clock.Now())));
    const versions::VersionKeeper keeper(ctx.fs, task.Kuda, WriteFolder(task, false), stamp);
    PruneVersions(ctx, task, keeper);
}

void PruneVersions(const EngineContext& ctx, AListZadan& task,
                   const versions::VersionKeeper& keeper) {
    const auto now =
        static_cast<std::time_t>(platform::UnixTimeOfLocal(DecodeDateTime(ctx.clock.Now())));
    const versions::PruneResult pruned =
        versions::Prune(ctx.fs, keeper.VersionsFolderPath(), keeper.Destination(),
                        ctx.state.settings.Versions, now, false, keeper.HoldsLock());
    task.versionRunsPruned = static_cast<int32_t>(pruned.removed.size());
    task.versionBytesPruned = pruned.bytes;
    // Another program pruning this pair just now is no failure of the run.
    if (!pruned.failure.ok() && pruned.failure.error != EWOULDBLOCK) {
        ReportFailure(ctx, FailedAction::Delete, pruned.failedPath, pruned.failure);
    }
}

}  // namespace twinfold

#include "engine/execution.h"

#include <vector>

#include "common/paths.h"
#include "engine/attribute_fixes.h"
#include "engine/file_ops.h"
#include "engine/validation.h"

namespace twinfold {

WalkPlaces PlacesOf(const AListZadan& task, bool filesOnly) {
    WalkPlaces places;
    places.sourceFolder = AddBackslash(RemoveTrailingSlash(task.Otkuda));
    places.within = WriteFolder(task, filesOnly);
    places.destinationFolder = AddBackslash(places.within);
    places.rules = DestinationRules(task.Destination);
    places.holdDeletions = task.HoldDeletions;
    return places;
}

void ExecuteTask(const EngineContext& ctx, AListZadan& task) {
    const int32_t toDelete = task.kud;
    const int32_t toCopy = task.kei;
    const int32_t toReplace = task.kzm;
    task.kud = task.kei = task.kzm = task.keiFolders = 0;
    task.kudRzm = task.keiRzm = task.kzmRzm = 0;
    if (toDelete + toCopy + toReplace == 0) {
        FixAttributes(ctx, task, false);
        return;
    }

    ProgramState& state = ctx.state;
    const Settings& settings = state.settings;
    state.SyncRunning = true;
    const bool filesOnly = settings.CopyOnlyFiles;
    const WalkPlaces places = PlacesOf(task, filesOnly);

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
}

}  // namespace twinfold

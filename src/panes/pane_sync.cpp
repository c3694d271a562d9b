/*
 * Connects the panes to the run driver and turns a pane's button or a drop of folders into queued
 * synchronisations. EnginePaneRuns forwards each PaneRuns call to the engine context and the
 * driver. SyncPaneFolders and DropFolders both check CanQueue first, then confirm or queue, and
 * start one run. After a run, DropFolders may show the new mirror folder under the drop target, so
 * the target node has to survive the events the run lets through.
 */
#include "panes/pane_sync.h"

#include "common/paths.h"
#include "engine/file_ops.h"
#include "engine/run_commands.h"
#include "engine/run_queue.h"

namespace twinfold::panes {

bool EnginePaneRuns::CanQueue() {
    return ctx_.state.RunCommandsEnabled && !driver_.Busy();
}

bool EnginePaneRuns::ConfirmAndQueue(const std::string& source, const std::string& target,
                                     const std::string& pairText) {
    return twinfold::ConfirmAndQueue(ctx_, source, target, pairText);
}

void EnginePaneRuns::Queue(const std::string& source, const std::string& target) {
    // The entry's Otkuda and Kuda take the source and target paths as given; no question is asked
    // and no folder is checked here.
    const TaskPtr entry = NewQueueEntry(ctx_);
    entry->Otkuda = source;
    entry->Kuda = target;
}

void EnginePaneRuns::Remember(const std::string& source, const std::string& target) {
    RememberSync(ctx_, source, target);
}

void EnginePaneRuns::StartRun(const std::string& pairText) {
    driver_.StartRun(true, false, pairText);
}

std::string TrimField(const std::string& text) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    size_t first = 0;
    size_t last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    // Any byte up to the space counts as blank, so the bytes of multi-byte UTF-8 characters stay:
    // " \t/a b\n" gives "/a b", and a field of blanks only gives the empty string.
    return text.substr(first, last - first);
}

namespace {

bool IsFolder(platform::FileSystem& fs, const std::string& path) {
    platform::EntryInfo info;
    // The empty path is refused before the file system is asked; the kind comes from Lstat.
    return !path.empty() && fs.Lstat(path, info).ok() && info.kind == platform::EntryKind::Folder;
}

}  // namespace

void SyncPaneFolders(PaneRuns& runs, platform::FileSystem& fs, const std::string& sourceField,
                     const std::string& targetField, bool sourceIsLeft) {
    const std::string source = TrimField(sourceField);
    const std::string target = TrimField(targetField);
    // A trimmed field that is empty or not a folder ends the call with no message and no question.
    if (!runs.CanQueue() || !IsFolder(fs, source) || !IsFolder(fs, target)) return;
    const std::string pairText = PairText(source, target, sourceIsLeft);
    if (runs.ConfirmAndQueue(source, target, pairText)) runs.StartRun(pairText);
}

DropResult DropFolders(PaneRuns& runs, FolderTree& targetTree, const PaneContext& pc,
                       const std::vector<FolderNode*>& selectedSources, FolderNode* target,
                       bool targetIsRight, bool copyOnlyFiles) {
    DropResult result;
    // Nothing to do: handled stays false and both fields stay empty.
    if (!runs.CanQueue() || !target || selectedSources.empty()) return result;
    result.handled = true;
    const std::string targetPath = NodePath(*target);
    result.targetField = targetPath;
    std::string pairText;
    bool queued = false;
    if (selectedSources.size() == 1) {
        const std::string source = NodePath(*selectedSources.front());
        result.sourceField = source;
        pairText = PairText(source, targetPath, targetIsRight);
        if (runs.ConfirmAndQueue(source, targetPath, pairText)) {
            runs.Remember(source, targetPath);
            queued = true;
        }
    } else {
        for (FolderNode* node : selectedSources) {
            const std::string source = NodePath(*node);
            // Set before the folder checks, so the source field ends with the last selected path
            // even when that pair was passed over.
            result.sourceField = source;
            if (!IsFolder(pc.fs, source) || !IsFolder(pc.fs, targetPath)) continue;
            runs.Queue(source, targetPath);
            runs.Remember(source, targetPath);
            queued = true;
        }
        // pairText stays empty on this branch, so StartRun gets an empty title.
        runs.AckBeep();
    }
    // The run may have let events change the trees: the target is looked up again.
    const std::shared_ptr<FolderNode> keep = SharedNode(targetTree, *target);
    if (queued) runs.StartRun(pairText);
    if (target->detached || copyOnlyFiles || target->expanded || selectedSources.size() != 1)
        return result;
    const std::string name = selectedSources.front()->name;
    const std::string mirror = AddBackslash(targetPath) + name;
    if (!IsFolder(pc.fs, mirror)) return result;
    for (const auto& child : target->children)
        if (child->name == name) return result;  // shown already, from an earlier opening
    // Appended with a subfolder check for its expand button, and without opening the target, which
    // stays closed.
    AddFolderNode(targetTree, pc, target, targetPath, name, true, false);
    return result;
}

}  // namespace twinfold::panes

#include "panes/tree_changes.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "common/paths.h"
#include "platform/path_walk.h"

namespace twinfold::panes {

namespace {

// Shows a folder that appeared, by the rules a fill lists folders with.
void ShowAddedFolder(FolderTree& tree, const PaneContext& pc, const std::string& path) {
    platform::EntryInfo info;
    if (!pc.fs.Lstat(path, info).ok() || info.kind != platform::EntryKind::Folder) return;
    if (info.hidden && !pc.includeHidden) return;
    AddPathNode(tree, pc, path);
}

// The system lost changes: the open node catches up with its folder. Folders gone leave, new
// ones are appended, the others stay as they are, open ones with their children and watches.
void CatchUp(FolderTree& tree, const PaneContext& pc, FolderNode& node) {
    const std::shared_ptr<FolderNode> keep = SharedNode(tree, node);
    const std::string path = AddBackslash(NodePath(node));
    std::vector<platform::EntryInfo> entries;
    if (!pc.fs.ListFolder(path, entries).ok()) return;  // gone itself: that is reported apart
    std::unordered_set<std::string> onDisk;
    for (const auto& entry : entries)
        if (entry.kind == platform::EntryKind::Folder && (!entry.hidden || pc.includeHidden))
            onDisk.insert(entry.name);
    std::unordered_set<std::string> shown;
    // Copied: events run in between and may change the children.
    const std::vector<std::shared_ptr<FolderNode>> children = node.children;
    for (const auto& child : children) {
        if (node.detached) return;
        if (child->detached) continue;
        if (onDisk.count(child->name) == 0) {
            ForgetWatches(pc, *child);
            tree.Remove(*child);
            continue;
        }
        shown.insert(child->name);
        if (!child->expanded) tree.SetHasChildren(*child, HasSubfolder(pc.fs, path + child->name));
        if (pc.processEvents) pc.processEvents();
    }
    size_t expected = node.children.size();
    for (const auto& entry : entries) {
        if (onDisk.count(entry.name) == 0) continue;
        if (node.detached) return;
        if (node.children.size() != expected) {
            // Changes shown meanwhile: what is there now counts.
            shown.clear();
            for (const auto& child : node.children) shown.insert(child->name);
        }
        if (!shown.insert(entry.name).second) continue;
        AddFolderNode(tree, pc, &node, path, entry.name, true, false);
        expected = node.children.size();
        if (pc.processEvents) pc.processEvents();
    }
}

}  // namespace

void ApplyChangeToTree(FolderTree& tree, const PaneContext& pc, const std::string& path,
                       FileChangeType kind, std::string& pendingOldPath) {
    switch (kind) {
        case FileChangeType::Added:
            ShowAddedFolder(tree, pc, path);
            return;
        case FileChangeType::RenamedOld:
            if (FindNodeByPath(tree, path)) pendingOldPath = path;
            return;
        case FileChangeType::RenamedNew: {
            const std::string oldPath = std::exchange(pendingOldPath, std::string());
            FolderNode* node = oldPath.size() > 2 ? FindNodeByPath(tree, oldPath) : nullptr;
            if (node && !node->parent) return;  // a mount point is not renamed
            FolderNode* already = FindNodeByPath(tree, path);
            if (node && !already && platform::ParentOf(oldPath) == platform::ParentOf(path)) {
                RenameFolderNode(tree, pc, *node, platform::LastNameOf(path));
                return;
            }
            // Moved to another folder, or in from a folder this tree does not show: it leaves
            // its old place and shows where it went.
            if (node && node != already) {
                ForgetWatches(pc, *node);
                tree.Remove(*node);
            }
            ShowAddedFolder(tree, pc, path);
            return;
        }
        case FileChangeType::Removed:
            if (FolderNode* node = FindNodeByPath(tree, path)) tree.Remove(*node);
            return;
        case FileChangeType::Modified:
            return;
        case FileChangeType::Reread:
            if (FolderNode* node = FindNodeByPath(tree, path); node && node->expanded)
                CatchUp(tree, pc, *node);
            return;
    }
}

DriveRootChanges DiffDriveRoots(const std::vector<DriveRoot>& before,
                                const std::vector<DriveRoot>& after) {
    auto holds = [](const std::vector<DriveRoot>& roots, const std::string& path) {
        return std::any_of(roots.begin(), roots.end(),
                           [&path](const DriveRoot& r) { return r.path == path; });
    };
    DriveRootChanges changes;
    for (const DriveRoot& root : before)
        if (!holds(after, root.path)) changes.removed.push_back(root.path);
    for (const DriveRoot& root : after)
        if (!holds(before, root.path)) changes.added.push_back(root);
    return changes;
}

void ApplyDriveRootChanges(FolderTree& tree, const PaneContext& pc,
                           const DriveRootChanges& changes) {
    for (const std::string& path : changes.removed) {
        // Copied: removing a node shortens the list being searched.
        const auto roots = tree.Roots();
        for (const auto& root : roots) {
            if (root->name != path) continue;
            // The mount point stays as an empty folder, so the monitor would never drop these.
            ForgetWatches(pc, *root);
            tree.Remove(*root);
        }
    }
    AddDriveNodes(tree, changes.added);
}

}  // namespace twinfold::panes

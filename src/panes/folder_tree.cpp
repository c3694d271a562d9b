/*
 * Keeps a tree of folder nodes. Each node is owned by a shared pointer in its parent's children,
 * or in the roots, and records its parent and its row index. Inserts and removals are wrapped in
 * begin/end calls to an optional observer. Removed subtrees are marked detached, so code holding a
 * node through SharedNode can tell it is gone. Paths are built from the names along the parent
 * chain, and FindNodeByPath walks them back down. Filling, collapsing, renaming and forgetting
 * keep the monitor's watched folders matched to the open nodes. Filling may process events between
 * nodes, so it guards itself with held pointers and a generation count.
 */
#include "panes/folder_tree.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "common/display_name.h"
#include "common/paths.h"

namespace twinfold::panes {

FolderNode& FolderTree::Append(FolderNode* parent, std::string name, NodeKind kind,
                               bool hasChildren) {
    // Row is the node's index among its siblings; the observer learns the position before the push
    // and is told when it is done.
    auto& siblings = SiblingsOf(parent);
    auto node = std::make_shared<FolderNode>();
    node->name = std::move(name);
    node->kind = kind;
    node->hasChildren = hasChildren;
    node->parent = parent;
    node->row = siblings.size();
    if (observer_) observer_->BeginInsert(parent, siblings.size());
    siblings.push_back(node);
    if (observer_) observer_->EndInsert();
    return *node;
}

namespace {

// Marks the whole subtree, so a node held anywhere below tells its holder it has left.
void Detach(FolderNode& node) {
    node.detached = true;
    for (auto& child : node.children) Detach(*child);
}

}  // namespace

void FolderTree::Remove(FolderNode& node) {
    auto& siblings = SiblingsOf(node.parent);
    const size_t row = node.row;
    // A node no longer at its recorded row is left alone; later siblings are renumbered so row
    // keeps matching the index.
    if (row >= siblings.size() || siblings[row].get() != &node) return;
    if (observer_) observer_->BeginRemove(node.parent, row, row);
    // Holds the node past the erase so that Detach can still walk it.
    const std::shared_ptr<FolderNode> keep = siblings[row];
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(row));
    for (size_t i = row; i < siblings.size(); ++i) siblings[i]->row = i;
    Detach(*keep);
    if (observer_) observer_->EndRemove();
}

void FolderTree::RemoveChildren(FolderNode& node) {
    if (node.children.empty()) return;
    // The observer is told the whole range from 0 to n−1 in one call.
    if (observer_) observer_->BeginRemove(&node, 0, node.children.size() - 1);
    std::vector<std::shared_ptr<FolderNode>> gone;
    gone.swap(node.children);
    for (auto& child : gone) Detach(*child);
    if (observer_) observer_->EndRemove();
}

void FolderTree::SetHasChildren(FolderNode& node, bool hasChildren) {
    // The observer is told only of an actual change.
    if (node.hasChildren == hasChildren) return;
    node.hasChildren = hasChildren;
    if (observer_) observer_->Changed(node);
}

void FolderTree::Clear() {
    if (roots_.empty()) return;
    if (observer_) observer_->BeginRemove(nullptr, 0, roots_.size() - 1);
    std::vector<std::shared_ptr<FolderNode>> gone;
    gone.swap(roots_);
    for (auto& root : gone) Detach(*root);
    if (observer_) observer_->EndRemove();
}

std::shared_ptr<FolderNode> SharedNode(const FolderTree& tree, FolderNode& node) {
    const auto& siblings = node.parent ? node.parent->children : tree.Roots();
    // Returns null for a node not at its row among its siblings, such as one already removed.
    if (node.row < siblings.size() && siblings[node.row].get() == &node) return siblings[node.row];
    return nullptr;
}

std::string NodePath(const FolderNode& node) {
    if (!node.parent) return node.name;
    return AddBackslash(NodePath(*node.parent)) + node.name;
}

namespace {

// Whether `path` lies in or below the top-level path `root`.
bool Holds(const std::string& root, const std::string& path) {
    // The "/" root holds every absolute path.
    if (root == "/") return !path.empty() && path[0] == '/';
    // Root "/home/u" holds "/home/u/docs" but not "/home/user", because the next character must be
    // '/'.
    return path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

}  // namespace

FolderNode* FindNodeByPath(const FolderTree& tree, const std::string& path) {
    if (path.empty()) return nullptr;
    const std::string whole = RemoveTrailingSlash(path);
    FolderNode* root = nullptr;
    for (const auto& candidate : tree.Roots()) {
        const std::string rootPath = RemoveTrailingSlash(candidate->name);
        // The longest root wins: "/" and "/home/u" both hold "/home/u/docs", and "/home/u" is
        // chosen.
        if (Holds(rootPath, whole) && (!root || rootPath.size() > root->name.size()))
            root = candidate.get();
    }
    if (!root) return nullptr;
    size_t start = RemoveTrailingSlash(root->name).size();
    // The path names the root itself.
    if (start == whole.size()) return root;
    if (root->name != "/") ++start;  // the "/" after the root
    FolderNode* node = root;
    // Every piece counts, empty ones too: "a//b" names no node.
    while (true) {
        const size_t end = std::min(whole.find('/', start), whole.size());
        const std::string piece = whole.substr(start, end - start);
        FolderNode* next = nullptr;
        for (const auto& child : node->children) {
            if (child->name == piece) {
                next = child.get();
                break;
            }
        }
        // Any piece without a matching child returns null, even when deeper nodes have matching
        // names.
        if (!next) return nullptr;
        node = next;
        if (end == whole.size()) return node;
        start = end + 1;
    }
}

std::vector<DriveRoot> DriveRoots(const std::vector<platform::MountedFileSystem>& volumes,
                                  const std::string& home) {
    // "/" always comes first. Home and then volumes follow, but only absolute paths that are not
    // already listed, so a volume at the home path is dropped.
    std::vector<DriveRoot> roots{{"/", NodeKind::Root}};
    auto known = [&roots](const std::string& path) {
        return std::any_of(roots.begin(), roots.end(),
                           [&path](const DriveRoot& r) { return r.path == path; });
    };
    const std::string homePath = RemoveTrailingSlash(home);
    if (!homePath.empty() && homePath[0] == '/' && !known(homePath))
        roots.push_back({homePath, NodeKind::Home});
    for (const auto& volume : volumes) {
        const std::string path = RemoveTrailingSlash(volume.mountPoint);
        if (!path.empty() && path[0] == '/' && !known(path))
            roots.push_back({path, NodeKind::Volume});
    }
    return roots;
}

void AddDriveNodes(FolderTree& tree, const std::vector<DriveRoot>& roots) {
    // Every root is marked as having children, so it can be opened before its disk is listed.
    for (const DriveRoot& root : roots) tree.Append(nullptr, root.path, root.kind, true);
}

bool HasSubfolder(platform::FileSystem& fs, const std::string& path) {
    std::vector<platform::EntryInfo> entries;
    // A folder that cannot be listed reports no subfolder.
    if (!fs.ListFolder(path, entries).ok()) return false;
    return std::any_of(entries.begin(), entries.end(), [](const platform::EntryInfo& e) {
        return e.kind == platform::EntryKind::Folder;
    });
}

FolderNode* AddFolderNode(FolderTree& tree, const PaneContext& pc, FolderNode* parent,
                          const std::string& parentPath, const std::string& name,
                          bool checkChildren, bool expandParent) {
    // Without checkChildren no listing happens, and the node shows no children.
    const bool hasChildren = checkChildren && HasSubfolder(pc.fs, AddBackslash(parentPath) + name);
    FolderNode& node = tree.Append(parent, name, NodeKind::Folder, hasChildren);
    if (!expandParent || !parent) return &node;
    // Opening refills a closed parent from disk: the node just added may be replaced.
    const std::shared_ptr<FolderNode> added = SharedNode(tree, node);
    // Keeps the parent alive during an expansion that may run events.
    const std::shared_ptr<FolderNode> keep = SharedNode(tree, *parent);
    if (tree.Observer()) {
        tree.Observer()->Expand(*parent);
    } else {
        FillFolderNode(tree, pc, *parent);
    }
    // Returns the new node if it is still attached; otherwise its replacement from the refill is
    // found by name. Null means the refill did not list it.
    if (!added->detached) return added.get();
    for (const auto& child : parent->children)
        if (child->name == added->name) return child.get();
    return nullptr;
}

void AddPathNode(FolderTree& tree, const PaneContext& pc, const std::string& path) {
    if (FindNodeByPath(tree, path)) return;
    const std::string whole = RemoveTrailingSlash(path);
    const size_t slash = whole.rfind('/');
    // Only the last piece is added, and only when its parent is shown; a path without '/' or
    // ending in '/' adds nothing.
    if (slash == std::string::npos || slash + 1 >= whole.size()) return;
    // "/tmp/x" gives parent "/tmp" and name "x", while "/x" gives parent "/".
    const std::string parentPath = slash == 0 ? "/" : whole.substr(0, slash);
    FolderNode* parent = FindNodeByPath(tree, parentPath);
    if (!parent) return;
    AddFolderNode(tree, pc, parent, parentPath, whole.substr(slash + 1), true, false);
}

void FillFolderNode(FolderTree& tree, const PaneContext& pc, FolderNode& node) {
    // Events may run between nodes; they may even remove this node.
    const std::shared_ptr<FolderNode> keep = SharedNode(tree, node);
    node.expanded = true;
    // Open folders below leave with their nodes; their registrations would outlive them.
    for (auto& child : node.children) ForgetWatches(pc, *child);
    tree.RemoveChildren(node);
    // If another fill of the same node starts during processEvents, the counter moves on and this
    // older call stops.
    const unsigned generation = ++node.fillGeneration;
    const std::string path = AddBackslash(NodePath(node));
    // The watch is registered before listing, so the folder is watched even when the listing fails
    // or is empty.
    pc.monitor.AddDirectory(path);
    std::vector<platform::EntryInfo> entries;
    // An unreadable or empty folder loses its has-children mark.
    if (!pc.fs.ListFolder(path, entries).ok() || entries.empty()) {
        tree.SetHasChildren(node, false);
        return;
    }
    size_t appended = 0;
    bool eventsRan = false;
    for (const auto& entry : entries) {
        if (entry.kind != platform::EntryKind::Folder) continue;
        if (entry.hidden && !pc.includeHidden) continue;
        if (eventsRan) {
            // Changes shown meanwhile may have added this folder already, or it may be gone.
            if (node.children.size() != appended &&
                std::any_of(node.children.begin(), node.children.end(),
                            [&entry](const auto& child) { return child->name == entry.name; }))
                continue;
            platform::EntryInfo now;
            // A folder that vanished from disk meanwhile is skipped.
            if (!pc.fs.Lstat(path + entry.name, now).ok()) continue;
        }
        AddFolderNode(tree, pc, &node, path, entry.name, true, false);
        ++appended;
        if (pc.processEvents) {
            pc.processEvents();
            eventsRan = true;
        }
        // Stops when the node was removed or a newer fill took over.
        if (node.detached || node.fillGeneration != generation) return;
    }
}

void ForgetWatches(const PaneContext& pc, FolderNode& node) {
    // Only open nodes have watches to drop, but the walk also goes below closed ones.
    if (node.expanded) {
        node.expanded = false;
        pc.monitor.RemoveDirectory(AddBackslash(NodePath(node)));
    }
    for (auto& child : node.children) ForgetWatches(pc, *child);
}

namespace {
void CollectExpanded(FolderNode& node, std::vector<FolderNode*>& out) {
    if (node.expanded) out.push_back(&node);
    for (auto& child : node.children) CollectExpanded(*child, out);
}
}  // namespace

void RenameFolderNode(FolderTree& tree, const PaneContext& pc, FolderNode& node,
                      const std::string& newName) {
    // Paths are taken before the rename, because the path of every node below changes with the
    // name.
    std::vector<FolderNode*> open;
    CollectExpanded(node, open);
    std::vector<std::string> oldPaths;
    for (FolderNode* n : open) oldPaths.push_back(AddBackslash(NodePath(*n)));
    node.name = newName;
    if (tree.Observer()) tree.Observer()->Changed(node);
    for (const std::string& old : oldPaths) pc.monitor.RemoveDirectory(old);
    for (FolderNode* n : open) pc.monitor.AddDirectory(AddBackslash(NodePath(*n)));
}

void CollapseFolderNode(const PaneContext& pc, FolderNode& node) {
    // The children are kept; only the flag and the watch go.
    node.expanded = false;
    pc.monitor.RemoveDirectory(AddBackslash(NodePath(node)));
}

std::string DisplayName(const std::string& bytes) {
    return EscapeForDisplay(bytes);
}

}  // namespace twinfold::panes

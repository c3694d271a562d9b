#pragma once
// The folder trees of the two panes, without any widget: nodes named by the bytes of their
// folders, filled lazily one level at a time. A view watches a tree through TreeObserver and
// shows the nodes as they come and go.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/mounts.h"

namespace twinfold::panes {

enum class NodeKind { Root, Home, Volume, Folder };

struct FolderNode {
    std::string name;  // a top-level node: its full path ("/", "/home/ann"); else the bare name
    NodeKind kind = NodeKind::Folder;
    bool hasChildren = false;  // show an expand button before any child exists
    bool expanded = false;
    FolderNode* parent = nullptr;
    size_t row = 0;  // place among its siblings
    std::vector<std::shared_ptr<FolderNode>> children;
    // Set once the node left the tree, so a fill that let events run can tell it lost its node.
    bool detached = false;
    // Counts the refills, so an interrupted fill does not append to a newer one.
    unsigned fillGeneration = 0;
};

// What a view needs to follow a tree.
class TreeObserver {
  public:
    virtual ~TreeObserver() = default;
    virtual void BeginInsert(FolderNode* parent, size_t row) = 0;  // parent null: top level
    virtual void EndInsert() = 0;
    virtual void BeginRemove(FolderNode* parent, size_t first, size_t last) = 0;
    virtual void EndRemove() = 0;
    virtual void Changed(FolderNode& node) = 0;  // its flags changed
    virtual void Expand(FolderNode& node) = 0;   // open it (which fills it)
};

class FolderTree {
  public:
    const std::vector<std::shared_ptr<FolderNode>>& Roots() const { return roots_; }
    void SetObserver(TreeObserver* observer) { observer_ = observer; }
    TreeObserver* Observer() const { return observer_; }

    // Appends a node under `parent` (top level when null).
    FolderNode& Append(FolderNode* parent, std::string name, NodeKind kind, bool hasChildren);
    void Remove(FolderNode& node);
    void RemoveChildren(FolderNode& node);
    void SetHasChildren(FolderNode& node, bool hasChildren);
    void Clear();

  private:
    std::vector<std::shared_ptr<FolderNode>>& SiblingsOf(FolderNode* parent) {
        return parent ? parent->children : roots_;
    }
    std::vector<std::shared_ptr<FolderNode>> roots_;
    TreeObserver* observer_ = nullptr;
};

// Registrations of expanded folders with the directory-change monitor: each expansion adds one,
// each collapse removes one.
class FolderMonitor {
  public:
    virtual ~FolderMonitor() = default;
    virtual void AddDirectory(const std::string& path) = 0;     // path ends with "/"
    virtual void RemoveDirectory(const std::string& path) = 0;  // path ends with "/"
};

// Until the monitor exists: registers nothing.
class NullFolderMonitor final : public FolderMonitor {
  public:
    void AddDirectory(const std::string&) override {}
    void RemoveDirectory(const std::string&) override {}
};

// What filling a tree works with.
struct PaneContext {
    platform::FileSystem& fs;
    FolderMonitor& monitor;
    bool includeHidden = true;
    // Lets the window handle its events after each added node; empty in tests.
    std::function<void()> processEvents;
};

// The owning pointer of a node in the tree, to keep it alive while events run.
std::shared_ptr<FolderNode> SharedNode(const FolderTree& tree, FolderNode& node);

// The folder of a node: a top-level node's own path, below it the names joined by "/".
std::string NodePath(const FolderNode& node);

// The node shown for a path (one trailing "/" ignored), found below the longest top-level path
// that holds it; names match byte for byte. Null for an empty path or a piece with no node.
FolderNode* FindNodeByPath(const FolderTree& tree, const std::string& path);

// The top-level paths: "/", the home folder, then the volumes in table order, each once.
struct DriveRoot {
    std::string path;
    NodeKind kind;
};
std::vector<DriveRoot> DriveRoots(const std::vector<platform::MountedFileSystem>& volumes,
                                  const std::string& home);
// Appends the roots to the tree's top level, each with an expand button, the disk untouched.
void AddDriveNodes(FolderTree& tree, const std::vector<DriveRoot>& roots);

// Whether the folder holds at least one subfolder (hidden ones too). A folder that cannot be
// listed has none.
bool HasSubfolder(platform::FileSystem& fs, const std::string& path);

// Appends a folder node; with `checkChildren` its expand button shows whether it has subfolders,
// with `expandParent` the parent is opened (and so refilled) afterwards. The node shown for the
// folder at the end (null when a refill did not list it).
FolderNode* AddFolderNode(FolderTree& tree, const PaneContext& pc, FolderNode* parent,
                          const std::string& parentPath, const std::string& name,
                          bool checkChildren, bool expandParent);

// Shows the folder at `path` under its parent node when that is shown and it is not yet there.
void AddPathNode(FolderTree& tree, const PaneContext& pc, const std::string& path);

// Replaces the node's children by the folder's subfolders (hidden ones per includeHidden) and
// registers the folder with the monitor. Tolerates the tree changing while events run between
// nodes.
void FillFolderNode(FolderTree& tree, const PaneContext& pc, FolderNode& node);
// The node closed: one registration less; its children stay until the next expansion.
void CollapseFolderNode(const PaneContext& pc, FolderNode& node);
// The open folders of a subtree give back their registrations, as collapses would: for nodes
// that leave the tree while their folders may still be there.
void ForgetWatches(const PaneContext& pc, FolderNode& node);
// The folder of a node took a new name: the node shows it, and the open folders at and below it
// move their registrations with the monitor, which knows them by their paths.
void RenameFolderNode(FolderTree& tree, const PaneContext& pc, FolderNode& node,
                      const std::string& newName);

// A name or path as text to show: valid UTF-8 as it is, other bytes and control characters as
// \xNN, the backslash as \\ (so the text is never mistaken for another name).
std::string DisplayName(const std::string& bytes);

}  // namespace twinfold::panes

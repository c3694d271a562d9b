#pragma once
// Keeping the folder trees current: changes the directory-change monitor reports, and volumes
// mounted and unmounted while the program runs.

#include <string>
#include <vector>

#include "panes/file_system_monitor.h"
#include "panes/folder_tree.h"

namespace twinfold::panes {

// Applies one reported change to one tree. `pendingOldPath` is this tree's own memory of the
// first half of a rename (an old name waiting for its new one).
void ApplyChangeToTree(FolderTree& tree, const PaneContext& pc, const std::string& path,
                       FileChangeType kind, std::string& pendingOldPath);

// Top-level paths that came and went between two readings of the mount table.
struct DriveRootChanges {
    std::vector<DriveRoot> added;      // in the order of the newer reading
    std::vector<std::string> removed;  // paths of the older reading
    bool empty() const { return added.empty() && removed.empty(); }
};
DriveRootChanges DiffDriveRoots(const std::vector<DriveRoot>& before,
                                const std::vector<DriveRoot>& after);

// Vanished roots leave the tree with their folders (their watches given back); new ones are
// appended at the end of the top level.
void ApplyDriveRootChanges(FolderTree& tree, const PaneContext& pc,
                           const DriveRootChanges& changes);

// Registers the panes' folders with a monitor for one handler: no subtree watching, the panes'
// filter.
class MonitorRegistrations final : public FolderMonitor {
  public:
    MonitorRegistrations(IFileSystemMonitor& monitor, MonitorChangeHandler& handler)
        : monitor_(monitor), handler_(handler) {}
    void AddDirectory(const std::string& path) override {
        monitor_.AddDirectory(path, false, &handler_, kPaneNotifyFilter);
    }
    void RemoveDirectory(const std::string& path) override {
        monitor_.RemoveDirectory(path, &handler_);
    }

  private:
    IFileSystemMonitor& monitor_;
    MonitorChangeHandler& handler_;
};

}  // namespace twinfold::panes

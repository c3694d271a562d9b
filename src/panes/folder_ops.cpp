/*
 * Carries out the tree context menu's folder commands on disk, then updates both trees to match.
 * Each command reads the selection from OpTrees and asks for a name or a confirmation through the
 * UI. Long disk work goes through Disk, so it may run while the window keeps processing events.
 * SharedNode holds keep nodes alive during that work, and the detached flag shows whether a node
 * left its tree meanwhile. After the disk step, the acting tree's node is removed, renamed or
 * added, and its twin in the other tree is found by path and treated the same way.
 */
#include "panes/folder_ops.h"

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "common/language_table.h"
#include "common/paths.h"
#include "common/text_helpers.h"
#include "engine/scan.h"
#include "panes/cross_drive_move.h"
#include "panes/pane_sync.h"

namespace twinfold::panes {

namespace {

// Each row is an index that Text looks up in the program's language table.
constexpr int kRowFolderSizes = 87;  // "Размер папок"
constexpr int kRowClear = 91;        // "Очистить"
constexpr int kRowDelete = 148;      // "Удалить"
constexpr int kRowDeleteOne = 150;  // "Вы действительно хотите удалить папку"
constexpr int kRowRenaming = 151;       // "Переименование"
constexpr int kRowFolderName = 152;     // "Имя папки"
constexpr int kRowSourceMissing = 153;  // "Исходная папка не найдена"
constexpr int kRowNameTaken = 154;  // "Папка с таким именем уже существует"
constexpr int kRowRenameFailed = 155;  // "Не удалось переименовать"
constexpr int kRowCreating = 157;      // "Создание"
constexpr int kRowCreateFailed = 158;  // "Не удалось создать"
constexpr int kRowDeleteMany = 161;  // "Вы действительно хотите удалить папки"
constexpr int kRowTargetMissing = 163;  // "Папка назначения не найдена"
constexpr int kRowMoveMany = 164;  // "Вы действительно хотите переместить папки"
constexpr int kRowMoveFailed = 165;  // "Не удалось переместить"
constexpr int kRowClearOne = 166;  // "Вы действительно хотите очистить папку"
constexpr int kRowClearMany = 167;  // "Вы действительно хотите очистить папки"
constexpr int kRowFailed = 170;  // "не удалось"
// Listed shows at most this many lines plus a total, and Clearing keeps at most this many reasons.
constexpr size_t kReasonsShown = 5;
// Fifteen spaces indent every detail line under a heading in the warning boxes.
const std::string kIndent(15, ' ');

std::string Text(const FolderOps& ops, int row) {
    return ops.state.Language.LangText(row);
}

void Warn(const FolderOps& ops, const std::string& text) {
    ops.ui.WarningBox(text, true, BoxPicture::Alarmed);
}

bool Exists(platform::FileSystem& fs, const std::string& path) {
    platform::EntryInfo info;
    // An empty path counts as missing; SelectedFolderPath gives one for a top-level node. Because
    // Lstat is used, a symbolic link counts as existing even when its target does not.
    return !path.empty() && fs.Lstat(RemoveTrailingSlash(path), info).ok();
}

// The folders where a drive is mounted that kept a delete from `path` (or `path` itself with
// the system's reason when none can be named), each with the reason.
std::vector<std::string> KeptByMounts(const FolderOps& ops, const std::string& path,
                                      const platform::Status& status) {
    std::vector<std::string> kept;
    // With the mounted-drive error, each mount point below `path` gets its own line. With any
    // other error, or when no mount point is found, one "path — message" line is produced.
    if (status.error == platform::kMountedDriveError) {
        for (const std::string& mount : ops.pc.fs.MountPointsWithin(path))
            kept.push_back(mount + " " + Text(ops, kMountedDriveRow));
    }
    if (kept.empty()) kept.push_back(path + " — " + status.Message());
    return kept;
}

bool IsFolder(platform::FileSystem& fs, const std::string& path) {
    platform::EntryInfo info;
    // The entry itself must be a folder as Lstat reports it, so a link to a folder does not
    // qualify.
    return !path.empty() && fs.Lstat(RemoveTrailingSlash(path), info).ok() &&
           info.kind == platform::EntryKind::Folder;
}

// Callers pass lambdas that capture by reference, and they read the results only after Disk
// returns, whichever branch ran.
void Disk(const FolderOps& ops, const std::function<void()>& work) {
    if (ops.offMain) {
        ops.offMain(work);
    } else {
        work();
    }
}

void Unselect(std::vector<FolderNode*>& selected, FolderNode* node) {
    // Drops every occurrence of the node; does nothing when the node is not selected.
    selected.erase(std::remove(selected.begin(), selected.end(), node), selected.end());
}

// Removes a node that may also be one of the selection's.
void RemoveNode(FolderTree& tree, FolderNode& node, std::vector<FolderNode*>* selected) {
    // The node leaves the selection before the tree drops it, so loops that always take the
    // selection's front move on.
    if (selected) Unselect(*selected, &node);
    tree.Remove(node);
}

}  // namespace

std::string SelectedFolderPath(const FolderNode& node) {
    // A top-level node is a whole file system or the home folder: never renamed, moved,
    // deleted or cleared from a tree.
    return node.parent ? NodePath(node) : std::string();
}

// Works in the first selected node's folder; the rest of the selection is ignored.
void CreateFolder(const FolderOps& ops, OpTrees trees) {
    if (trees.selected.empty()) return;
    FolderNode* parent = trees.selected.front();
    const std::string base = AddBackslash(NodePath(*parent));
    ops.ui.AckBeep();
    // Cancelling returns the empty default, so cancelling and entering nothing both end at the
    // next check.
    const std::string name =
        TrimField(ops.input(Text(ops, kRowCreating), Text(ops, kRowFolderName), ""));
    if (name.empty()) {
        ops.ui.AckBeep();
        return;
    }
    const std::string path = base + name;
    if (Exists(ops.pc.fs, path)) {
        Warn(ops, Text(ops, kRowNameTaken) + ": " + name);
        return;
    }
    const platform::Status made = ops.pc.fs.MakeFolder(path, "");
    if (!made.ok()) {
        Warn(ops, Text(ops, kRowCreateFailed) + ": \r\r" + kIndent + made.Message());
        return;
    }
    // A name with "/" makes nested folders: the node is the first of them.
    const std::string first = name.substr(0, name.find('/'));
    if (!FindNodeByPath(trees.tree, base + first))
        AddFolderNode(trees.tree, ops.pc, parent, base, first, false, !parent->expanded);
    if (!FindNodeByPath(trees.other, base + first)) {
        // In the other tree, the node is added only where the parent folder is already shown, and
        // that parent is left as it is.
        if (FolderNode* there = FindNodeByPath(trees.other, base))
            AddFolderNode(trees.other, ops.pc, there, base, first, false, false);
    }
    ops.ui.AckBeep();
}

void RenameFolder(const FolderOps& ops, OpTrees trees) {
    // A top-level node has no parent and is never renamed.
    if (trees.selected.empty() || !trees.selected.front()->parent) return;
    FolderNode* node = trees.selected.front();
    const std::string parentDir = AddBackslash(NodePath(*node->parent));
    const std::string oldName = node->name;
    ops.ui.AckBeep();
    const std::string newName =
        TrimField(ops.input(Text(ops, kRowRenaming), Text(ops, kRowFolderName), oldName));
    if (newName.empty() || newName == oldName) {
        ops.ui.AckBeep();
        return;
    }
    // Both checks look at the disk, not the tree, so a folder that is shown but gone is reported
    // as missing.
    if (!Exists(ops.pc.fs, parentDir + oldName)) {
        Warn(ops, Text(ops, kRowSourceMissing) + ": " + oldName);
        return;
    }
    if (Exists(ops.pc.fs, parentDir + newName)) {
        Warn(ops, Text(ops, kRowNameTaken) + ": " + newName);
        return;
    }
    // A '/' in the new name is refused with EINVAL without touching the disk, so the warning shows
    // that status's message.
    const platform::Status renamed =
        newName.find('/') == std::string::npos
            ? ops.pc.fs.Rename(parentDir + oldName, parentDir + newName, "")
            : platform::Status::Fail(EINVAL);
    if (renamed.ok()) {
        // The twin is found by the old path; RenameFolderNode then moves the watches of its open
        // subfolders along with the rename.
        FolderNode* twin = FindNodeByPath(trees.other, parentDir + oldName);
        RenameFolderNode(trees.tree, ops.pc, *node, newName);
        if (twin) RenameFolderNode(trees.other, ops.pc, *twin, newName);
    } else {
        Warn(ops, Text(ops, kRowRenameFailed) + ": \r\r" + kIndent + renamed.Message());
    }
    ops.ui.AckBeep();
}

namespace {

// A list of "entry — reason" lines under a heading, the first few of them.
std::string Listed(const std::string& heading, const std::vector<std::string>& lines) {
    // With 7 lines the text is the heading, 5 indented lines, then "… (7)".
    std::string text = heading + ":\r";
    for (size_t i = 0; i < lines.size() && i < kReasonsShown; ++i)
        text += "\r" + kIndent + lines[i];
    if (lines.size() > kReasonsShown)
        text += "\r" + kIndent + "… (" + std::to_string(lines.size()) + ")";
    return text;
}

// Moves the first selected folder; false when the command must stop.
bool MoveFirst(const FolderOps& ops, OpTrees& trees, const std::string& destination,
               const std::vector<FolderNode*>& otherSelected) {
    // Always takes the selection's front. On success the node leaves the selection; on every false
    // return it stays.
    FolderNode* node = trees.selected.front();
    const std::string from = SelectedFolderPath(*node);
    const std::string to = destination + node->name;
    if (Exists(ops.pc.fs, to)) {
        Warn(ops, Text(ops, kRowNameTaken) + ": " + node->name);
        return false;
    }
    // Keeps the node alive while the disk work runs and events may remove it from the tree.
    const std::shared_ptr<FolderNode> hold = SharedNode(trees.tree, *node);
    platform::Status moved =
        from.empty() ? platform::Status::Fail(EINVAL) : ops.pc.fs.Rename(from, to, "");
    std::string failed = from;
    // EXDEV means the two folders are on different file systems, so a rename cannot move it;
    // MoveAcrossDrives copies and deletes instead, through Disk.
    if (moved.error == EXDEV) {
        CrossDriveMoveResult across;
        Disk(ops, [&] {
            across = MoveAcrossDrives(ops.pc.fs, ops.state.Language, from, to, destination);
        });
        // Refusals mean nothing was moved, so the command stops after naming them.
        if (!across.refusals.empty()) {
            Warn(ops, Listed(Text(ops, kCannotMoveRow), across.refusals));
            return false;
        }
        // The copy's status and failing entry replace the rename's for the failure message below.
        moved = across.copyFailure;
        failed = across.failedEntry;
        // The copy arrived but part of the source stayed. The node stays in the tree and in the
        // selection, the destination's node is marked as having children, and the command stops.
        if (moved.ok() && !across.stayed.empty()) {
            // Everything listed arrived; what stayed in the source is kept with its node.
            Warn(ops, Listed(Text(ops, kStayedInSourceRow), across.stayed));
            if (!otherSelected.empty()) trees.other.SetHasChildren(*otherSelected.front(), true);
            return false;
        }
    }
    if (!moved.ok()) {
        Warn(ops,
             Text(ops, kRowMoveFailed) + ": \r\r" + kIndent + failed + " — " + moved.Message());
        return false;
    }
    const std::string name = node->name;
    // A node removed from its tree during the move only leaves the selection.
    if (node->detached) {
        Unselect(trees.selected, node);
    } else {
        RemoveNode(trees.tree, *node, &trees.selected);
    }
    // When the destination is shown and open, the new node is added with a children check, and the
    // parent is refilled from disk. When it is shown but closed, it is only marked as having
    // children.
    if (otherSelected.size() == 1 && otherSelected.front()->expanded) {
        AddFolderNode(trees.other, ops.pc, otherSelected.front(), destination, name, true, true);
    } else if (!otherSelected.empty()) {
        trees.other.SetHasChildren(*otherSelected.front(), true);
    }
    // Shown elsewhere in the other tree too: it is gone from there.
    if (FolderNode* twin = FindNodeByPath(trees.other, from)) trees.other.Remove(*twin);
    return true;
}

}  // namespace

void MoveFolders(const FolderOps& ops, OpTrees trees, const std::string& otherField) {
    const std::string trimmed = TrimField(otherField);
    // The trailing separator lets node names be appended directly to form target paths.
    const std::string destination = AddBackslash(trimmed);
    if (!IsFolder(ops.pc.fs, trimmed)) {
        Warn(ops, Text(ops, kRowTargetMissing) + ": " + destination);
        return;
    }
    // The other tree's node for the destination stands for it.
    std::vector<FolderNode*> otherSelected;
    // otherSelected holds either nothing or the one node for the destination folder.
    if (FolderNode* there = FindNodeByPath(trees.other, trimmed)) otherSelected.push_back(there);
    // A single folder is moved without confirmation.
    if (trees.selected.size() <= 1) {
        if (trees.selected.empty() || MoveFirst(ops, trees, destination, otherSelected))
            ops.ui.AckBeep();
        return;
    }
    if (!ops.ui.ConfirmBox(Text(ops, kRowMoveMany) + ": " + std::to_string(trees.selected.size()),
                           true)) {
        ops.ui.AckBeep();
        return;
    }
    while (!trees.selected.empty()) {
        // Each successful MoveFirst removes the front node. The first failure ends the command
        // without a beep and leaves the remaining folders selected.
        if (!MoveFirst(ops, trees, destination, otherSelected)) return;
    }
    ops.ui.AckBeep();
}

void DeleteFolders(const FolderOps& ops, OpTrees trees) {
    std::vector<FolderNode*>& selected = trees.selected;
    if (selected.empty()) {
        ops.ui.AckBeep();
        return;
    }
    bool yes = false;
    if (selected.size() == 1) {
        yes = ops.ui.ConfirmBox(Text(ops, kRowDeleteOne) + ": " + selected.front()->name + " ?",
                                true);
        // When the only folder is already gone after confirmation, the command returns silently
        // without a beep.
        if (yes && !Exists(ops.pc.fs, SelectedFolderPath(*selected.front()))) return;
    } else {
        yes = ops.ui.ConfirmBox(Text(ops, kRowDeleteMany) + ": " + std::to_string(selected.size()),
                                true);
    }
    std::vector<std::string> failures;
    // When the user declines, the loop is skipped and the command only beeps.
    while (yes && !selected.empty()) {
        FolderNode* node = selected.front();
        const std::string path = SelectedFolderPath(*node);
        // A vanished folder, or a top-level node with an empty path, just leaves the selection.
        if (!Exists(ops.pc.fs, path)) {
            Unselect(selected, node);
            continue;
        }
        const std::shared_ptr<FolderNode> hold = SharedNode(trees.tree, *node);
        platform::Status removed;
        Disk(ops, [&] {
            // UseRecycleBin chooses between moving the folder to the Trash and deleting it for
            // good.
            removed = ops.state.settings.UseRecycleBin ? ops.pc.fs.MoveToTrash(path)
                                                       : ops.pc.fs.DeleteFolderTree(path, "");
        });
        // A node that left its tree while the disk work ran only leaves the selection, whatever
        // the result.
        if (node->detached) {
            Unselect(selected, node);
            continue;
        }
        // A failed call whose folder is nevertheless gone counts as deleted, and the trees are
        // updated.
        if (!removed.ok() && Exists(ops.pc.fs, path)) {
            // Still on disk: its node stays, and the user learns why.
            for (std::string& why : KeptByMounts(ops, path, removed))
                failures.push_back(std::move(why));
            Unselect(selected, node);
            continue;
        }
        FolderNode* twin = FindNodeByPath(trees.other, path);
        RemoveNode(trees.tree, *node, &selected);
        if (twin) trees.other.Remove(*twin);
    }
    if (!failures.empty()) {
        // Each failure line from KeptByMounts follows on its own indented line, with no cap here.
        std::string text = Text(ops, kRowDelete) + ": " + Text(ops, kRowFailed) + "\r";
        for (const std::string& failure : failures) text += "\r" + kIndent + failure;
        Warn(ops, text);
    }
    ops.ui.AckBeep();
}

void CountFolders(const FolderOps& ops, const std::vector<FolderNode*>& selected) {
    if (selected.empty()) return;
    std::vector<std::string> paths;
    // Top-level nodes give empty paths, which are skipped below and add nothing to the total.
    for (FolderNode* node : selected) paths.push_back(SelectedFolderPath(*node));
    int64_t total = 0;
    Disk(ops, [&] {
        for (const std::string& path : paths)
            if (!path.empty())
                total += FolderSize(ops.pc.fs, path, ops.offMain ? nullptr : &ops.ui);
    });
    // The result is shown in the warning box with the neutral picture and `false` instead of
    // `true` for the second argument.
    ops.ui.WarningBox(Text(ops, kRowFolderSizes) + "\r\r" + kIndent +
                          SizeText(total, ops.state.Language, ops.state.Formats),
                      false, BoxPicture::Neutral);
}

namespace {

// The state of one clear of `top`. It works in two passes, and the reasons vector is shared with
// the caller.
struct Clearing {
    const FolderOps& ops;
    const std::string& top;
    // Counts the distinct failure lines, including those beyond the reasons kept.
    size_t stayed = 0;
    std::vector<std::string>& reasons;

    // The same failure line reported twice, for example by both passes, is counted only once.
    std::unordered_set<std::string> mountsNamed;

    // A failure with the mounted-drive error and two mount points below its path adds two lines
    // and raises stayed by 2.
    void Failed(const std::string& path, const platform::Status& status) {
        for (std::string& why : KeptByMounts(ops, path, status)) {
            if (!mountsNamed.insert(why).second) continue;
            ++stayed;
            if (reasons.size() < kReasonsShown) reasons.push_back(std::move(why));
        }
    }
    bool ToTrash() const { return ops.state.settings.UseRecycleBin; }

    // Files of the whole subtree first, then the folders, a folder before its subfolders.
    void Files(const std::string& folder) {
        // This pass deletes files only and descends into subfolders; the folders themselves are
        // left for Folders.
        std::vector<platform::EntryInfo> entries;
        if (const platform::Status listed = ops.pc.fs.ListFolder(folder, entries); !listed.ok()) {
            Failed(folder, listed);
            return;
        }
        for (const auto& entry : entries) {
            const std::string path = JoinPath(folder, entry.name);
            // Another drive's folder is never entered: the clear stays on its own drive.
            if (entry.mountPoint) {
                Failed(path, platform::Status::Fail(platform::kMountedDriveError));
                continue;
            }
            if (entry.kind == platform::EntryKind::Folder) {
                Files(path);
                continue;
            }
            const platform::Status gone =
                ToTrash() ? ops.pc.fs.MoveToTrash(path) : ops.pc.fs.DeleteFile(path, top);
            if (!gone.ok()) Failed(path, gone);
        }
    }
    // The second pass removes each direct subfolder of `top` as a whole. Mount points are skipped
    // here because Files already counted them, and a listing failure is silent here because Files
    // already reported it.
    void Folders() {
        std::vector<platform::EntryInfo> entries;
        if (!ops.pc.fs.ListFolder(top, entries).ok()) return;
        for (const auto& entry : entries) {
            if (entry.kind != platform::EntryKind::Folder || entry.mountPoint) continue;
            const std::string path = JoinPath(top, entry.name);
            const platform::Status gone =
                ToTrash() ? ops.pc.fs.MoveToTrash(path) : ops.pc.fs.DeleteFolderTree(path, top);
            if (!gone.ok()) Failed(path, gone);
        }
    }
};

// The names of the folder's subfolders, hidden ones too; none when it cannot be read.
std::unordered_set<std::string> SubfolderNames(platform::FileSystem& fs, const std::string& path) {
    std::unordered_set<std::string> names;
    std::vector<platform::EntryInfo> entries;
    if (!fs.ListFolder(path, entries).ok()) return names;
    for (const auto& entry : entries)
        if (entry.kind == platform::EntryKind::Folder) names.insert(entry.name);
    return names;
}

}  // namespace

size_t ClearFolderContents(const FolderOps& ops, const std::string& path,
                           std::vector<std::string>& reasons) {
    // A path that is not a folder, including the empty path of a top-level node, is left untouched
    // and reports 0.
    if (!IsFolder(ops.pc.fs, path)) return 0;
    // Aggregate order: ops, top, stayed, reasons, mountsNamed.
    Clearing clearing{ops, path, 0, reasons, {}};
    clearing.Files(path);
    clearing.Folders();
    // The count can exceed the number of lines kept in reasons.
    return clearing.stayed;
}

void ClearFolders(const FolderOps& ops, OpTrees trees) {
    // A copy, so later changes to the trees and the selection do not affect the loop below.
    const std::vector<FolderNode*> selected = trees.selected;
    if (!selected.empty()) {
        const bool yes =
            selected.size() == 1
                ? ops.ui.ConfirmBox(Text(ops, kRowClearOne) + ": " + selected.front()->name + " ?",
                                    true)
                : ops.ui.ConfirmBox(
                      Text(ops, kRowClearMany) + ": " + std::to_string(selected.size()), true);
        size_t stayed = 0;
        std::vector<std::string> reasons;
        std::vector<std::shared_ptr<FolderNode>> held;
        // Held for every selected node, so each one survives removals while the disk work runs.
        for (FolderNode* node : selected) held.push_back(SharedNode(trees.tree, *node));
        // When the user declines, the loop runs over an empty list and only the beep follows.
        for (FolderNode* node : yes ? selected : std::vector<FolderNode*>{}) {
            if (node->detached) continue;
            const std::string path = SelectedFolderPath(*node);
            if (!IsFolder(ops.pc.fs, path)) continue;
            // What stayed is read once, off the main thread, for both trees.
            std::unordered_set<std::string> subfolders;
            // `reasons` accumulates across all folders; once it holds kReasonsShown lines, later
            // folders only add to the count.
            Disk(ops, [&] {
                stayed += ClearFolderContents(ops, path, reasons);
                subfolders = SubfolderNames(ops.pc.fs, path);
            });
            for (FolderTree* tree : {&trees.tree, &trees.other}) {
                // In the acting tree the node itself is used, unless it left the tree during the
                // work. In the other tree the node is found by path.
                FolderNode* shown = tree == &trees.tree ? (node->detached ? nullptr : node)
                                                        : FindNodeByPath(*tree, path);
                if (!shown) continue;
                // Nodes of folders that went; those that stayed keep theirs.
                for (size_t i = shown->children.size(); i-- > 0;) {
                    FolderNode& child = *shown->children[i];
                    if (!subfolders.contains(child.name)) tree->Remove(child);
                }
                // Has-children follows the subfolders still on disk, hidden ones included.
                tree->SetHasChildren(*shown, !subfolders.empty());
            }
        }
        if (stayed > 0) {
            // For example, a heading with the count 3 is followed by the kept reason lines.
            std::string text = Text(ops, kRowClear) + ": " + Text(ops, kRowFailed) + ": " +
                               std::to_string(stayed) + "\r";
            for (const std::string& reason : reasons) text += "\r" + kIndent + reason;
            Warn(ops, text);
        }
    }
    ops.ui.AckBeep();
}

}  // namespace twinfold::panes

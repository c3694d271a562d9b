#pragma once
// The folder operations of the trees' context menu: create, rename, move, delete, count and
// clear the folders selected in one tree. Each works on the disk first and then brings both
// trees in line.

#include <functional>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "common/user_interface.h"
#include "panes/folder_tree.h"

namespace twinfold::panes {

struct FolderOps {
    ProgramState& state;  // language and settings
    UserInterface& ui;
    PaneContext pc;
    // The text entry: caption, prompt and default → the text entered, the default when cancelled.
    std::function<std::string(const std::string& caption, const std::string& prompt,
                              const std::string& defaultText)>
        input;
    // Runs long disk work (deleting, clearing, moving, counting) and returns when it is done;
    // the window runs it on another thread and keeps turning meanwhile. The work touches no
    // node and no user interface. Empty: the work runs right here.
    std::function<void(const std::function<void()>& work)> offMain;
};

// One tree the command acts on, its selection (in selection order) and the other tree.
struct OpTrees {
    FolderTree& tree;
    FolderTree& other;
    std::vector<FolderNode*>& selected;  // nodes moved away leave it
};

// The folder a selected node stands for: a top-level node's own path, else its NodePath.
std::string SelectedFolderPath(const FolderNode& node);

void CreateFolder(const FolderOps& ops, OpTrees trees);
void RenameFolder(const FolderOps& ops, OpTrees trees);
// Into the folder named by the other pane's field. Within one file system a rename; across file
// systems a whole copy, refused before copying when an entry could not arrive as it is, and
// then the source's entries deleted only where they are as listed before the copy (a failed
// copy is removed again and the source stays whole; what stayed is named).
void MoveFolders(const FolderOps& ops, OpTrees trees, const std::string& otherField);
// A folder that could not be removed keeps its node and is reported with the system's reason.
// Afterwards the caller clears the selection and the own pane's path field.
void DeleteFolders(const FolderOps& ops, OpTrees trees);
void CountFolders(const FolderOps& ops, const std::vector<FolderNode*>& selected);
void ClearFolders(const FolderOps& ops, OpTrees trees);

// Empties one folder (files first, then folders, to the Trash per UseRecycleBin). Returns how
// many entries stayed; `reasons` receives "path — reason" of the first few.
size_t ClearFolderContents(const FolderOps& ops, const std::string& path,
                           std::vector<std::string>& reasons);

}  // namespace twinfold::panes

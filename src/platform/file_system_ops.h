#pragma once
// The larger operations of the real file system, each in its own file.

#include <string>

#include "platform/file_system.h"
#include "platform/path_walk.h"

namespace twinfold::platform {

// CopyFile once the target's folder is open (copy_file.cpp).
Status CopyIntoFolder(const std::string& source, LocatedPath& target, bool replace,
                      const CopyProgress& progress);
// DeleteFolderTree once the folder holding it is open (delete_tree.cpp).
Status DeleteTreeAt(LocatedPath& where);
// MoveToTrash (trash.cpp).
Status MoveToFreedesktopTrash(const std::string& path);
// The path itself when it exists, else its nearest existing ancestor ("/" at worst).
std::string NearestExistingAncestor(const std::string& path);

}  // namespace twinfold::platform

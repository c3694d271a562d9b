#pragma once
// Finding the folder that holds a path's last name, with the confinement rule of FileSystem:
// below `within` every folder is entered with O_NOFOLLOW, so a link met on the way fails with
// ELOOP instead of leading elsewhere, and ".." may not climb out (EXDEV).

#include <string>
#include <vector>

#include "platform/status.h"
#include "platform/unique_fd.h"

namespace twinfold::platform {

// The path without trailing slashes ("/" stays "/").
std::string StripTrailingSlashes(const std::string& path);
// Everything before the last "/" ("/" for "/name", "." for a bare name).
std::string ParentOf(const std::string& path);
// The last name of the path (trailing slashes ignored).
std::string LastNameOf(const std::string& path);
// The non-empty components between slashes, "." dropped.
std::vector<std::string> SplitComponents(const std::string& path);

struct LocatedPath {
    UniqueFd folder;   // open folder holding the last name
    std::string name;  // the last name, never empty, "." or ".."
};

// Opens the folder holding the path's last name. With `makeFolders`, missing folders on the
// way are created (below `within` when it is given). A missing folder fails with ENOENT. Below
// `within` the walk never enters another mount: a folder where a drive is mounted fails with
// kMountedDriveError.
Status LocatePath(const std::string& path, const std::string& within, bool makeFolders,
                  LocatedPath& out);

// Opens a folder itself, for work on many entries in it. `path` may also be `within` (opened as
// the user named it); every step below `within`, the last one included, is entered with
// O_NOFOLLOW. Without `within` the last step is not followed either. Below `within` it stays on
// `within`'s mount, as LocatePath does.
Status OpenFolderPath(const std::string& path, const std::string& within, UniqueFd& out);

// Opens the subfolder `name` of an open folder, never through a link (ELOOP), nor onto another
// mount (kMountedDriveError).
Status OpenSubfolderAt(int parent, const std::string& name, UniqueFd& out);

// openat() that retries when interrupted.
int OpenAt(int folder, const char* name, int flags, unsigned mode = 0);

}  // namespace twinfold::platform

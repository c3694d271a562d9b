// Deleting a folder tree without ever following a link: every folder is entered with
// O_NOFOLLOW relative to its parent, so a folder swapped for a link is not entered. The walk
// stays on the mount it starts on: a folder where a drive is mounted is never entered, and it
// and the folders holding it stay. Each folder's mount is read from the folder once it is open,
// so a drive mounted between the look and the open is not entered either.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/file_system_ops.h"
#include "platform/mount_boundary.h"

namespace twinfold::platform {

namespace {

struct Deletion {
    MountIdentity top;
    bool mountMet = false;
    Status first;
};

void Remember(Status& first, int error) {
    if (first.ok()) first = Status::Fail(error);
}

std::vector<std::string> NamesIn(int folder, Status& first) {
    std::vector<std::string> names;
    const int copy = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        Remember(first, errno);
        return names;
    }
    DIR* dir = fdopendir(copy);
    if (dir == nullptr) {
        Remember(first, errno);
        close(copy);
        return names;
    }
    for (;;) {
        errno = 0;
        const dirent* item = readdir(dir);
        if (item == nullptr) {
            if (errno != 0) Remember(first, errno);
            break;
        }
        const std::string name = item->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

void DeleteFolder(int parent, const std::string& name, const struct stat& st, Deletion& run);

void DeleteContents(int folder, Deletion& run) {
    Status& first = run.first;
    // Names first, deletions after: some file systems skip entries of a folder that changes
    // while it is being read.
    for (const std::string& name : NamesIn(folder, first)) {
        if (unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) continue;
        const int error = errno;
        struct stat st;
        if ((error == EISDIR || error == EPERM) &&
            fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            MountIdentity here;
            if (!MountIdentityAt(folder, name.c_str(), here) || !SameMount(here, run.top)) {
                run.mountMet = true;  // another drive's: left alone, with its parents
                continue;
            }
            DeleteFolder(folder, name, st, run);
            continue;
        }
        // A file with something mounted over it.
        if (error == EBUSY) run.mountMet = true;
        Remember(first, error);
    }
}

void DeleteFolder(int parent, const std::string& name, const struct stat& st, Deletion& run) {
    Status& first = run.first;
    // A read-only folder cannot lose its entries: open it up first. AT_SYMLINK_NOFOLLOW makes
    // the change fail rather than reach through a link swapped in meanwhile.
    if ((st.st_mode & S_IRWXU) != S_IRWXU) {
        fchmodat(parent, name.c_str(), (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
    }
    UniqueFd folder(OpenAt(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        Remember(first, errno == ENOTDIR ? ELOOP : errno);
        return;
    }
    // The folder was looked at by name; a drive mounted on it since then is seen only in the
    // folder actually opened, and is left alone.
    MountIdentity opened;
    if (!MountIdentityAt(folder.get(), "", opened)) {
        Remember(first, errno);
        return;
    }
    if (!SameMount(opened, run.top)) {
        run.mountMet = true;
        return;
    }
    DeleteContents(folder.get(), run);
    folder.Reset();
    if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        Remember(first, errno);
    }
}

}  // namespace

Status DeleteTreeAt(LocatedPath& where) {
    const int parent = where.folder.get();
    const char* name = where.name.c_str();
    struct stat st;
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? Status::Ok() : Status::Fail(errno);
    }
    if (S_ISLNK(st.st_mode)) return Status::Fail(ELOOP);
    if (!S_ISDIR(st.st_mode)) return Status::Fail(ENOTDIR);

    // A drive mounted on the folder itself: its contents are the drive's.
    Deletion run;
    MountIdentity holder;
    if (!MountIdentityAt(parent, name, run.top) || !MountIdentityAt(parent, "", holder)) {
        return Status::Fail(errno);
    }
    if (!SameMount(run.top, holder)) return Status::Fail(kMountedDriveError);
    DeleteFolder(parent, where.name, st, run);
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        return Status::Ok();
    }
    if (run.mountMet) return Status::Fail(kMountedDriveError);
    return run.first.ok() ? Status::Fail(ENOTEMPTY) : run.first;
}

}  // namespace twinfold::platform

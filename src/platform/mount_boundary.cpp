/*
 * Reads the mount identity of an entry of an open folder, and judges the names a drive keeps at
 * its root. Walks and listings compare these identities with SameMount and IsMountRoot to find
 * where one mount ends. DriveOwnsEntry confirms a name that IsDriveRootEntryName let through;
 * whether the folder really is a mount root is left to the caller.
 */
#include "platform/mount_boundary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace twinfold::platform {

bool MountIdentityAt(int folder, const char* name, MountIdentity& out) {
    const bool self = name == nullptr || name[0] == 0;
#if defined(STATX_MNT_ID)
    struct statx st;
    const int flags = AT_SYMLINK_NOFOLLOW | (self ? AT_EMPTY_PATH : 0);
    if (statx(folder, self ? "" : name, flags, STATX_INO | STATX_MNT_ID, &st) == 0) {
        out.device = makedev(st.stx_dev_major, st.stx_dev_minor);
        out.inode = st.stx_ino;
        // Set only when the kernel filled the field; SameMount then ignores the mount id of any
        // side that lacks it.
        out.hasMountId = (st.stx_mask & STATX_MNT_ID) != 0;
        out.mountId = out.hasMountId ? st.stx_mnt_id : 0;
        return true;
    }
#endif
    // Reached when statx fails or is not built in. Without a mount id, bind mounts of one device
    // look alike.
    struct stat plain;
    const int result =
        self ? fstat(folder, &plain) : fstatat(folder, name, &plain, AT_SYMLINK_NOFOLLOW);
    if (result != 0) return false;
    out.device = plain.st_dev;
    out.inode = plain.st_ino;
    out.hasMountId = false;
    out.mountId = 0;
    return true;
}

bool SameMount(const MountIdentity& a, const MountIdentity& b) {
    if (a.device != b.device) return false;
    return !(a.hasMountId && b.hasMountId) || a.mountId == b.mountId;
}

bool IsMountRoot(int folder) {
    MountIdentity self;
    MountIdentity parent;
    // The parent is read through "..", so at a mount root it lies on the mount this one is mounted
    // on.
    if (!MountIdentityAt(folder, "", self) || !MountIdentityAt(folder, "..", parent)) return false;
    // "/" is its own parent.
    return !SameMount(self, parent) || self.inode == parent.inode;
}

bool IsDriveRootEntryName(std::string_view name) {
    if (name == "lost+found" || name == ".Trash") return true;
    constexpr std::string_view kTrashPrefix = ".Trash-";
    // The prefix alone fails the size test, so at least one digit must follow it.
    if (name.size() <= kTrashPrefix.size() || name.substr(0, kTrashPrefix.size()) != kTrashPrefix)
        return false;
    for (char c : name.substr(kTrashPrefix.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

bool DriveOwnsEntry(std::string_view name, uint32_t mode, uint32_t owner) {
    if (!S_ISDIR(mode) || !IsDriveRootEntryName(name)) return false;
    if (name == "lost+found") return owner == 0;
    if (name == ".Trash") return (mode & S_ISVTX) != 0;
    return true;  // .Trash-<uid>
}

}  // namespace twinfold::platform

#pragma once
// Where one mounted file system ends and another begins. A folder on which a drive (or a bind
// mount) is mounted belongs to that drive: a recursive delete or clear that met it would wipe
// the drive, so such walks stop at it.

#include <sys/types.h>

#include <cstdint>
#include <string_view>

namespace twinfold::platform {

struct MountIdentity {
    dev_t device = 0;
    uint64_t inode = 0;
    uint64_t mountId = 0;  // tells bind mounts of one file system apart
    bool hasMountId = false;
};

// The identity of the entry `name` of the open folder, not following a link; an empty name
// stands for the folder itself. False when it cannot be read.
bool MountIdentityAt(int folder, const char* name, MountIdentity& out);

// Whether both lie on the same mount.
bool SameMount(const MountIdentity& a, const MountIdentity& b);

// Whether the open folder is the root of a mounted file system ("/" included).
bool IsMountRoot(int folder);

// Whether the name is one a drive keeps at its root for itself: lost+found, .Trash and
// .Trash-<uid>. Only a candidate: DriveOwnsEntry decides.
bool IsDriveRootEntryName(std::string_view name);

// Whether an entry of that name at a drive's root, with that st_mode and owner, is the drive's
// own rather than the user's: a lost+found folder of root's, a .Trash folder with the sticky
// bit that the desktop shares, a .Trash-<uid> folder. A plain .Trash is the user's.
bool DriveOwnsEntry(std::string_view name, uint32_t mode, uint32_t owner);

}  // namespace twinfold::platform

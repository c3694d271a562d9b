#pragma once
// The mounted file systems: what stands where the drive letters stood.

#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace twinfold::platform {

struct MountedFileSystem {
    std::string device;      // e.g. "/dev/sdb1"
    std::string mountPoint;  // e.g. "/media/user/USB", escapes undone
    std::string type;        // e.g. "ext4", "vfat"
};

// Every line of a mount table in the /proc/self/mounts format, in table order.
std::vector<MountedFileSystem> ParseMountTable(const std::string& text);

// Kernel and memory file systems (proc, sysfs, cgroup, devpts, tmpfs...) and whatever is
// mounted below /proc, /sys or /dev: nothing a user keeps files on.
bool IsPseudoFileSystem(const MountedFileSystem& entry);

// The volumes to offer as drives: "/" first, then the others in table order; pseudo file
// systems left out, each mount point once. Empty when the table cannot be read.
std::vector<MountedFileSystem> ListVolumes();
std::vector<MountedFileSystem> VolumesOf(const std::vector<MountedFileSystem>& table);

// The longest mount point of the table that holds `realPath` (an absolute path without links).
std::string LongestMountPoint(const std::vector<MountedFileSystem>& table,
                              const std::string& realPath);

// The mount point holding the path's nearest existing ancestor ("/" when unknown).
std::string MountPointOfPath(const std::string& path);

// Contents of /proc/self/mounts (empty when unreadable).
std::string ReadMountTable();

// /proc/self/mounts kept open to learn of mounts and unmounts: the descriptor polls with POLLPRI
// (and POLLERR) once the table changed since it was last polled. Invalid when it cannot be opened.
UniqueFd OpenMountTableWatch();
// The table read again from the start of that descriptor (empty when unreadable).
std::string ReadMountTable(int fd);

}  // namespace twinfold::platform

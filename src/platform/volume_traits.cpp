#include "platform/volume_traits.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>

#include "platform/file_system_ops.h"
#include "platform/mounts.h"
#include "platform/path_walk.h"

namespace twinfold::platform {

namespace {

constexpr int64_t kFatLargestFile = 4294967295;  // 4 GiB - 1

// The name with every ASCII letter in the other case; empty when it has none.
std::string OtherCase(const std::string& name) {
    std::string flipped = name;
    bool changed = false;
    for (char& c : flipped) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
            changed = true;
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
            changed = true;
        }
    }
    return changed ? flipped : std::string();
}

// Whether the folder's file system finds its entries under another letter case: asked of one
// of its names, when it has a name with letters. The answer of a lookup alone is not enough
// (some drivers give each spelling an inode of its own), so a spelling that exists must also be
// missing from the folder's own listing.
std::optional<bool> CaseIgnoredIn(const std::string& folder, dev_t device) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return std::nullopt;
    std::set<std::string> names;
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
    const std::string base = folder == "/" ? std::string() : folder;
    for (const std::string& name : names) {
        const std::string flipped = OtherCase(name);
        if (flipped.empty() || names.count(flipped)) continue;
        struct stat st;
        if (lstat((base + "/" + name).c_str(), &st) != 0 || st.st_dev != device) continue;
        if (lstat((base + "/" + flipped).c_str(), &st) == 0) return true;
        if (errno == ENOENT) return false;
    }
    return std::nullopt;
}

// The file system inside a block device, by the udev database or, where the device may be
// read, by its first sector. Empty when neither tells.
std::string TypeOfDevice(const std::string& device) {
    struct stat st;
    if (stat(device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return {};
    std::ifstream udev("/run/udev/data/b" + std::to_string(major(st.st_rdev)) + ":" +
                       std::to_string(minor(st.st_rdev)));
    std::string line;
    while (std::getline(udev, line)) {
        if (line.rfind("E:ID_FS_TYPE=", 0) == 0) return line.substr(13);
    }
    UniqueFd fd(OpenAt(AT_FDCWD, device.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return {};
    char sector[512];
    if (pread(fd.get(), sector, sizeof sector, 0) != static_cast<ssize_t>(sizeof sector)) return {};
    if (std::memcmp(sector + 3, "EXFAT   ", 8) == 0) return "exfat";
    if (std::memcmp(sector + 3, "NTFS    ", 8) == 0) return "ntfs";
    if (std::memcmp(sector + 82, "FAT32   ", 8) == 0 || std::memcmp(sector + 54, "FAT1", 4) == 0) {
        return "vfat";
    }
    return {};
}

}  // namespace

bool ModesNeverKept(int error) {
    return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

VolumeTraits TraitsOfType(const std::string& type) {
    VolumeTraits traits;
    traits.type = type;
    const bool fat = type == "vfat" || type == "msdos" || type == "fat" || type == "umsdos";
    const bool exfat = type == "exfat" || type == "fuse.exfat";
    if (fat || exfat) {
        traits.ignoresCase = true;
        traits.windowsNames = true;
        traits.localTime = true;
        traits.dosTimeRange = true;
        traits.keepsPermissionBits = false;
        traits.keepsLinks = false;
        traits.keepsExtendedAttributes = false;
        if (fat) traits.maxFileSize = kFatLargestFile;
    }
    return traits;
}

VolumeTraits DescribeVolumeOf(const std::string& folder) {
    const std::string existing = NearestExistingAncestor(folder);
    char resolved[PATH_MAX];
    if (realpath(existing.c_str(), resolved) == nullptr) return {};
    const std::string real = resolved;
    const std::vector<MountedFileSystem> table = ParseMountTable(ReadMountTable());
    const std::string mountPoint = LongestMountPoint(table, real);
    MountedFileSystem mounted;
    for (const MountedFileSystem& entry : table) {
        if (entry.mountPoint == mountPoint) mounted = entry;  // a later mount hides an earlier
    }
    std::string type = mounted.type;
    // Drivers in user space all mount as "fuseblk": the device says what it holds.
    if (type == "fuseblk") {
        const std::string inside = TypeOfDevice(mounted.device);
        if (!inside.empty()) type = inside;
    }
    VolumeTraits traits = TraitsOfType(type);
    traits.keepsOwners = traits.keepsPermissionBits && geteuid() == 0;

    struct stat st;
    if (stat(real.c_str(), &st) != 0) return traits;
    // The nearest folder first; then the folders above it on the same file system.
    for (std::string at = real;; at = ParentOf(at)) {
        struct stat here;
        if (stat(at.c_str(), &here) != 0 || here.st_dev != st.st_dev) break;
        if (const std::optional<bool> ignored = CaseIgnoredIn(at, st.st_dev)) {
            traits.ignoresCase = *ignored;
            break;
        }
        if (at == "/" || at == mountPoint) break;
    }
    return traits;
}

}  // namespace twinfold::platform

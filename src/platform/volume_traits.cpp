#include "platform/volume_traits.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/temporary_name.h"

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

bool IsNetworkOrUserSpace(const std::string& type) {
    static const std::set<std::string> network = {"nfs",  "nfs4",      "cifs",  "smb3",  "smbfs",
                                                  "9p",   "ceph",      "afs",   "ncpfs", "davfs",
                                                  "coda", "glusterfs", "lustre"};
    return type.rfind("fuse.", 0) == 0 || type == "fuse" || network.count(type) > 0;
}

std::optional<bool> ProbeLinkTimes(int folder) {
    std::string name;
    // The target is a name of our temporary pattern that nobody makes, so it never exists.
    const Status made = CreateTemporary(name, [folder](const std::string& candidate) {
        return symlinkat(".twinfold-probe.part", folder, candidate.c_str()) == 0 ? 0 : errno;
    });
    if (!made) return std::nullopt;
    constexpr time_t kProbeTime = 1000000000;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {kProbeTime, 0}};
    bool kept = utimensat(folder, name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
    struct stat st;
    if (kept) {
        kept = fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
               st.st_mtim.tv_sec == kProbeTime;
    }
    unlinkat(folder, name.c_str(), 0);
    return kept;
}

std::optional<bool> ProbeOwners(int folder) {
    std::string name;
    UniqueFd file;
    const Status made = CreateTemporary(name, [&](const std::string& candidate) {
        const int fd = OpenAt(folder, candidate.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return errno;
        file.Reset(fd);
        return 0;
    });
    if (!made) return std::nullopt;
    // Given to someone else than the share made it for: root, or nobody when it is root's.
    struct stat st;
    if (fstat(file.get(), &st) != 0) {
        unlinkat(folder, name.c_str(), 0);
        return std::nullopt;
    }
    const uid_t someoneElse = st.st_uid == 0 ? 65534 : 0;
    const bool kept = fchown(file.get(), someoneElse, someoneElse) == 0 &&
                      fstat(file.get(), &st) == 0 && st.st_uid == someoneElse;
    unlinkat(folder, name.c_str(), 0);
    return kept;
}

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
        traits.timeStepNsec = fat ? 2'000'000'000 : type == "exfat" ? 10'000'000 : 1'000'000'000;
    } else if (IsNetworkOrUserSpace(type)) {
        traits.timeStepNsec = 1'000'000'000;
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
    // A driver in user space (exfat-fuse) may keep whole seconds only, whatever the format can.
    if (IsNetworkOrUserSpace(mounted.type) || mounted.type == "fuseblk") {
        traits.timeStepNsec = std::max<int64_t>(traits.timeStepNsec, 1'000'000'000);
    }
    traits.keepsOwners = traits.keepsPermissionBits && geteuid() == 0;
    if (traits.ignoresCase) traits.caseMerges = CaseMergesIn(real);
    // Asking for an attribute nobody sets tells, without writing, whether the drive keeps any.
    char unused;
    if (IsNetworkOrUserSpace(type) &&
        lgetxattr(real.c_str(), "user.twinfold.probe", &unused, sizeof unused) < 0 &&
        (errno == ENOTSUP || errno == EOPNOTSUPP)) {
        traits.keepsExtendedAttributes = false;
    }
    if (IsNetworkOrUserSpace(type) && traits.keepsLinks) {
        // Asked in the folder itself, once per run: a share may be writable only there.
        UniqueFd folderFd(OpenAt(AT_FDCWD, real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folderFd.valid()) {
            if (const std::optional<bool> kept = ProbeLinkTimes(folderFd.get()))
                traits.keepsLinkTimes = *kept;
            if (traits.keepsOwners) {
                if (const std::optional<bool> kept = ProbeOwners(folderFd.get())) {
                    traits.keepsOwners = *kept;
                    traits.refusesOwners = !*kept;
                }
            }
        }
    }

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

// The freedesktop.org Trash: the entry is renamed into files/ of a trash on its own file
// system, and info/<name>.trashinfo tells the desktop where it came from. Nothing is ever
// deleted for good: when no trash can take the entry, the move fails. A folder holding a
// mounted drive is never moved whole.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/file_system_ops.h"
#include "platform/mount_boundary.h"
#include "platform/mounts.h"
#include "platform/places.h"

namespace twinfold::platform {

namespace {

constexpr size_t kNameMax = 255;
constexpr char kInfoSuffix[] = ".trashinfo";

struct TrashPlace {
    std::string folder;        // the trash folder holding files/ and info/
    std::string recordedPath;  // what goes to Path=
};

Status Errno() {
    return Status::Fail(errno);
}

// The names of an open folder but "." and "..", read before anything in it moves; as many as
// could be read.
std::vector<std::string> NamesIn(int folder) {
    std::vector<std::string> names;
    const int copy = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return names;
    DIR* dir = fdopendir(copy);
    if (dir == nullptr) {
        close(copy);
        return names;
    }
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

std::string PercentEncode(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            text += c;
        } else {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
    }
    return text;
}

std::string LocalTimestamp() {
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Creates the folder and its missing parents, new ones readable by the owner only.
Status MakePrivateFolders(const std::string& path) {
    std::string prefix = path[0] == '/' ? "" : ".";
    for (const std::string& part : SplitComponents(path)) {
        prefix += "/" + part;
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return Errno();
    }
    return Status::Ok();
}

Status DeviceOf(const std::string& path, dev_t& device) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return Errno();
    device = st.st_dev;
    return Status::Ok();
}

std::string HomeTrashFolder() {
    const char* dataHome = getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return StripTrailingSlashes(dataHome) + "/Trash";
    }
    return StripTrailingSlashes(HomeDir()) + "/.local/share/Trash";
}

// $topdir/.Trash-$uid of the file system holding `fullPath`. The shared $topdir/.Trash is
// never used: it would need the sticky-bit checks, and the per-user folder serves as well.
Status TopdirTrash(const std::string& fullPath, dev_t device, TrashPlace& place) {
    const std::string topdir = MountPointOfPath(ParentOf(fullPath));
    dev_t topDevice = 0;
    if (!DeviceOf(topdir, topDevice) || topDevice != device) return Status::Fail(EXDEV);
    const std::string base = topdir == "/" ? "" : topdir;
    place.folder = base + "/.Trash-" + std::to_string(getuid());
    if (mkdir(place.folder.c_str(), 0700) != 0 && errno != EEXIST) return Errno();
    struct stat st;
    if (lstat(place.folder.c_str(), &st) != 0) return Errno();
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return Status::Fail(EPERM);
    place.recordedPath = fullPath.substr(base.size() + 1);
    return Status::Ok();
}

Status ChooseTrash(const std::string& fullPath, dev_t device, TrashPlace& place) {
    const std::string home = HomeTrashFolder();
    dev_t homeDevice = 0;
    if (DeviceOf(NearestExistingAncestor(home), homeDevice) && homeDevice == device) {
        place.folder = home;
        place.recordedPath = fullPath;
        return Status::Ok();
    }
    return TopdirTrash(fullPath, device, place);
}

// "name", "name.2", "name.3"... keeping an extension at the end and the info file's name
// within the length limit.
std::string CandidateName(const std::string& name, int number) {
    const size_t dot = name.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && name.size() - dot < 32;
    std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : "";
    const std::string counter = number > 1 ? "." + std::to_string(number) : "";
    const size_t room = kNameMax - (sizeof kInfoSuffix - 1) - extension.size() - counter.size();
    if (stem.size() > room) stem.resize(room);
    return stem + counter + extension;
}

Status WriteInfo(int fd, const TrashPlace& place) {
    const std::string text = "[Trash Info]\nPath=" + PercentEncode(place.recordedPath) +
                             "\nDeletionDate=" + LocalTimestamp() + "\n";
    size_t offset = 0;
    while (offset < text.size()) {
        const ssize_t written = write(fd, text.data() + offset, text.size() - offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return Errno();
        }
        offset += static_cast<size_t>(written);
    }
    return Status::Ok();
}

Status RenameNoReplace(const std::string& from, int folder, const std::string& name) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
        return Status::Ok();
    }
    if (errno != EINVAL && errno != ENOSYS) return Errno();
#endif
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return Status::Fail(EEXIST);
    if (renameat(AT_FDCWD, from.c_str(), folder, name.c_str()) != 0) return Errno();
    return Status::Ok();
}

// Reserves a name with its info file (O_EXCL), then moves the entry under that name.
Status MoveInto(const std::string& fullPath, const TrashPlace& place) {
    Status status = MakePrivateFolders(place.folder + "/files");
    if (status) status = MakePrivateFolders(place.folder + "/info");
    if (!status) return status;
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd files(OpenAt(AT_FDCWD, (place.folder + "/files").c_str(), flags));
    UniqueFd info(OpenAt(AT_FDCWD, (place.folder + "/info").c_str(), flags));
    if (!files.valid() || !info.valid()) return Errno();

    const std::string name = LastNameOf(fullPath);
    for (int number = 1; number < 100000; ++number) {
        const std::string candidate = CandidateName(name, number);
        const std::string infoName = candidate + kInfoSuffix;
        UniqueFd infoFile(OpenAt(info.get(), infoName.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFile.valid()) {
            if (errno == EEXIST) continue;
            return Errno();
        }
        const auto dropInfo = [&] { unlinkat(info.get(), infoName.c_str(), 0); };
        struct stat st;
        if (fstatat(files.get(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            dropInfo();  // an entry without its info file holds this name
            continue;
        }
        status = WriteInfo(infoFile.get(), place);
        if (status && close(infoFile.Release()) != 0) status = Errno();
        if (status) status = RenameNoReplace(fullPath, files.get(), candidate);
        if (status) return status;
        dropInfo();
        if (status.error != EEXIST) return status;
    }
    return Status::Fail(EEXIST);
}

Status MoveOne(const std::string& fullPath) {
    struct stat st;
    if (lstat(fullPath.c_str(), &st) != 0) return Errno();
    TrashPlace place;
    const Status chosen = ChooseTrash(fullPath, st.st_dev, place);
    if (!chosen) return chosen;
    return MoveInto(fullPath, place);
}

// Whether a drive is mounted at `path` or below it, as the mount table tells.
bool HoldsMount(const std::vector<std::string>& mounts, const std::string& path) {
    for (const std::string& at : mounts) {
        if (at == path || (at.size() > path.size() && at.compare(0, path.size(), path) == 0 &&
                           at[path.size()] == '/')) {
            return true;
        }
    }
    return false;
}

// A folder holding a mounted drive is never renamed away: the drive would go with it, and
// emptying the Trash would wipe it. Its other entries go one by one; the mount point and the
// folders holding it stay, and the move fails with kMountedDriveError.
Status MoveAroundMounts(const std::string& fullPath, const std::vector<std::string>& mounts) {
    UniqueFd folder(
        OpenAt(AT_FDCWD, fullPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) return Errno();
    MountIdentity own;
    if (!MountIdentityAt(folder.get(), "", own)) return Errno();
    for (const std::string& name : NamesIn(folder.get())) {
        const std::string child = fullPath + "/" + name;
        struct stat st;
        if (fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            MountIdentity here;
            // Another drive's folder stays as it is, whatever the table says.
            if (!MountIdentityAt(folder.get(), name.c_str(), here) || !SameMount(here, own)) {
                continue;
            }
            if (HoldsMount(mounts, child)) {
                MoveAroundMounts(child, mounts);
                continue;
            }
        }
        // What would not go stays beside the mount point; the caller names the drive.
        MoveOne(child);
    }
    return Status::Fail(kMountedDriveError);
}

}  // namespace

Status MoveToFreedesktopTrash(const std::string& path) {
    const std::string p = StripTrailingSlashes(path);
    const std::string name = LastNameOf(p);
    if (p.empty()) return Status::Fail(ENOENT);
    if (name.empty() || name == "." || name == ".." || p == "/") return Status::Fail(EINVAL);

    // The real folder, so that Path= leads back to it whatever links the caller went through.
    char parent[PATH_MAX];
    if (realpath(ParentOf(p).c_str(), parent) == nullptr) return Errno();
    const std::string parentPath = parent;
    const std::string fullPath = (parentPath == "/" ? "" : parentPath) + "/" + name;

    struct stat st;
    if (lstat(fullPath.c_str(), &st) != 0) return Errno();
    if (S_ISDIR(st.st_mode)) {
        MountIdentity entry;
        MountIdentity holder;
        UniqueFd parentFd(OpenAt(AT_FDCWD, parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!parentFd.valid() || !MountIdentityAt(parentFd.get(), name.c_str(), entry) ||
            !MountIdentityAt(parentFd.get(), "", holder)) {
            return Errno();
        }
        if (!SameMount(entry, holder)) return Status::Fail(kMountedDriveError);
        std::vector<std::string> mounts;
        for (const MountedFileSystem& mount : ParseMountTable(ReadMountTable()))
            mounts.push_back(mount.mountPoint);
        if (HoldsMount(mounts, fullPath)) return MoveAroundMounts(fullPath, mounts);
    }
    return MoveOne(fullPath);
}

}  // namespace twinfold::platform

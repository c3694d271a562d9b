/*
 * Finds and prepares the program's state folder, appends lines to shared state files, and names
 * the file system that holds a folder in a way meant to survive remounts. LockStateFile runs
 * MakeStateDir before FileLock::Acquire, and AppendToFile relies on callers holding that lock.
 * FileSystemIdentity tries a /dev/disk/by-uuid link, then the mount table for network or
 * user-space mounts, then the statfs id, then the device number. FileSystem::IdentityOf only
 * forwards to it. A missing file reads as empty or as size zero rather than as a failure.
 */
#include "platform/state_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/mounts.h"
#include "platform/places.h"
#include "platform/unique_fd.h"
#include "platform/volume_traits.h"

namespace twinfold::platform {

namespace {

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The UUID whose /dev/disk/by-uuid link leads to the block device `device` (st_rdev).
std::string UuidOfDevice(dev_t device) {
    const char* folder = "/dev/disk/by-uuid";
    DIR* dir = opendir(folder);
    if (dir == nullptr) return {};
    std::string found;
    while (dirent* entry = readdir(dir)) {
        // Skips "." and ".." along with any other hidden entry.
        if (entry->d_name[0] == '.') continue;
        struct stat info;
        const std::string path = std::string(folder) + "/" + entry->d_name;
        // stat follows each by-uuid symlink, so st_rdev is the number of the block device it leads
        // to, and that is compared with the caller's st_dev.
        if (stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode) && info.st_rdev == device) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

std::string StateDir() {
    const char* state = getenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME falls through to the home-based path.
    if (state != nullptr && state[0] == '/')
        return WithoutTrailingSlashes(state) + "/velmor-twinfold";
    const std::string home = HomeDir();
    // With home "/", plain concatenation would give "//.local/...", so the prefix is dropped and
    // the result is "/.local/state/velmor-twinfold".
    return (home == "/" ? "" : home) + "/.local/state/velmor-twinfold";
}

Status MakeStateDir(const std::string& folder) {
    std::string prefix;
    size_t start = 0;
    while (start < folder.size()) {
        // The search starts past `start`, so the slash just reached is not found again; for "/a/b"
        // the prefixes made are "/a" and then "/a/b".
        size_t slash = folder.find('/', start + 1);
        if (slash == std::string::npos) slash = folder.size();
        prefix = folder.substr(0, slash);
        start = slash;
        if (prefix.empty()) continue;
        // EEXIST is tolerated for ancestors that already exist, and those keep their current mode.
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return Status::Fail(errno);
    }
    struct stat info;
    // EEXIST also covers a file standing in the folder's place, so the final path is checked again
    // here.
    if (stat(folder.c_str(), &info) != 0) return Status::Fail(errno);
    if (!S_ISDIR(info.st_mode)) return Status::Fail(ENOTDIR);
    // A folder made by an earlier run under sudo is there but is not ours to write in.
    return access(folder.c_str(), W_OK | X_OK) == 0 ? Status::Ok() : Status::Fail(errno);
}

Status LockStateFile(const std::string& folder, const std::string& path, FileLock& lock,
                     std::string& where) {
    where = folder;
    if (Status made = MakeStateDir(folder); !made) return made;
    where = path + ".lock";
    if (Status locked = FileLock::Acquire(where, lock); !locked) return locked;
    where.clear();
    return Status::Ok();
}

Status AppendToFile(const std::string& path, const std::string& bytes) {
    // Non-blocking: a FIFO put in the file's place must not hang the program.
    UniqueFd fd(open(path.c_str(),
                     O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!fd.valid()) return Status::Fail(errno);
    struct stat info;
    if (fstat(fd.get(), &info) != 0) return Status::Fail(errno);
    if (!S_ISREG(info.st_mode)) return Status::NotRegularFile();
    // The size before writing serves both the torn-line check and the truncation if a write fails.
    const off_t before = info.st_size;
    // A line torn by an earlier failure must not swallow this one.
    std::string text;
    char last = '\n';
    // pread leaves the file offset alone, and O_APPEND puts every write at the end in any case.
    if (before > 0 && pread(fd.get(), &last, 1, before - 1) != 1) return Status::Fail(errno);
    if (last != '\n') text = "\n";
    text += bytes;
    size_t done = 0;
    // A short write is followed by another write of the remainder until the whole text is out.
    while (done < text.size()) {
        const ssize_t n = write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0) {
            // An interrupted write is retried without truncating anything.
            if (errno == EINTR) continue;
            const int error = errno;
            // Back to where this append began, so no half line stays behind.
            if (done > 0 && ftruncate(fd.get(), before) != 0) {
                // The torn part stays; the next append starts on a fresh line after it.
            }
            return Status::Fail(error);
        }
        done += static_cast<size_t>(n);
    }
    return Status::Ok();
}

Status SizeOfFile(const std::string& path, int64_t& size) {
    struct stat info;
    size = 0;
    // A missing file counts as success with size 0; any other error fails and also leaves size at
    // 0.
    if (stat(path.c_str(), &info) != 0) return errno == ENOENT ? Status::Ok() : Status::Fail(errno);
    size = info.st_size;
    return Status::Ok();
}

Status RenameFile(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0 ? Status::Ok() : Status::Fail(errno);
}

Status ReadTextFile(const std::string& path, std::string& text, size_t maxBytes) {
    std::vector<uint8_t> bytes;
    bool opened = false;
    text.clear();
    const Status status = ReadWholeFile(path, bytes, maxBytes, &opened);
    // ENOENT from ReadWholeFile becomes success with text left empty.
    if (!status) return status.error == ENOENT ? Status::Ok() : status;
    text.assign(bytes.begin(), bytes.end());
    return Status::Ok();
}

std::string FileSystemIdentity(const std::string& folder) {
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) return {};
    const std::string uuid = UuidOfDevice(info.st_dev);
    if (!uuid.empty()) return "uuid:" + uuid;
    // A share has no UUID, and its anonymous device number changes with the order of mounts:
    // it is known by what is mounted (user@host:/path, server:/export, //server/share).
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real) != nullptr) {
        const std::vector<MountedFileSystem> table = ParseMountTable(ReadMountTable());
        const std::string at = LongestMountPoint(table, real);
        const MountedFileSystem* mounted = nullptr;
        for (const MountedFileSystem& entry : table) {
            // The assignment keeps the last entry with that mount point, because a later mount
            // covers an earlier one.
            if (entry.mountPoint == at) mounted = &entry;  // a later mount hides an earlier
        }
        if (mounted != nullptr && IsNetworkOrUserSpace(mounted->type) && !mounted->device.empty())
            return "mount:" + mounted->type + ":" + mounted->device;
    }
    struct statfs fs;
    char text[64];
    if (statfs(folder.c_str(), &fs) == 0) {
        int words[2];
        static_assert(sizeof(words) == sizeof(fs.f_fsid));
        std::memcpy(words, &fs.f_fsid, sizeof(words));
        // An fsid whose two words are both zero is not used, and the major:minor pair is returned
        // instead.
        if (words[0] != 0 || words[1] != 0) {
            // Each word is printed as 8 hex digits, giving 16 digits after "fsid:".
            std::snprintf(text, sizeof(text), "fsid:%08x%08x", static_cast<unsigned>(words[0]),
                          static_cast<unsigned>(words[1]));
            return text;
        }
    }
    std::snprintf(text, sizeof(text), "dev:%u:%u", major(info.st_dev), minor(info.st_dev));
    return text;
}

std::string FileSystem::IdentityOf(const std::string& folder) {
    return FileSystemIdentity(folder);
}

}  // namespace twinfold::platform

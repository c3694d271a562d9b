/*
 * Turns the kernel's mount table into MountedFileSystem entries, and answers which volumes to
 * offer and which mount holds a path. ReadMountTable fetches the text and ParseMountTable splits
 * it. VolumesOf, LongestMountPoint and IsPseudoFileSystem work only on the parsed list, so they
 * can be fed any table text. The watch descriptor and ReadMountTable(fd) go together: the caller
 * polls the descriptor and reads the table again from it when it signals a change.
 */
#include "platform/mounts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <sstream>

#include "platform/file_system_ops.h"

namespace twinfold::platform {

namespace {

// The table writes space, tab, newline and backslash as octal escapes ("\040").
std::string Unescape(const std::string& field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        // Only a backslash followed by three octal digits, the first at most 3, is decoded, so the
        // value fits one byte: "\040" gives 0*64 + 4*8 + 0 = 32. Any other backslash is kept as it
        // is.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
            field[i + 3] >= '0' && field[i + 3] <= '7') {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

bool StartsWithFolder(const std::string& path, const std::string& folder) {
    // The folder must be followed by a slash, so "/media/a" does not hold "/media/ab". A folder of
    // "/" never matches here, so callers test it on its own.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

}  // namespace

std::vector<MountedFileSystem> ParseMountTable(const std::string& text) {
    std::vector<MountedFileSystem> table;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        MountedFileSystem entry;
        // Only the first three fields are used; a line with fewer is skipped.
        if (!(fields >> entry.device >> entry.mountPoint >> entry.type)) continue;
        entry.device = Unescape(entry.device);
        entry.mountPoint = Unescape(entry.mountPoint);
        table.push_back(std::move(entry));
    }
    return table;
}

bool IsPseudoFileSystem(const MountedFileSystem& entry) {
    static const std::set<std::string> kPseudoTypes = {
        "autofs",          "binfmt_misc", "bpf",          "cgroup",     "cgroup2",
        "configfs",        "debugfs",     "devpts",       "devtmpfs",   "efivarfs",
        "fusectl",         "hugetlbfs",   "mqueue",       "nsfs",       "proc",
        "pstore",          "ramfs",       "rpc_pipefs",   "securityfs", "selinuxfs",
        "squashfs",        "sysfs",       "tmpfs",        "tracefs",    "nfsd",
        "fuse.gvfsd-fuse", "fuse.portal", "fuse.snapfuse"};
    if (kPseudoTypes.count(entry.type) != 0) return true;
    // Covers the mount point itself and anything below it, but not a name such as "/device".
    for (const char* system : {"/proc", "/sys", "/dev"}) {
        if (entry.mountPoint == system || StartsWithFolder(entry.mountPoint, system)) return true;
    }
    return false;
}

std::vector<MountedFileSystem> VolumesOf(const std::vector<MountedFileSystem>& table) {
    std::vector<MountedFileSystem> volumes;
    std::set<std::string> seen;
    for (const MountedFileSystem& entry : table) {
        // The first line for "/" supplies its device and type. It goes in even when its type
        // counts as pseudo.
        if (entry.mountPoint == "/") {
            volumes.insert(volumes.begin(), MountedFileSystem{entry.device, "/", entry.type});
            seen.insert("/");
            break;
        }
    }
    for (const MountedFileSystem& entry : table) {
        // seen keeps the first entry of each mount point, and "/" is already in it, so "/" is not
        // added twice.
        if (IsPseudoFileSystem(entry) || !seen.insert(entry.mountPoint).second) continue;
        volumes.push_back(entry);
    }
    return volumes;
}

std::vector<MountedFileSystem> ListVolumes() {
    return VolumesOf(ParseMountTable(ReadMountTable()));
}

std::string LongestMountPoint(const std::vector<MountedFileSystem>& table,
                              const std::string& realPath) {
    std::string best = "/";
    for (const MountedFileSystem& entry : table) {
        const std::string& point = entry.mountPoint;
        const bool holds = point == "/" || realPath == point || StartsWithFolder(realPath, point);
        // ">=": a later mount on the same point hides the earlier one.
        if (holds && point.size() >= best.size()) best = point;
    }
    return best;
}

std::string MountPointOfPath(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath needs an existing path, hence the nearest existing ancestor; when even that fails,
    // "/" is assumed.
    if (realpath(NearestExistingAncestor(path).c_str(), resolved) == nullptr) return "/";
    return LongestMountPoint(ParseMountTable(ReadMountTable()), resolved);
}

std::string ReadMountTable() {
    const UniqueFd fd(open("/proc/self/mounts", O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return {};
    return ReadMountTable(fd.get());
}

UniqueFd OpenMountTableWatch() {
    return UniqueFd(open("/proc/self/mounts", O_RDONLY | O_CLOEXEC));
}

std::string ReadMountTable(int fd) {
    // The kernel makes this file up as it is read: one pass from the start to the end.
    if (lseek(fd, 0, SEEK_SET) != 0) return {};
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        // A read error after some data also ends the loop, so the text returned may hold only what
        // was read before it.
        if (count <= 0) break;
        text.append(buffer, static_cast<size_t>(count));
    }
    return text;
}

}  // namespace twinfold::platform

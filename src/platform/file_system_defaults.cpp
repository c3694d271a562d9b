// What a file system that cannot tell or do more answers: used by the test doubles.

#include <sys/stat.h>

#include <cerrno>

#include "platform/file_system.h"

namespace twinfold::platform {

// Only the four special file types map to a kind; a regular file, folder, link or a fileType of 0
// gives None.
SpecialKind SpecialKindOf(const EntryInfo& entry) {
    switch (entry.fileType) {
        case S_IFIFO:
            return SpecialKind::Fifo;
        case S_IFSOCK:
            return SpecialKind::Socket;
        case S_IFCHR:
            return SpecialKind::CharDevice;
        case S_IFBLK:
            return SpecialKind::BlockDevice;
        default:
            return SpecialKind::None;
    }
}

// Without a way to follow links, the entry itself is reported, so a link stays a link here.
Status FileSystem::Stat(const std::string& path, EntryInfo& out) {
    return Lstat(path, out);
}

// No mounts are known, so nothing below `folder` is reported as belonging to another drive.
std::vector<std::string> FileSystem::MountPointsWithin(const std::string&) {
    return {};
}

// No FIFOs or device nodes can be made here.
Status FileSystem::MakeSpecial(const std::string&, const std::string&, uint32_t, uint32_t,
                               uint64_t) {
    return Status::Fail(ENOTSUP);
}

Status FileSystem::MakeHardLink(const std::string&, const std::string&, const std::string&) {
    return Status::Fail(ENOTSUP);
}

Status FileSystem::DriveCapacity(const std::string&, int64_t&) {
    return Status::Fail(ENOTSUP);
}

// Matches MakeSpecial above, which makes no device node.
bool FileSystem::MayMakeDevices() {
    return false;
}

}  // namespace twinfold::platform

// Folder handles as any file system can offer them: by path. The real file system keeps the
// folder open instead.

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/file_system.h"
#include "platform/path_walk.h"

namespace twinfold::platform {

// Trailing slashes are stripped on construction, so path() and PathOf never see "a/b/".
FolderHandle::FolderHandle(std::string path, std::string within)
    : path_(StripTrailingSlashes(path)), within_(std::move(within)) {}

// Example: path_ "/a/b" and name "c" give "/a/b/c"; path_ "/" gives "/c" rather than "//c".
std::string FolderHandle::PathOf(const std::string& name) const {
    return path_ == "/" ? "/" + name : path_ + "/" + name;
}

namespace {

// Rejects empty, ".", ".." and any name holding "/", so a by-name call can only reach a direct
// entry of the folder; each by-name method checks this first and fails with EINVAL.
bool IsBareName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

// The handle holds only the path and `within`, so later calls resolve the folder by path again.
// Lstat keeps a link in the last component from being followed: a link fails with ELOOP, any other
// non-folder with ENOTDIR.
Status FileSystem::OpenFolder(const std::string& path, const std::string& within,
                              std::unique_ptr<FolderHandle>& out) {
    EntryInfo info;
    const Status status = Lstat(path, info);
    if (!status) return status;
    if (info.kind != EntryKind::Folder) {
        return Status::Fail(info.kind == EntryKind::Link ? ELOOP : ENOTDIR);
    }
    out = std::make_unique<FolderHandle>(path, within);
    return Status::Ok();
}

Status FileSystem::OpenSubfolder(const FolderHandle& parent, const std::string& name,
                                 std::unique_ptr<FolderHandle>& out) {
    if (!IsBareName(name)) return Status::Fail(EINVAL);
    // The child handle inherits the parent's `within`, so confinement carries down the tree.
    return OpenFolder(parent.PathOf(name), parent.within(), out);
}

Status FileSystem::CopyFileInto(const std::string& source, const FolderHandle& folder,
                                const std::string& name, bool replace, const CopyProgress& progress,
                                RefusedAttributes* refused) {
    if (!IsBareName(name)) return Status::Fail(EINVAL);
    return CopyFile(source, folder.PathOf(name), folder.within(), replace, progress, refused);
}

Status FileSystem::MakeSubfolder(const FolderHandle& parent, const std::string& name,
                                 bool& created) {
    // Reset first, so every failing return leaves `created` false.
    created = false;
    if (!IsBareName(name)) return Status::Fail(EINVAL);
    const std::string path = parent.PathOf(name);
    EntryInfo info;
    const Status there = Lstat(path, info);
    // An existing folder is success with `created` still false. Any failed Lstat, not only ENOENT,
    // falls through to MakeFolder.
    if (there) {
        if (info.kind == EntryKind::Folder) return Status::Ok();
        return Status::Fail(info.kind == EntryKind::Link ? ELOOP : EEXIST);
    }
    const Status made = MakeFolder(path, parent.within());
    created = made.ok();
    return made;
}

Status FileSystem::CheckFolderCreatable(const std::string& path) {
    // Without a way to ask for rights, only what the entries are can be checked.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    EntryInfo info;
    // Walks up until an entry exists. Example: for "/a/b/c" with only "/a" present, "/a/b/c" and
    // "/a/b" fail, "/a" is found and, being a folder, gives Ok.
    while (!Lstat(p, info).ok()) {
        const size_t slash = p.rfind('/');
        // A relative path with no existing ancestor, or a missing "/", has nowhere left to climb.
        if (slash == std::string::npos || p == "/") return Status::Fail(ENOENT);
        p = slash == 0 ? "/" : p.substr(0, slash);
    }
    // Only a regular file blocks: EEXIST when it is the path itself, ENOTDIR when it is an
    // ancestor. A link or special entry passes.
    return info.kind == EntryKind::File ? Status::Fail(p == path ? EEXIST : ENOTDIR) : Status::Ok();
}

VolumeTraits FileSystem::DescribeVolume(const std::string& folder) {
    (void)folder;
    return {};
}

ReadBackWay FileSystem::ReadBackWayOf(const std::string& folder) {
    (void)folder;
    return ReadBackWay::None;
}

Status FileSystem::SetAttributesIn(const FolderHandle& folder, const std::string& name,
                                   uint32_t mode, int64_t mtimeSec, int32_t mtimeNsec) {
    if (!IsBareName(name)) return Status::Fail(EINVAL);
    return SetAttributes(folder.PathOf(name), folder.within(), mode, mtimeSec, mtimeNsec);
}

// Only permission bits and, with `withTime`, the modification time are given; owner and extended
// attributes are not, and `refused` stays untouched. Without `withTime` the target's own time is
// passed back so it is kept.
Status FileSystem::CopyEntryAttributes(const std::string& source, const std::string& target,
                                       const std::string& within, bool withTime,
                                       RefusedAttributes*) {
    EntryInfo from;
    EntryInfo to;
    Status status = Lstat(source, from);
    // A source that cannot be looked at is marked as the source's failure.
    if (!status) return Status::FailInSource(status.error);
    status = Lstat(target, to);
    if (!status) return status;
    return SetAttributes(target, within, from.mode, withTime ? from.mtimeSec : to.mtimeSec,
                         withTime ? from.mtimeNsec : to.mtimeNsec);
}

Status FileSystem::ReadLink(const std::string& path, std::string& target) {
    // readlink does not end the text with a NUL, so the returned length bounds the copy.
    char buffer[PATH_MAX + 1];
    // A trailing slash would make the path resolve through the link, so it is stripped to address
    // the link itself.
    const ssize_t length = readlink(StripTrailingSlashes(path).c_str(), buffer, sizeof buffer);
    if (length < 0) return Status::Fail(errno);
    target.assign(buffer, static_cast<size_t>(length));
    return Status::Ok();
}

// Reports an empty list with success rather than ENOTSUP.
Status FileSystem::ReadExtendedAttributes(const std::string&, ExtendedAttributes& out) {
    out.clear();
    return Status::Ok();
}

}  // namespace twinfold::platform

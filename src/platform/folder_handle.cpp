// Folder handles as any file system can offer them: by path. The real file system keeps the
// folder open instead.

#include <cerrno>

#include "platform/file_system.h"
#include "platform/path_walk.h"

namespace twinfold::platform {

FolderHandle::FolderHandle(std::string path, std::string within)
    : path_(StripTrailingSlashes(path)), within_(std::move(within)) {}

std::string FolderHandle::PathOf(const std::string& name) const {
    return path_ == "/" ? "/" + name : path_ + "/" + name;
}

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
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return Status::Fail(EINVAL);
    }
    return OpenFolder(parent.PathOf(name), parent.within(), out);
}

Status FileSystem::CopyFileInto(const std::string& source, const FolderHandle& folder,
                                const std::string& name, bool replace,
                                const CopyProgress& progress) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return Status::Fail(EINVAL);
    }
    return CopyFile(source, folder.PathOf(name), folder.within(), replace, progress);
}

}  // namespace twinfold::platform

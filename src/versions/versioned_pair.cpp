/*
 * Holds a source and destination with trailing slashes removed, and derives the mirror, the
 * versions folder and the run folders from the source's last name. Relative paths inside the
 * mirror are screened by IsPlainRelativePath. LstatBelow then checks each step with Lstat, so no
 * link on the way is followed.
 */
#include "versions/versioned_pair.h"

#include <cerrno>

#include "common/paths.h"

namespace twinfold::versions {

VersionedPair::VersionedPair(const std::string& sourceFolder, const std::string& destinationFolder)
    : source(RemoveTrailingSlash(sourceFolder)),
      destination(RemoveTrailingSlash(destinationFolder)) {}

std::string VersionedPair::SourceName() const {
    return LastName(source);
}

std::string VersionedPair::Mirror() const {
    const std::string name = SourceName();
    // When the source has no last name, the mirror is the destination itself.
    return name.empty() ? destination : JoinPath(destination, name);
}

std::string VersionedPair::Versions() const {
    return VersionsFolder(destination, SourceName());
}

std::string VersionedPair::RunFolder(const VersionRun& run) const {
    return JoinPath(Versions(), run.name);
}

bool IsPlainRelativePath(std::string_view path) {
    if (path.empty()) return true;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string_view part = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Splitting on "/" gives an empty part for "a//b", "a/" and "/a", so doubled, trailing and
        // leading slashes are refused, as are ".", ".." and NUL.
        if (part.empty() || part == "." || part == ".." || part.find('\0') != part.npos)
            return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::string Below(const std::string& folder, const std::string& relative) {
    return relative.empty() ? folder : JoinPath(folder, relative);
}

std::string LastName(const std::string& path) {
    const std::string trimmed = RemoveTrailingSlash(path);
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string ParentOf(const std::string& relative) {
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

platform::Status LstatBelow(platform::FileSystem& fs, const std::string& root,
                            const std::string& relative, platform::EntryInfo& out) {
    if (!IsPlainRelativePath(relative)) return platform::Status::Fail(EINVAL);
    std::string path = root;
    size_t start = 0;
    while (true) {
        const size_t slash = relative.find('/', start);
        // For "a/b/c" this stats root/a, then root/a/b, then root/a/b/c. On the last step slash is
        // npos, so substr takes the whole path.
        path = Below(root, relative.substr(0, slash));
        if (platform::Status status = fs.Lstat(path, out); !status.ok()) return status;
        if (slash == std::string::npos) return platform::Status::Ok();
        // Only steps before the last are checked, so the final entry may itself be a link or a
        // file.
        if (out.kind == platform::EntryKind::Link) return platform::Status::Fail(ELOOP);
        if (out.kind != platform::EntryKind::Folder) return platform::Status::Fail(ENOTDIR);
        start = slash + 1;
    }
}

}  // namespace twinfold::versions

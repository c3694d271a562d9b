/*
 * VersionKeeper moves mirror entries into a run folder by renaming them. Keep checks that the path
 * lies inside the mirror and still exists, creates the run folder on the first call (the versions
 * folder, its lock, then CreateRunFolder), creates each parent folder once, and renames the entry
 * into place. PutBack renames a kept entry back to its old place. One mutex serialises these calls
 * and guards the shared counters and flags.
 */
#include "versions/version_keeper.h"

#include <cerrno>

#include "common/paths.h"

namespace twinfold::versions {

namespace {

// The last path component: "/d/Docs" gives "Docs", and a path with no slash is returned whole.
std::string OwnName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns an empty string when the path has no slash.
std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

VersionKeeper::VersionKeeper(platform::FileSystem& fs, const std::string& destination,
                             const std::string& mirrorFolder, std::time_t stamp)
    : fs_(fs),
      destination_(RemoveTrailingSlash(destination)),
      mirrorFolder_(RemoveTrailingSlash(mirrorFolder)),
      versionsFolder_(VersionsFolder(destination_, OwnName(mirrorFolder_))),
      stamp_(stamp) {}

platform::Status VersionKeeper::MakeRunFolder() {
    // A failure before `made_` is set leaves it false, so the next Keep tries again. The held()
    // check keeps the lock from being taken twice on such a retry.
    if (made_) return platform::Status::Ok();
    platform::Status status = fs_.MakeFolder(versionsFolder_, destination_);
    if (!status.ok()) return status;
    // A prune of this pair going on elsewhere finishes first.
    if (!lock_.held()) {
        // Acquire waits for the lock, unlike Prune's TryAcquire, so a running prune ends before
        // versions are added.
        status = platform::FileLock::Acquire(VersionsLockPath(versionsFolder_), lock_);
        if (!status.ok()) return status;
    }
    status = CreateRunFolder(fs_, versionsFolder_, destination_, stamp_, run_);
    if (!status.ok()) return status;
    made_ = true;
    return status;
}

std::string VersionKeeper::VersionPathOf(const std::string& path) const {
    // Assumes `path` starts with the mirror and a slash, and drops that prefix: with mirror
    // "/d/M", "/d/M/a/b" becomes "a/b" below the run folder.
    const std::string inside = path.substr(mirrorFolder_.size() + 1);
    return JoinPath(JoinPath(versionsFolder_, run_.name), inside);
}

platform::Status VersionKeeper::Keep(const std::string& path, int64_t entries) {
    const std::string entry = RemoveTrailingSlash(path);
    // Only entries of the mirror have versions; anything else is a caller's mistake.
    if (entry.size() <= mirrorFolder_.size() + 1 ||
        entry.compare(0, mirrorFolder_.size() + 1, mirrorFolder_ + "/") != 0) {
        // The check also rejects the mirror folder itself, since it must be longer than the mirror
        // and a slash.
        return platform::Status::Fail(EXDEV);
    }
    std::lock_guard lock(mutex_);
    platform::EntryInfo info;
    // Nothing to keep: no run folder is made for it.
    if (const platform::Status there = fs_.Lstat(entry, info); !there.ok()) return there;
    platform::Status status = MakeRunFolder();
    if (!status.ok()) return status;
    const std::string target = VersionPathOf(entry);
    const std::string parent = ParentOf(target);
    // The cache saves a MakeFolder call for each later sibling under the same parent.
    if (madeFolders_.count(parent) == 0) {
        status = fs_.MakeFolder(parent, destination_);
        if (!status.ok()) return status;
        madeFolders_.insert(parent);
    }
    status = fs_.Rename(entry, target, destination_);
    // Only a successful move adds the caller's count of entries.
    if (status.ok()) kept_ += entries;
    return status;
}

platform::Status VersionKeeper::PutBack(const std::string& path, int64_t entries) {
    const std::string entry = RemoveTrailingSlash(path);
    std::lock_guard lock(mutex_);
    // This keeper has kept nothing when it has made no run folder, so there is nothing to put
    // back.
    if (!made_) return platform::Status::Fail(ENOENT);
    const platform::Status status = fs_.Rename(VersionPathOf(entry), entry, destination_);
    if (status.ok()) kept_ -= entries;
    return status;
}

int64_t VersionKeeper::Kept() const {
    std::lock_guard lock(mutex_);
    return kept_;
}

std::string VersionKeeper::RunFolder() const {
    std::lock_guard lock(mutex_);
    return made_ ? JoinPath(versionsFolder_, run_.name) : std::string();
}

bool VersionKeeper::HoldsLock() const {
    std::lock_guard lock(mutex_);
    return lock_.held();
}

}  // namespace twinfold::versions

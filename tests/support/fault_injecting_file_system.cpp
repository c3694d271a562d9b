/*
 * Wraps another FileSystem. Most calls first pass through Check, which counts the call for its
 * FsOp and looks for the earliest added FaultRule whose operation and one of the call's paths
 * match; a match returns the rule's errno without reaching the inner file system. Copies go
 * through CheckedCopy, which runs the OnCopy hook and, for an AfterBytes rule, lets the real copy
 * start and cuts it through the progress callback. Rules, counters, hooks and the free-space and
 * volume answers share one mutex; hooks are copied out under it and called without it.
 */
#include "support/fault_injecting_file_system.h"

#include <cerrno>

namespace twinfold::testing {

using platform::Status;

namespace {

// Stops at one character, so "/" stays "/" and "/a/b//" becomes "/a/b".
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

bool FaultRule::Matches(FsOp call, const std::string& candidate) const {
    // An empty candidate never matches, so the empty default second path of Check can never
    // trigger a rule.
    if (call != op || candidate.empty()) return false;
    // A Once rule goes quiet after its first counted failure; a call that matched but was not cut
    // does not use it up.
    if (oneShot && hits > 0) return false;
    const std::string text = WithoutTrailingSlash(candidate);
    const std::string wanted = WithoutTrailingSlash(path);
    switch (match) {
        case PathMatch::Exact:
            return text == wanted;
        case PathMatch::Suffix:
            // Plain text suffix: "big.iso" also matches "/x/notbig.iso", because no slash boundary
            // is required.
            return text.size() >= wanted.size() &&
                   text.compare(text.size() - wanted.size(), wanted.size(), wanted) == 0;
        case PathMatch::Substring:
            return text.find(wanted) != std::string::npos;
    }
    return false;
}

// The rule lives in a deque, so the returned reference survives later Fail calls, which add to the
// end.
FaultRule& FaultInjectingFileSystem::Fail(FsOp op, std::string path, int error, PathMatch match) {
    std::lock_guard lock(mutex_);
    FaultRule rule;
    rule.op = op;
    rule.path = std::move(path);
    rule.match = match;
    rule.error = error;
    return rules_.emplace_back(std::move(rule));
}

// The OnDelete hook and the call counts are kept.
void FaultInjectingFileSystem::Clear() {
    std::lock_guard lock(mutex_);
    rules_.clear();
    freeSpace_.reset();
    volume_.reset();
    onCopy_ = nullptr;
}

void FaultInjectingFileSystem::SetVolume(std::optional<platform::VolumeTraits> traits) {
    std::lock_guard lock(mutex_);
    volume_ = std::move(traits);
}

void FaultInjectingFileSystem::SetFreeSpace(std::optional<int64_t> bytes) {
    std::lock_guard lock(mutex_);
    freeSpace_ = bytes;
}

int FaultInjectingFileSystem::Calls(FsOp op) const {
    std::lock_guard lock(mutex_);
    return calls_[static_cast<int>(op)];
}

// The call is counted before the rules are searched, so Calls includes calls that no rule touched.
FaultRule* FaultInjectingFileSystem::Check(FsOp op, const std::string& path,
                                           const std::string& other) {
    std::lock_guard lock(mutex_);
    ++calls_[static_cast<int>(op)];
    for (FaultRule& rule : rules_) {
        // Rules are tried in insertion order, and the first that matches either path is returned.
        if (!rule.Matches(op, path) && !rule.Matches(op, other)) continue;
        // A copy that fails midway counts its hit only when the cut really happens.
        if (rule.afterBytes < 0) ++rule.hits;
        return &rule;
    }
    return nullptr;
}

Status FaultInjectingFileSystem::ListFolder(const std::string& path,
                                            std::vector<platform::EntryInfo>& out,
                                            const platform::ListOptions& options) {
    if (const FaultRule* rule = Check(FsOp::List, path)) {
        // A failed listing hands back an empty vector, not whatever the caller passed in.
        out.clear();
        return Status::Fail(rule->error);
    }
    return inner_.ListFolder(path, out, options);
}

Status FaultInjectingFileSystem::Lstat(const std::string& path, platform::EntryInfo& out) {
    if (const FaultRule* rule = Check(FsOp::Lstat, path)) return Status::Fail(rule->error);
    return inner_.Lstat(path, out);
}

Status FaultInjectingFileSystem::Stat(const std::string& path, platform::EntryInfo& out) {
    // Stat follows links in the inner call but is governed by Lstat rules.
    if (const FaultRule* rule = Check(FsOp::Lstat, path)) return Status::Fail(rule->error);
    return inner_.Stat(path, out);
}

// Passed straight through: neither counted nor subject to rules, as are MayMakeDevices,
// MountPointOf and the folder-handle opens.
std::vector<std::string> FaultInjectingFileSystem::MountPointsWithin(const std::string& folder) {
    return inner_.MountPointsWithin(folder);
}

Status FaultInjectingFileSystem::MakeSpecial(const std::string& path, const std::string& within,
                                             uint32_t fileType, uint32_t mode, uint64_t device) {
    // Creating a special file counts as a Copy of its path.
    if (const FaultRule* rule = Check(FsOp::Copy, path)) return Status::Fail(rule->error);
    return inner_.MakeSpecial(path, within, fileType, mode, device);
}

Status FaultInjectingFileSystem::MakeHardLink(const std::string& existing, const std::string& path,
                                              const std::string& within) {
    // A hard link counts as a Copy, matched against either the existing entry or the new name.
    if (const FaultRule* rule = Check(FsOp::Copy, existing, path)) return Status::Fail(rule->error);
    return inner_.MakeHardLink(existing, path, within);
}

bool FaultInjectingFileSystem::MayMakeDevices() {
    return inner_.MayMakeDevices();
}

void FaultInjectingFileSystem::OnCopy(
    std::function<void(const std::string&, const std::string&)> hook) {
    std::lock_guard lock(mutex_);
    onCopy_ = std::move(hook);
}

void FaultInjectingFileSystem::OnDelete(std::function<void(const std::string&)> hook) {
    std::lock_guard lock(mutex_);
    onDelete_ = std::move(hook);
}

// The hook is copied under the lock and called after releasing it, so the hook can call back into
// this object, for instance Fail, without deadlocking on the non-recursive mutex.
void FaultInjectingFileSystem::BeforeDelete(const std::string& path) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(mutex_);
        hook = onDelete_;
    }
    if (hook) hook(path);
}

Status FaultInjectingFileSystem::CopyFile(const std::string& source, const std::string& target,
                                          const std::string& within, bool replace,
                                          const platform::CopyProgress& progress,
                                          platform::RefusedAttributes* refused) {
    return CheckedCopy(
        source, target,
        [&](const platform::CopyProgress& watch) {
            // The inner copy receives the watch built by CheckedCopy, not the caller's callback
            // directly.
            return inner_.CopyFile(source, target, within, replace, watch, refused);
        },
        progress);
}

Status FaultInjectingFileSystem::OpenFolder(const std::string& path, const std::string& within,
                                            std::unique_ptr<platform::FolderHandle>& out) {
    return inner_.OpenFolder(path, within, out);
}

Status FaultInjectingFileSystem::OpenSubfolder(const platform::FolderHandle& parent,
                                               const std::string& name,
                                               std::unique_ptr<platform::FolderHandle>& out) {
    return inner_.OpenSubfolder(parent, name, out);
}

Status FaultInjectingFileSystem::CopyFileInto(const std::string& source,
                                              const platform::FolderHandle& folder,
                                              const std::string& name, bool replace,
                                              const platform::CopyProgress& progress,
                                              platform::RefusedAttributes* refused) {
    // A copy into a folder handle is matched on the full target path that the handle builds from
    // the name.
    return CheckedCopy(
        source, folder.PathOf(name),
        [&](const platform::CopyProgress& watch) {
            return inner_.CopyFileInto(source, folder, name, replace, watch, refused);
        },
        progress);
}

Status FaultInjectingFileSystem::MakeSubfolder(const platform::FolderHandle& parent,
                                               const std::string& name, bool& created) {
    // Set before the rule check, so a call failed by a rule still leaves created false.
    created = false;
    if (const FaultRule* rule = Check(FsOp::MakeFolder, parent.PathOf(name))) {
        return Status::Fail(rule->error);
    }
    return inner_.MakeSubfolder(parent, name, created);
}

Status FaultInjectingFileSystem::SetAttributesIn(const platform::FolderHandle& folder,
                                                 const std::string& name, uint32_t mode,
                                                 int64_t mtimeSec, int32_t mtimeNsec) {
    if (const FaultRule* rule = Check(FsOp::SetAttributes, folder.PathOf(name))) {
        return Status::Fail(rule->error);
    }
    return inner_.SetAttributesIn(folder, name, mode, mtimeSec, mtimeNsec);
}

Status FaultInjectingFileSystem::CheckedCopy(
    const std::string& source, const std::string& target,
    const std::function<Status(const platform::CopyProgress&)>& copy,
    const platform::CopyProgress& progress) {
    std::function<void(const std::string&, const std::string&)> hook;
    {
        std::lock_guard lock(mutex_);
        hook = onCopy_;
    }
    // The hook runs before the rule check, so a test can change the disk even for a copy that is
    // then failed.
    if (hook) hook(source, target);
    FaultRule* rule = Check(FsOp::Copy, source, target);
    if (rule == nullptr) return copy(progress);
    // Without AfterBytes, the copy fails at once and the inner copy never runs.
    if (rule->afterBytes < 0) return Status::Fail(rule->error);

    const int64_t limit = rule->afterBytes;
    bool cut = false;
    bool callerCancelled = false;
    // Example: with AfterBytes(1048576), a progress report of 524288 goes on to the caller's
    // callback; a report of 1048576 sets cut and returns false, asking the inner copy to stop. A
    // file under 1048576 bytes never reaches the limit and copies normally.
    const platform::CopyProgress watch = [&](int64_t done, int64_t total) {
        if (done >= limit) {
            cut = true;
            return false;
        }
        if (progress && !progress(done, total)) {
            callerCancelled = true;
            return false;
        }
        return true;
    };
    const Status status = copy(watch);
    // The error replaces the cancellation only when the limit caused it; if the caller's callback
    // stopped the copy, or the copy ended with another status, that status is returned unchanged.
    if (cut && status.error == ECANCELED && !callerCancelled) {
        // The hit is counted under the lock because hits is shared with Check on other threads.
        std::lock_guard lock(mutex_);
        ++rule->hits;
        return Status::Fail(rule->error);
    }
    return status;
}

Status FaultInjectingFileSystem::MakeFolder(const std::string& path, const std::string& within) {
    if (const FaultRule* rule = Check(FsOp::MakeFolder, path)) return Status::Fail(rule->error);
    return inner_.MakeFolder(path, within);
}

Status FaultInjectingFileSystem::CheckFolderCreatable(const std::string& path) {
    // A CheckFolderCreatable probe counts as a MakeFolder call and obeys MakeFolder rules.
    if (const FaultRule* rule = Check(FsOp::MakeFolder, path)) return Status::Fail(rule->error);
    return inner_.CheckFolderCreatable(path);
}

Status FaultInjectingFileSystem::SetAttributes(const std::string& path, const std::string& within,
                                               uint32_t mode, int64_t mtimeSec, int32_t mtimeNsec) {
    if (const FaultRule* rule = Check(FsOp::SetAttributes, path)) {
        return Status::Fail(rule->error);
    }
    return inner_.SetAttributes(path, within, mode, mtimeSec, mtimeNsec);
}

Status FaultInjectingFileSystem::CopyEntryAttributes(const std::string& source,
                                                     const std::string& target,
                                                     const std::string& within, bool withTime,
                                                     platform::RefusedAttributes* refused) {
    // Only the target is matched, so a rule on the source path does not affect this call.
    if (const FaultRule* rule = Check(FsOp::SetAttributes, target)) {
        return Status::Fail(rule->error);
    }
    return inner_.CopyEntryAttributes(source, target, within, withTime, refused);
}

Status FaultInjectingFileSystem::ReadExtendedAttributes(const std::string& path,
                                                        platform::ExtendedAttributes& out) {
    // ReadExtendedAttributes and ReadLink count as Lstat calls and obey Lstat rules.
    if (const FaultRule* rule = Check(FsOp::Lstat, path)) return Status::Fail(rule->error);
    return inner_.ReadExtendedAttributes(path, out);
}

Status FaultInjectingFileSystem::ReadLink(const std::string& path, std::string& target) {
    if (const FaultRule* rule = Check(FsOp::Lstat, path)) return Status::Fail(rule->error);
    return inner_.ReadLink(path, target);
}

Status FaultInjectingFileSystem::DeleteFile(const std::string& path, const std::string& within) {
    if (const FaultRule* rule = Check(FsOp::DeleteFile, path)) return Status::Fail(rule->error);
    // The hook runs only after the rule check passes, so a failed delete never triggers it;
    // RemoveFolder calls no hook.
    BeforeDelete(path);
    return inner_.DeleteFile(path, within);
}

Status FaultInjectingFileSystem::RemoveFolder(const std::string& path, const std::string& within) {
    if (const FaultRule* rule = Check(FsOp::RemoveFolder, path)) {
        return Status::Fail(rule->error);
    }
    return inner_.RemoveFolder(path, within);
}

Status FaultInjectingFileSystem::DeleteFolderTree(const std::string& path,
                                                  const std::string& within) {
    if (const FaultRule* rule = Check(FsOp::DeleteFolderTree, path)) {
        return Status::Fail(rule->error);
    }
    BeforeDelete(path);
    return inner_.DeleteFolderTree(path, within);
}

Status FaultInjectingFileSystem::MoveToTrash(const std::string& path) {
    if (const FaultRule* rule = Check(FsOp::Trash, path)) return Status::Fail(rule->error);
    BeforeDelete(path);
    return inner_.MoveToTrash(path);
}

Status FaultInjectingFileSystem::Rename(const std::string& from, const std::string& to,
                                        const std::string& within) {
    // A rename fails when a rule matches either the old or the new path.
    if (const FaultRule* rule = Check(FsOp::Rename, from, to)) return Status::Fail(rule->error);
    return inner_.Rename(from, to, within);
}

Status FaultInjectingFileSystem::FreeSpace(const std::string& path, int64_t& bytes) {
    // A FreeSpace rule is checked first, so it wins over a value set with SetFreeSpace.
    if (const FaultRule* rule = Check(FsOp::FreeSpace, path)) return Status::Fail(rule->error);
    {
        std::lock_guard lock(mutex_);
        if (freeSpace_) {
            bytes = *freeSpace_;
            return Status::Ok();
        }
    }
    return inner_.FreeSpace(path, bytes);
}

std::string FaultInjectingFileSystem::MountPointOf(const std::string& path) {
    return inner_.MountPointOf(path);
}

// Uncounted and free of rules: it returns only the SetVolume answer or the inner one.
platform::VolumeTraits FaultInjectingFileSystem::DescribeVolume(const std::string& folder) {
    {
        std::lock_guard lock(mutex_);
        if (volume_) return *volume_;
    }
    return inner_.DescribeVolume(folder);
}

}  // namespace twinfold::testing

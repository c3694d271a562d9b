/*
 * Carries out the three restores. Each one first takes the pair's versions lock and builds a plan
 * of entries. Settle then chooses where the top entry goes, and Write copies the plan below that
 * place. Settle checks or makes the root and the entry's parent. For an entry in the way, it
 * either sends it to the Trash or finds a free " (restored …)" name. Write judges each entry by
 * the target drive's rules and skips whatever lies below a folder that failed. It sets the
 * attributes of folders and special entries last, in reverse. Failures gather in the report,
 * capped at kKeptFailures.
 */
#include "versions/restore.h"

#include <algorithm>
#include <cerrno>
#include <functional>

#include "common/file_list.h"
#include "common/paths.h"
#include "engine/destination_rules.h"
#include "versions/restore_texts.h"

namespace twinfold::versions {

using platform::EntryInfo;
using platform::EntryKind;
using platform::Status;

namespace {

// More kept-beside names than this for one entry means something else is wrong.
constexpr int kMaxRestoredNames = 100;

// True only for paths strictly below the folder: "/a/bc" is not inside "/a/b", because the next
// character must be a slash, and the folder itself is not inside.
bool Inside(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

}  // namespace

// Example: "a.tar.gz" with stamp "2026-12-14 101500" and attempt 2 gives "a.tar (restored
// 2026-12-14 101500, 2).gz", since only the last dot counts; a folder "a.d" gets the suffix at its
// end.
std::string RestoredName(const std::string& name, const std::string& stamp, bool folder,
                         int attempt) {
    std::string suffix = " (restored " + stamp;
    if (attempt > 1) suffix += ", " + std::to_string(attempt);
    suffix += ")";
    const size_t dot = name.rfind('.');
    // A name that begins with its only dot (".profile") or ends with one has no extension.
    if (folder || dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

Restorer::Restorer(platform::FileSystem& fs, const LanguageTable& language, StopFlag stop)
    : fs_(fs), language_(language), stop_(stop) {}

// Failures beyond kKeptFailures are dropped; entries, bytes and the other lists keep counting.
void Restorer::Fail(RestoreReport& report, FailedAction action, const std::string& path,
                    const std::string& reason) {
    if (report.failures.size() < kKeptFailures) report.failures.push_back({action, path, reason});
}

bool Restorer::HoldVersions(const VersionedPair& pair, platform::FileLock& lock,
                            RestoreReport& report) {
    // The lock object belongs to the caller's frame, so the versions stay held until the restore
    // function returns.
    const Status held = platform::FileLock::TryAcquire(VersionsLockPath(pair.Versions()), lock);
    // Only EWOULDBLOCK, the lock being held elsewhere, refuses the restore.
    if (held.error != EWOULDBLOCK) return true;
    // Any other failure (a drive mounted read-only) leaves nothing that could prune meanwhile.
    Fail(report, FailedAction::ReadFolder, pair.Versions(), language_.LangText(kVersionsBusyRow));
    return false;
}

bool Restorer::Settle(const std::string& folder, const std::string& relative,
                      const std::string& name, bool isFolder, const std::string& stamp,
                      ExistingEntry existing, bool mayReplace, Place& place,
                      RestoreReport& report) {
    std::string root = RemoveTrailingSlash(folder);
    std::string below = relative;
    // Example: folder "/x/src" with an empty relative gives root "/x" and below "src", so the
    // folder itself is checked and kept beside or trashed like any entry.
    if (below.empty()) {
        // The folder itself is the place: it is looked at from the folder holding it.
        below = LastName(root);
        root = root.substr(0, root.size() - below.size());
        root = root.empty() ? "/" : RemoveTrailingSlash(root);
    }
    EntryInfo info;
    Status status = fs_.Lstat(root, info);
    // The folder the user named, or the source itself, may be gone: it is made anew.
    if (status.error == ENOENT)
        status = fs_.MakeFolder(root, "");
    else if (status.ok() && info.kind != EntryKind::Folder)
        status = Status::Fail(ENOTDIR);
    if (!status.ok()) {
        Fail(report, FailedAction::CreateFolder, root, status.Message());
        return false;
    }
    // Only the entry's immediate parent is looked at here; it is made confined below root, which
    // is known to be a folder by now.
    const std::string parent = ParentOf(below);
    if (!parent.empty()) {
        status = LstatBelow(fs_, root, parent, info);
        if (status.error == ENOENT)
            status = fs_.MakeFolder(Below(root, parent), root);
        else if (status.ok() && info.kind != EntryKind::Folder)
            status = Status::Fail(ENOTDIR);
        if (!status.ok()) {
            Fail(report, FailedAction::CreateFolder, Below(root, parent), status.Message());
            return false;
        }
    }
    // Filled before the entry is examined, so the failures below name the intended path.
    place.within = root;
    place.path = Below(root, below);
    status = LstatBelow(fs_, root, below, info);
    if (status.error == ENOENT) return true;
    if (!status.ok()) {
        Fail(report, FailedAction::Copy, place.path, status.Message());
        return false;
    }
    // With Keep, or when mayReplace is false, control falls through to the renaming loop.
    if (existing == ExistingEntry::Replace && mayReplace) {
        // Every folder on the way was found a folder, not a link: the Trash takes the path as
        // given.
        status = fs_.MoveToTrash(place.path);
        if (!status.ok()) {
            Fail(report, FailedAction::Delete, place.path, status.Message());
            return false;
        }
        report.trashed.push_back(place.path);
        return true;
    }
    // Tries names 1 to kMaxRestoredNames in the same parent and takes the first one that does not
    // exist. Any error other than ENOENT ends the search. If every name is taken, EEXIST is
    // reported against the original path.
    for (int attempt = 1; attempt <= kMaxRestoredNames; ++attempt) {
        const std::string other = RestoredName(name, stamp, isFolder, attempt);
        const std::string otherBelow = parent.empty() ? other : parent + "/" + other;
        status = LstatBelow(fs_, root, otherBelow, info);
        if (status.error == ENOENT) {
            place.path = Below(root, otherBelow);
            report.keptBeside.push_back(place.path);
            return true;
        }
        if (!status.ok()) break;
    }
    Fail(report, FailedAction::Copy, place.path,
         status.ok() ? Status::Fail(EEXIST).Message() : status.Message());
    return false;
}

// Only the name, the size (-1 for a folder) and the link flag are given to the rules; an empty
// refusal text means the entry may be written.
bool Restorer::Refused(const std::string& path, const PlannedEntry& entry, const Place& place,
                       RestoreReport& report) {
    static_cast<void>(place);
    AListFiles probe;
    probe.Name = LastName(path);
    probe.Size = entry.kind == EntryKind::Folder ? -1 : entry.size;
    probe.IsLink = entry.kind == EntryKind::Link;
    const std::string refusal = rules_.RefusalOf(probe, language_);
    if (refusal.empty()) return false;
    Fail(report, FailedAction::Copy, path, refusal);
    return true;
}

void Restorer::Write(const RestorePlan& plan, const Place& place, RestoreReport& report) {
    // Read again for each plan, from the volume holding place.within, so every entry is judged by
    // the drive it actually lands on.
    rules_ = DestinationRules(fs_.DescribeVolume(place.within));
    // Folders that could not be made, with everything planned inside them.
    std::vector<std::string> lost;
    std::vector<std::pair<const PlannedEntry*, std::string>> toFinish;
    for (const PlannedEntry& entry : plan) {
        if (Stopped()) break;
        const std::string to = Below(place.path, entry.path);
        // Anything below a folder already in lost is skipped, with no failure of its own.
        if (std::any_of(lost.begin(), lost.end(),
                        [&to](const std::string& folder) { return Inside(to, folder); }))
            continue;
        if (Refused(to, entry, place, report)) {
            // A refused folder takes its contents with it; a refused file is just skipped.
            if (entry.kind == EntryKind::Folder) lost.push_back(to);
            continue;
        }
        platform::RefusedAttributes refused;
        Status status;
        switch (entry.kind) {
            case EntryKind::Folder:
                status = fs_.MakeFolder(to, place.within);
                break;
            case EntryKind::File:
            case EntryKind::Link:
                // Attributes the target drive rejects come back in refused and become warnings,
                // not failures.
                status = fs_.CopyFile(entry.from, to, place.within, false, nullptr, &refused);
                break;
            // Special entries are made anew from the version's lstat: file type, mode and device
            // number.
            case EntryKind::Other: {
                EntryInfo info;
                status = fs_.Lstat(entry.from, info);
                if (status.ok())
                    status = fs_.MakeSpecial(to, place.within, info.fileType, info.mode,
                                             info.specialDevice);
                break;
            }
        }
        for (const platform::RefusedAttribute& attribute : refused)
            report.warnings.push_back(to + ": " + attribute.name + " (" +
                                      Status::Fail(attribute.error).Message() + ")");
        if (!status.ok()) {
            const bool folder = entry.kind == EntryKind::Folder;
            // inSource marks a failure reading the version, reported with the version's path.
            // Otherwise the drive's rules turn the error into a reason about the target name.
            const std::string reason =
                status.inSource ? entry.from + ": " + status.Message()
                                : rules_.FailureReason(LastName(to), entry.kind == EntryKind::Link,
                                                       status, language_);
            Fail(report, folder ? FailedAction::CreateFolder : FailedAction::Copy, to, reason);
            if (folder) lost.push_back(to);
            continue;
        }
        // Only entries actually written count. Folders add no bytes, because plans store a
        // folder's size as 0.
        ++report.entries;
        report.bytes += entry.size;
        if (entry.kind == EntryKind::Folder || entry.kind == EntryKind::Other)
            toFinish.emplace_back(&entry, to);
    }
    // A folder's own bits and time last, once nothing more is written into it.
    for (auto it = toFinish.rbegin(); it != toFinish.rend(); ++it) {
        platform::RefusedAttributes refused;
        // Reversed, so entries queued later are finished before those queued earlier; when the
        // plan lists a folder before its contents, inner folders are done before the folders
        // holding them.
        const Status status =
            fs_.CopyEntryAttributes(it->first->from, it->second, place.within, true, &refused);
        for (const platform::RefusedAttribute& attribute : refused)
            report.warnings.push_back(it->second + ": " + attribute.name + " (" +
                                      Status::Fail(attribute.error).Message() + ")");
        // The entry stays written and counted; only the attribute step is reported, as Replace.
        if (!status.ok()) Fail(report, FailedAction::Replace, it->second, status.Message());
    }
}

void Restorer::RestoreVersion(const VersionedPair& pair, const VersionRun& run,
                              const std::string& relative, const RestoreTarget& target,
                              RestoreReport& report) {
    platform::FileLock lock;
    // Nothing is read before the lock is held, so a prune cannot remove the run while the plan is
    // built.
    if (!HoldVersions(pair, lock, report)) return;
    RestorePlan plan;
    // An empty or non-plain relative path is refused as EINVAL without touching the disk, and then
    // counts as nothing found.
    const Status planned = relative.empty() || !IsPlainRelativePath(relative)
                               ? Status::Fail(EINVAL)
                               : PlanFromOne(fs_, pair.RunFolder(run), relative, plan, stop_);
    if (plan.empty()) {
        // A path through a link of the run leads out of it: no version is there.
        if (planned.error == ENOENT || planned.error == ENOTDIR || planned.error == ELOOP ||
            planned.error == EINVAL)
            report.nothingFound = true;
        else
            Fail(report, FailedAction::ReadFolder, Below(pair.RunFolder(run), relative),
                 planned.Message());
        return;
    }
    // A partial plan, where some listing failed, is still restored, with the failure reported.
    if (!planned.ok())
        Fail(report, FailedAction::ReadFolder, Below(pair.RunFolder(run), relative),
             planned.Message());
    const bool toSource = target.folder.empty();
    Place place;
    // To the source, the entry goes back to its own relative path; to a folder, it goes directly
    // under its last name. The run's stamp names a kept-beside copy, and replacing is allowed.
    if (!Settle(toSource ? pair.source : target.folder, toSource ? relative : LastName(relative),
                LastName(relative), plan.front().kind == EntryKind::Folder,
                RunFolderName(run.stamp), target.existing, true, place, report))
        return;
    Write(plan, place, report);
    // Records the top path as settled, which may be the renamed one.
    report.written.push_back(place.path);
}

void Restorer::RestoreDeleted(const VersionedPair& pair, const VersionRun& run,
                              const RestoreTarget& target, RestoreReport& report) {
    platform::FileLock lock;
    if (!HoldVersions(pair, lock, report)) return;
    const std::string runFolder = pair.RunFolder(run);
    // The entries of the run the source has nothing of; the walk goes on into folders both have.
    std::vector<std::string> missing;
    // Walks the run folder in name order. An entry the source lacks is recorded whole and not
    // entered. Only entries that are folders on both sides are walked further, and mount points in
    // the run are skipped.
    std::function<void(const std::string&)> look = [&](const std::string& relative) {
        std::vector<EntryInfo> entries;
        platform::ListOptions options;
        options.includeSpecial = true;
        if (Status listed = fs_.ListFolder(Below(runFolder, relative), entries, options);
            !listed.ok()) {
            Fail(report, FailedAction::ReadFolder, Below(runFolder, relative), listed.Message());
            return;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const EntryInfo& a, const EntryInfo& b) { return a.name < b.name; });
        for (const EntryInfo& entry : entries) {
            // Stopping returns from this level only; each outer level sees Stopped at its next
            // entry and returns too.
            if (Stopped()) return;
            if (entry.mountPoint) continue;
            const std::string path = relative.empty() ? entry.name : relative + "/" + entry.name;
            EntryInfo now;
            const Status found = LstatBelow(fs_, pair.source, path, now);
            if (found.error == ENOENT) {
                missing.push_back(path);
            } else if (found.ok() && now.kind == EntryKind::Folder &&
                       entry.kind == EntryKind::Folder) {
                look(path);
            }
        }
    };
    look("");
    if (missing.empty()) {
        // Nothing found only when the walk also had no failures, so a failed listing is shown
        // rather than an empty result.
        report.nothingFound = report.failures.empty();
        return;
    }
    const std::string root = target.folder.empty() ? pair.source : target.folder;
    for (const std::string& path : missing) {
        if (Stopped()) return;
        RestorePlan plan;
        // Each missing entry is planned on its own; a failure is reported, and whatever part was
        // planned is still written.
        const Status planned = PlanFromOne(fs_, runFolder, path, plan, stop_);
        if (!planned.ok())
            Fail(report, FailedAction::ReadFolder, Below(runFolder, path), planned.Message());
        if (plan.empty()) continue;
        Place place;
        // The path keeps its relative place below root, so restoring to a folder reproduces the
        // run's layout there.
        if (!Settle(root, path, LastName(path), plan.front().kind == EntryKind::Folder,
                    RunFolderName(run.stamp), target.existing, true, place, report))
            continue;
        Write(plan, place, report);
        report.written.push_back(place.path);
    }
}

void Restorer::RestoreAsOf(const VersionedPair& pair, const std::vector<VersionRun>& runs,
                           size_t first, const std::string& relative, const std::string& stamp,
                           const RestoreTarget& target, RestoreReport& report) {
    platform::FileLock lock;
    if (!HoldVersions(pair, lock, report)) return;
    RestorePlan plan;
    // The relative path is not checked for emptiness, unlike in RestoreVersion, because an empty
    // path stands for the whole folder.
    const Status planned = IsPlainRelativePath(relative)
                               ? PlanAsOf(fs_, pair, runs, first, relative, plan, stop_)
                               : Status::Fail(EINVAL);
    if (plan.empty()) {
        // Only ENOENT and EINVAL count as nothing found; PlanAsOf already ignores ENOTDIR and
        // ELOOP from any single source.
        if (planned.error == ENOENT || planned.error == EINVAL)
            report.nothingFound = true;
        else
            Fail(report, FailedAction::ReadFolder, Below(pair.Mirror(), relative),
                 planned.Message());
        return;
    }
    if (!planned.ok())
        Fail(report, FailedAction::ReadFolder, Below(pair.Versions(), relative), planned.Message());
    const bool toSource = target.folder.empty();
    // The whole folder takes the source's own name. The given stamp, not a run's, names the copy
    // kept beside.
    const std::string name = relative.empty() ? pair.SourceName() : LastName(relative);
    Place place;
    // Never the whole source to the Trash: the folder as it stood goes beside it.
    if (!Settle(toSource ? pair.source : target.folder, toSource ? relative : name, name,
                plan.front().kind == EntryKind::Folder, stamp, target.existing,
                !(toSource && relative.empty()), place, report))
        return;
    Write(plan, place, report);
    report.written.push_back(place.path);
}

}  // namespace twinfold::versions

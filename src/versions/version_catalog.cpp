/*
 * Reads the runs of previous versions from disk through one depth-first walker, Walk, which
 * ListTree, SummariseRuns and SearchVersions share. Each passes a visit lambda that gathers what
 * it needs. Walk sorts each folder by name, skips mount points, records only the first folder it
 * cannot read and keeps going, and checks the stop flag before each entry, so an early stop still
 * returns what was gathered. VersionsOfPath and FindRun instead look up one path or one name
 * across the list from ListVersionRuns.
 */
#include "versions/version_catalog.h"

#include <algorithm>
#include <cerrno>
#include <functional>

#include "common/text_case.h"

namespace twinfold::versions {

using platform::EntryInfo;
using platform::EntryKind;
using platform::Status;

namespace {

// A null flag never stops a walk.
bool Stopped(StopFlag stop) {
    return stop != nullptr && stop->load();
}

// Walks the tree below `folder` depth first, parents before entries, calling `visit` with each
// entry's relative path. A folder that cannot be read is noted in `firstError` and skipped.
void Walk(platform::FileSystem& fs, const std::string& folder, const std::string& relative,
          const std::function<void(const std::string&, const EntryInfo&)>& visit,
          Status& firstError, StopFlag stop) {
    std::vector<EntryInfo> entries;
    platform::ListOptions options;
    options.includeSpecial = true;
    // The root stays fixed while `relative` grows, so every visited path stays relative to the
    // root. Only the first error is kept; a later unreadable folder is skipped silently.
    const Status listed = fs.ListFolder(Below(folder, relative), entries, options);
    if (!listed.ok()) {
        if (firstError.ok()) firstError = listed;
        return;
    }
    // Sorting by name makes the visiting order the same whatever order the listing returns.
    std::sort(entries.begin(), entries.end(),
              [](const EntryInfo& a, const EntryInfo& b) { return a.name < b.name; });
    for (const EntryInfo& entry : entries) {
        // The flag is checked before each entry and before each descent, so a stop takes effect
        // within one entry.
        if (Stopped(stop)) return;
        if (entry.mountPoint) continue;  // another drive's entries are not the run's
        // Top-level entries carry only their name; deeper ones are joined with "/", for example
        // "a", then "a/b".
        const std::string path = relative.empty() ? entry.name : relative + "/" + entry.name;
        visit(path, entry);
        // The visit comes before the descent, which puts parents before their entries in every
        // result.
        if (entry.kind == EntryKind::Folder) Walk(fs, folder, path, visit, firstError, stop);
    }
}

VersionEntry EntryOf(const std::string& path, const EntryInfo& info) {
    VersionEntry entry;
    entry.path = path;
    entry.kind = info.kind;
    // A folder's size is always 0, whatever the listing reported.
    entry.size = info.kind == EntryKind::Folder ? 0 : info.size;
    entry.mtimeSec = info.mtimeSec;
    entry.mtimeNsec = info.mtimeNsec;
    return entry;
}

}  // namespace

Status ListTree(platform::FileSystem& fs, const std::string& folder, std::vector<VersionEntry>& out,
                StopFlag stop) {
    Status firstError;
    Walk(
        fs, folder, "",
        [&out](const std::string& path, const EntryInfo& info) {
            out.push_back(EntryOf(path, info));
        },
        firstError, stop);
    // Returns Ok only when every folder was read; otherwise it returns the first error, and `out`
    // still holds what was read.
    return firstError;
}

Status SummariseRuns(platform::FileSystem& fs, const VersionedPair& pair,
                     std::vector<RunSummary>& out, StopFlag stop) {
    std::vector<VersionRun> runs;
    if (Status status = ListVersionRuns(fs, pair.Versions(), runs); !status.ok()) return status;
    Status firstError;
    for (const VersionRun& run : runs) {
        // A stop ends the loop between runs, so runs not yet reached get no summary at all.
        if (Stopped(stop)) break;
        RunSummary summary;
        summary.run = run;
        Status runError;
        Walk(
            fs, pair.RunFolder(run), "",
            [&summary](const std::string&, const EntryInfo& info) {
                // Links and special entries are counted as entries, but only regular files add
                // bytes.
                if (info.kind == EntryKind::Folder) return;
                ++summary.entries;
                if (info.kind == EntryKind::File) summary.bytes += info.size;
            },
            runError, stop);
        // `complete` belongs to each run, while the status returned is the first run's failure.
        summary.complete = runError.ok();
        if (firstError.ok()) firstError = runError;
        out.push_back(std::move(summary));
    }
    return firstError;
}

Status SearchVersions(platform::FileSystem& fs, const VersionedPair& pair, const std::string& text,
                      std::vector<FoundVersion>& out, StopFlag stop) {
    std::vector<VersionRun> runs;
    if (Status status = ListVersionRuns(fs, pair.Versions(), runs); !status.ok()) return status;
    const std::string wanted = FoldCase(text);
    Status firstError;
    // Walks the runs in reverse because ListVersionRuns gives them oldest first and results here
    // go newest first.
    for (auto run = runs.rbegin(); run != runs.rend() && !Stopped(stop); ++run) {
        Walk(
            fs, pair.RunFolder(*run), "",
            [&](const std::string& path, const EntryInfo& info) {
                // Only the entry's own name is matched, not its path, with both sides case-folded.
                // An empty text matches every entry.
                if (FoldCase(info.name).find(wanted) == std::string::npos) return;
                out.push_back({*run, EntryOf(path, info)});
            },
            firstError, stop);
    }
    return firstError;
}

Status VersionsOfPath(platform::FileSystem& fs, const VersionedPair& pair,
                      const std::string& relative, std::vector<FoundVersion>& out) {
    // An empty path would mean a whole run, so it is rejected, as is any path that is not plainly
    // relative.
    if (relative.empty() || !IsPlainRelativePath(relative)) return Status::Fail(EINVAL);
    std::vector<VersionRun> runs;
    if (Status status = ListVersionRuns(fs, pair.Versions(), runs); !status.ok()) return status;
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        EntryInfo info;
        const Status found = LstatBelow(fs, pair.RunFolder(*run), relative, info);
        if (found.ok()) {
            out.push_back({*run, EntryOf(relative, info)});
        } else if (found.error != ENOENT && found.error != ENOTDIR && found.error != ELOOP) {
            return found;
        }
    }
    return Status::Ok();
}

bool FindRun(platform::FileSystem& fs, const VersionedPair& pair, const std::string& name,
             VersionRun& out) {
    std::vector<VersionRun> runs;
    // A failed listing returns false, the same as a name that is not found.
    if (!ListVersionRuns(fs, pair.Versions(), runs).ok()) return false;
    for (const VersionRun& run : runs) {
        if (run.name != name) continue;
        out = run;
        return true;
    }
    return false;
}

}  // namespace twinfold::versions

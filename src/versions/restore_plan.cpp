#include "versions/restore_plan.h"

#include <cerrno>
#include <functional>
#include <map>

namespace twinfold::versions {

using platform::EntryInfo;
using platform::EntryKind;
using platform::Status;

namespace {

bool IsLeaf(EntryKind kind) {
    return kind != EntryKind::Folder;
}

// Adds the entry at `relative` below `root` and, for a folder, everything below it, each through
// `take` (path below the top, kind, full path, size).
Status Gather(
    platform::FileSystem& fs, const std::string& root, const std::string& relative,
    const std::function<void(const std::string&, const EntryInfo&, const std::string&)>& take,
    StopFlag stop) {
    EntryInfo top;
    if (Status status = LstatBelow(fs, root, relative, top); !status.ok()) return status;
    const std::string topPath = Below(root, relative);
    take("", top, topPath);
    if (top.kind != EntryKind::Folder) return Status::Ok();
    std::vector<VersionEntry> below;
    const Status listed = ListTree(fs, topPath, below, stop);
    for (const VersionEntry& entry : below) {
        EntryInfo info;
        info.kind = entry.kind;
        info.size = entry.size;
        take(entry.path, info, Below(topPath, entry.path));
    }
    return listed;
}

}  // namespace

Status PlanFromOne(platform::FileSystem& fs, const std::string& root, const std::string& relative,
                   RestorePlan& out, StopFlag stop) {
    return Gather(
        fs, root, relative,
        [&out](const std::string& path, const EntryInfo& info, const std::string& from) {
            out.push_back({path, info.kind, from, info.kind == EntryKind::Folder ? 0 : info.size});
        },
        stop);
}

Status PlanAsOf(platform::FileSystem& fs, const VersionedPair& pair,
                const std::vector<VersionRun>& runs, size_t first, const std::string& relative,
                RestorePlan& out, StopFlag stop) {
    std::vector<std::string> roots;
    for (size_t i = first; i < runs.size(); ++i) roots.push_back(pair.RunFolder(runs[i]));
    roots.push_back(pair.Mirror());
    // Sorted by path, so a folder comes before what is in it.
    std::map<std::string, PlannedEntry> chosen;
    auto leafAt = [&chosen](const std::string& path) {
        const auto found = chosen.find(path);
        return found != chosen.end() && IsLeaf(found->second.kind);
    };
    // Whether an earlier source has a file (or link) at a folder holding the path.
    auto decidedAbove = [&leafAt](const std::string& path) {
        if (path.empty()) return false;
        if (leafAt("")) return true;
        for (size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            if (leafAt(path.substr(0, slash))) return true;
        return false;
    };
    Status firstError;
    for (const std::string& root : roots) {
        if (stop != nullptr && stop->load()) break;
        const Status gathered = Gather(
            fs, root, relative,
            [&](const std::string& path, const EntryInfo& info, const std::string& from) {
                if (decidedAbove(path)) return;
                const auto found = chosen.find(path);
                if (found != chosen.end()) return;  // an earlier source decided it
                chosen.emplace(path, PlannedEntry{path, info.kind, from,
                                                  info.kind == EntryKind::Folder ? 0 : info.size});
            },
            stop);
        // A source without the path, or with a file where the path needs a folder, has nothing
        // to say about it.
        if (!gathered.ok() && gathered.error != ENOENT && gathered.error != ENOTDIR &&
            gathered.error != ELOOP && firstError.ok())
            firstError = gathered;
    }
    if (chosen.empty()) return firstError.ok() ? Status::Fail(ENOENT) : firstError;
    for (auto& [path, entry] : chosen) out.push_back(std::move(entry));
    return firstError;
}

size_t FirstRunFrom(const std::vector<VersionRun>& runs, std::time_t moment) {
    for (size_t i = 0; i < runs.size(); ++i)
        if (runs[i].stamp >= moment) return i;
    return runs.size();
}

}  // namespace twinfold::versions

#include "engine/validation.h"

#include <vector>

#include "common/language_table.h"
#include "common/paths.h"
#include "common/text_case.h"
#include "engine/scan.h"
#include "engine/window_relief.h"
#include "versions/version_layout.h"

namespace twinfold {

namespace {

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// An absolute path without "." or ".." parts. Anything else could make the nested destination
// name another folder than the user means (a source ending in ".." would mirror into the
// destination's parent).
bool IsUsablePath(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    for (const std::string& part : Components(path)) {
        if (part == "." || part == "..") return false;
    }
    return true;
}

std::string OwnName(const std::string& path) {
    const std::string trimmed = RemoveTrailingSlash(path);
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool IsFolder(platform::FileSystem& fs, const std::string& path) {
    platform::EntryInfo info;
    return fs.Lstat(RemoveTrailingSlash(path), info).ok() &&
           info.kind == platform::EntryKind::Folder;
}

// Whether the real folder behind `inner`, or behind the nearest folder of its path that exists,
// is the real folder behind `outer` or lies inside it. Bind mounts and links lead to one folder
// by different paths: the folders are compared by device and inode, climbing through ".." from
// where the path really leads up to the root.
bool FolderIsSameOrInside(platform::FileSystem& fs, const std::string& inner,
                          const std::string& outer) {
    platform::EntryInfo target;
    // A file system that cannot tell identities (inode 0) leaves this to the paths' text.
    if (!fs.Stat(outer, target).ok() || target.kind != platform::EntryKind::Folder ||
        target.inode == 0) {
        return false;
    }
    std::string path = RemoveTrailingSlash(inner);
    platform::EntryInfo here;
    while (!fs.Stat(path, here).ok()) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || path == "/") return false;
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    for (;;) {
        if (here.device == target.device && here.inode == target.inode) return true;
        platform::EntryInfo up;
        path += "/..";
        if (!fs.Stat(path, up).ok()) return false;
        if (up.device == here.device && up.inode == here.inode) return false;  // the root
        here = up;
    }
}

// A mount point inside the source that the source walk enters and through which the folder
// `mirror` (or the nearest folder of its path that exists) is reached; empty when none.
std::string MountLeadingToMirror(const EngineContext& ctx, const std::string& source,
                                 const std::string& mirror) {
    const std::string top = RemoveTrailingSlash(source);
    for (const std::string& mount : ctx.fs.MountPointsWithin(top)) {
        if (mount == top) continue;  // the source itself: checked by the caller
        // A hidden folder on the way is not entered when hidden entries are left out.
        bool hidden = false;
        for (const std::string& part : Components(mount.substr(top.size()))) {
            hidden = hidden || part[0] == '.';
        }
        if (hidden && !ctx.state.settings.IncludeHidden) continue;
        if (FolderIsSameOrInside(ctx.fs, mirror, mount)) return mount;
    }
    return std::string();
}

// Refuses the task for the reason of language row `row`, followed by `detail`.
void Fail(const EngineContext& ctx, AListZadan& task, int64_t AListZadan::*side, int row,
          const std::string& detail, std::string& out, int* rowOut) {
    task.*side = -1;
    out = ctx.Text(row) + detail;
    if (rowOut != nullptr) *rowOut = row;
}

}  // namespace

std::string NestedDestination(const AListZadan& task) {
    const std::string own = OwnName(task.Otkuda);
    return own.empty() ? RemoveTrailingSlash(task.Kuda) : AddBackslash(task.Kuda) + own;
}

std::string WriteFolder(const AListZadan& task, bool filesOnly) {
    return filesOnly ? RemoveTrailingSlash(task.Kuda) : NestedDestination(task);
}

std::string MirrorPairText(const std::string& Otkuda, const std::string& Kuda, bool filesOnly) {
    AListZadan task;
    task.Otkuda = Otkuda;
    task.Kuda = Kuda;
    return Otkuda + "  ->  " + WriteFolder(task, filesOnly);
}

bool PathIsSameOrInside(const std::string& inner, const std::string& outer) {
    const std::vector<std::string> in = Components(inner);
    const std::vector<std::string> out = Components(outer);
    if (in.size() < out.size()) return false;
    for (size_t i = 0; i < out.size(); ++i) {
        if (in[i] != out[i]) return false;
    }
    return true;
}

bool MirrorOverlapsSource(platform::FileSystem& fs, const AListZadan& task, bool filesOnly) {
    const std::string writeFolder = WriteFolder(task, filesOnly);
    return PathIsSameOrInside(writeFolder, task.Otkuda) ||
           (!filesOnly && PathIsSameOrInside(task.Otkuda, writeFolder)) ||
           FolderIsSameOrInside(fs, writeFolder, task.Otkuda) ||
           (!filesOnly && FolderIsSameOrInside(fs, task.Otkuda, writeFolder));
}

bool VersionsOverlapSource(platform::FileSystem& fs, const AListZadan& task) {
    const std::string versionsRoot = versions::VersionsRoot(task.Kuda);
    // A source of that name would be mirrored into the versions folder itself.
    return EqualIgnoringCase(OwnName(task.Otkuda), std::string(versions::kVersionsFolderName)) ||
           PathIsSameOrInside(versionsRoot, task.Otkuda) ||
           PathIsSameOrInside(task.Otkuda, versionsRoot) ||
           FolderIsSameOrInside(fs, versionsRoot, task.Otkuda) ||
           FolderIsSameOrInside(fs, task.Otkuda, versionsRoot);
}

bool CheckFreeSpace(const EngineContext& ctx, AListZadan& task, int64_t bytesToWrite,
                    std::string& message, int* reasonRow) {
    int64_t free = 0;
    if (!ctx.fs.FreeSpace(task.Kuda, free).ok()) {
        Fail(ctx, task, &AListZadan::SizeK, kNoDestinationRow, "", message, reasonRow);
        return false;
    }
    if (free > bytesToWrite + kFreeSpaceMargin) return true;
    Fail(ctx, task, &AListZadan::SizeK, 123,
         "  " + ctx.fs.MountPointOf(task.Kuda) + "  " + ctx.Text(124), message, reasonRow);
    return false;
}

bool ValidateTask(const EngineContext& ctx, AListZadan& task, std::string& message,
                  int* reasonRow) {
    platform::FileSystem& fs = ctx.fs;
    const bool filesOnly = ctx.state.settings.CopyOnlyFiles;

    if (const std::string* cut = PathMayBeCut(task)) {
        Fail(ctx, task, cut == &task.Otkuda ? &AListZadan::SizeO : &AListZadan::SizeK,
             kPathMayBeCutRow, "  " + *cut, message, reasonRow);
        return false;
    }
    if (!IsUsablePath(task.Otkuda)) {
        Fail(ctx, task, &AListZadan::SizeO, 118, "", message, reasonRow);
        return false;
    }
    if (!IsUsablePath(task.Kuda)) {
        Fail(ctx, task, &AListZadan::SizeK, 119, "", message, reasonRow);
        return false;
    }
    // The destination's file system must answer; a full one is refused by the space check.
    int64_t free = 0;
    if (!fs.FreeSpace(task.Kuda, free).ok()) {
        Fail(ctx, task, &AListZadan::SizeK, kNoDestinationRow, "", message, reasonRow);
        return false;
    }
    // A link given as the source would be listed as nothing, and the mirror emptied.
    if (!IsFolder(fs, task.Otkuda)) {
        Fail(ctx, task, &AListZadan::SizeO, 121, "", message, reasonRow);
        return false;
    }
    if (MirrorOverlapsSource(fs, task, filesOnly) ||
        (ctx.state.settings.Versions.enabled && !filesOnly && VersionsOverlapSource(fs, task))) {
        Fail(ctx, task, &AListZadan::SizeK, kCopyIntoItselfRow, "", message, reasonRow);
        return false;
    }
    const std::string writeFolder = WriteFolder(task, filesOnly);
    // The source walk enters drives and bind mounts inside the source: the mirror reached
    // through one of them would be copied into itself.
    if (const std::string mount = MountLeadingToMirror(ctx, task.Otkuda, writeFolder);
        !mount.empty()) {
        Fail(ctx, task, &AListZadan::SizeK, 122, "  " + mount, message, reasonRow);
        return false;
    }
    // The room is weighed by the analysis, once it knows what the run writes and frees first:
    // a nearly full mirror may still take a renamed file.

    platform::EntryInfo info;
    const platform::Status there = fs.Lstat(writeFolder, info);
    if (there.ok()) {
        // The mirror must be a folder of its own; a link there would lead the run elsewhere.
        // In the files-only mode Kuda is the user's own folder and may be a link to one.
        const bool usable = info.kind == platform::EntryKind::Folder ||
                            (filesOnly && info.kind == platform::EntryKind::Link);
        if (usable) return true;
        Fail(ctx, task, &AListZadan::SizeK, 125, "  " + writeFolder, message, reasonRow);
        return false;
    }
    // Checks write nothing: a missing destination is how an unplugged backup drive looks, and
    // only a run that goes ahead creates it.
    if (!fs.CheckFolderCreatable(writeFolder).ok()) {
        Fail(ctx, task, &AListZadan::SizeK, 125, "  " + writeFolder, message, reasonRow);
        return false;
    }
    return true;
}

int64_t BytesFreedFirst(const EngineContext& ctx, const AListZadan& task) {
    const Settings& settings = ctx.state.settings;
    // A Trash lies on the entry's own file system: what goes there frees nothing.
    // Previous versions stay on the drive too.
    if (settings.UseRecycleBin || settings.NoDelete || settings.CopyOnlyFiles ||
        settings.Versions.enabled) {
        return 0;
    }
    // Only the space of the file system that is asked for room counts.
    if (ctx.fs.MountPointOf(NestedDestination(task)) != ctx.fs.MountPointOf(task.Kuda)) return 0;
    return task.kudRzm;
}

void ComputeFolderSizes(const EngineContext& ctx, AListZadan& task, int64_t& sourceSum,
                        int64_t& destinationSum) {
    // Measured on a copy of the paths: reading two large trees takes a while, and the window
    // that shows the task keeps working meanwhile; the task itself changes only here.
    AListZadan paths;
    paths.Otkuda = task.Otkuda;
    paths.Kuda = task.Kuda;
    paths.SizeO = 0;
    paths.SizeK = 0;
    const bool includeHidden = ctx.state.settings.IncludeHidden;
    WorkKeepingWindowAlive(ctx, [&paths, includeHidden](const EngineContext& here) {
        std::string ignored;
        ValidateTask(here, paths, ignored);
        if (paths.SizeO != -1 && IsFolder(here.fs, paths.Otkuda)) {
            paths.SizeO = FolderSize(here.fs, paths.Otkuda, nullptr, includeHidden);
        }
        const std::string nested = NestedDestination(paths);
        if (paths.SizeK != -1 && IsFolder(here.fs, nested)) {
            paths.SizeK = FolderSize(here.fs, nested, nullptr, includeHidden);
        }
    });
    task.SizeO = paths.SizeO;
    task.SizeK = paths.SizeK;
    if (task.SizeO > 0) sourceSum += task.SizeO;
    if (task.SizeK > 0) destinationSum += task.SizeK;
}

}  // namespace twinfold

/*
 * Shared helpers for the engine's walk steps: waiting while paused, reporting progress, failures
 * and warnings, renaming through a temporary name, comparing link targets, copying attributes,
 * making folders, copying one file, and moving entries to the trash inside the mirror. Every
 * failure ends in the string overload of ReportFailure, which adds it to the failure log when one
 * is given and passes it to the user interface. The Status overloads only choose the reason text.
 * User-interface calls go through OnMainThread, so each lambda copies the strings it needs and
 * holds only `ui` by reference.
 */
#include "engine/file_ops.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "common/language_table.h"
#include "common/paths.h"
#include "engine/destination_rules.h"
#include "engine/run_report.h"
#include "platform/temporary_name.h"

namespace twinfold {

using platform::EntryInfo;
using platform::EntryKind;
using platform::Status;

namespace {

// Owner read, write and search bits, OR'd into a new folder's mode so the run can write into it.
constexpr uint32_t kOwnerAll = 0700;
// Indents the error message under the heading line in the warning box EnsureFolder shows.
const std::string kBoxIndent(15, ' ');

}  // namespace

// Both directions put `b` on the left when reversed: PairText("x", "y", false) gives "y  <-  x".
std::string PairText(const std::string& a, const std::string& b, bool forward) {
    return forward ? a + "  ->  " + b : b + "  <-  " + a;
}

// Loops until `ms` steady milliseconds have passed; with `ms` of zero or less it returns at once.
// Only the main thread processes window events between naps.
void WaitPumping(const EngineContext& ctx, int64_t ms) {
    const int64_t start = ctx.clock.SteadyMs();
    while (ctx.clock.SteadyMs() - start < ms) {
        if (!ctx.onWorker) ctx.ui.ProcessPendingEvents();
        // A short nap between rounds: the window stays alive without burning a core.
        std::this_thread::sleep_for(std::chrono::milliseconds(ctx.onWorker ? 10 : 2));
    }
}

// Polls every half second, so a pause ends at most about 500 ms after it is lifted or a stop is
// requested.
void WaitWhilePaused(const EngineContext& ctx) {
    while (ctx.state.Paused.load() && !ctx.StopRequested()) {
        WaitPumping(ctx, 500);
        if (!ctx.onWorker) ctx.ui.ProcessPendingEvents();
    }
}

// The bytes are added and the snapshot is read in one call, and the lambda copies the snapshot,
// because on a worker it may run after later updates.
void ReportProgress(const EngineContext& ctx, int64_t bytes) {
    const ProgressSnapshot now = ctx.state.progress.AddDoneAndRead(bytes);
    if (ctx.ui.ProgressShown()) {
        UserInterface& ui = ctx.ui;
        ctx.OnMainThread([&ui, now] { ui.ShowProgress(now.percent, now.done, now.total); });
    }
    if (!ctx.onWorker) ctx.ui.ProcessPendingEvents();
}

// The order of the checks matters: a read-back mismatch gets its own text before any drive-gone
// test. A vanished drive sets the shared flag and reports nothing for this entry. Writes with
// destination rules get that drive's reason. Everything else gets the plain status message.
void ReportFailure(const EngineContext& ctx, FailedAction action, const std::string& path,
                   Status status, bool link) {
    // A verified copy that the drive did not keep as written: the old mirror file stayed.
    if (status.error == Status::kReadsBackWrong) {
        ReportFailure(ctx, action, path, ctx.Text(kReadsBackWrongRow));
        return;
    }
    // The drive itself went away: one reason for the whole run, not one failure per entry.
    if (ctx.destinationGone != nullptr && ctx.failures != nullptr &&
        ctx.failures->DestinationGone(ctx.fs, status.error)) {
        ctx.destinationGone->store(true);
        return;
    }
    const bool writing = action == FailedAction::Copy || action == FailedAction::Replace ||
                         action == FailedAction::CreateFolder;
    if (writing && ctx.destination != nullptr) {
        const std::string trimmed = RemoveTrailingSlash(path);
        // With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as
        // the name.
        const std::string name = trimmed.substr(trimmed.rfind('/') + 1);
        ReportFailure(ctx, action, path,
                      ctx.destination->FailureReason(name, link, status, ctx.state.Language));
        return;
    }
    ReportFailure(ctx, action, path, status.Message());
}

// `inSource` decides which side is blamed: an unreadable source is reported under the source path
// with its plain message; otherwise the target goes through the destination-aware overload.
void ReportCopyFailure(const EngineContext& ctx, FailedAction action, const std::string& source,
                       const std::string& target, Status status, bool link) {
    if (status.inSource) {
        ReportFailure(ctx, action, source, status.Message());
    } else {
        ReportFailure(ctx, action, target, status, link);
    }
}

// Every failure report ends here.
void ReportFailure(const EngineContext& ctx, FailedAction action, const std::string& path,
                   const std::string& reason) {
    if (ctx.failures != nullptr) ctx.failures->Add({action, path, reason});
    UserInterface& ui = ctx.ui;
    ctx.OnMainThread([&ui, action, path, reason] { ui.EntryFailed(action, path, reason); });
}

void ReportRefusedAttributes(const EngineContext& ctx, const std::string& path,
                             const platform::RefusedAttributes& refused) {
    for (const platform::RefusedAttribute& attribute : refused) {
        const std::string text = ctx.Text(kAttributeNotKeptRow) + ": " + attribute.name + " (" +
                                 Status::Fail(attribute.error).Message() + ")";
        UserInterface& ui = ctx.ui;
        ctx.OnMainThread([&ui, path, text] { ui.EntryWarning(path, text); });
    }
}

// The rename takes two steps through a temporary name; CreateTemporary tries candidates until the
// rename callback succeeds. If the second step fails, the entry is moved back under `from`, and
// the second step's status is returned whatever the move back does.
Status RenameInMirror(const EngineContext& ctx, const std::string& folder, const std::string& from,
                      const std::string& to, const std::string& within) {
    std::string temporary;
    Status status = platform::CreateTemporary(temporary, [&](const std::string& candidate) {
        return ctx.fs.Rename(folder + from, folder + candidate, within).error;
    });
    if (!status.ok()) return status;
    status = ctx.fs.Rename(folder + temporary, folder + to, within);
    // Back under its old name rather than left under a temporary one.
    if (!status.ok()) ctx.fs.Rename(folder + temporary, folder + from, within);
    return status;
}

// Gives false when `a` cannot be read. When `b` is refused with EPERM or EACCES it gives true, so
// the caller's earlier length check is all that decides.
bool SameLinkTarget(platform::FileSystem& fs, const std::string& a, const std::string& b) {
    std::string first, second;
    if (!fs.ReadLink(a, first).ok()) return false;
    const platform::Status read = fs.ReadLink(b, second);
    // sshfs will not read back an absolute target (EPERM): of such a copy only its length,
    // compared already, can be told.
    if (read.error == EPERM || read.error == EACCES) return true;
    return read.ok() && first == second;
}

// Refused attributes are shown as warnings even when the copy succeeds. A failure is reported as a
// Replace.
bool CopyAttributes(const EngineContext& ctx, const std::string& from, const std::string& to,
                    const std::string& within) {
    const std::string path = RemoveTrailingSlash(to);
    platform::RefusedAttributes refused;
    const Status status =
        ctx.fs.CopyEntryAttributes(RemoveTrailingSlash(from), path, within, true, &refused);
    ReportRefusedAttributes(ctx, path, refused);
    if (!status.ok()) {
        ReportCopyFailure(ctx, FailedAction::Replace, RemoveTrailingSlash(from), path, status);
    }
    return status.ok();
}

namespace {

// A folder made for a run's step takes the source folder's bits with full rights for its
// owner, or the run could not write into it; its own bits and time follow once it is done.
bool OpenLikeSource(const EngineContext& ctx, const std::string& from, const std::string& to,
                    const std::string& within) {
    // For example, a source folder with mode 0555 gives the new folder 0755, with the source's
    // modification time.
    EntryInfo info;
    if (!ctx.fs.Lstat(RemoveTrailingSlash(from), info).ok()) return false;
    return ctx.fs.SetAttributes(to, within, info.mode | kOwnerAll, info.mtimeSec, info.mtimeNsec)
        .ok();
}

}  // namespace

// An existing folder returns true untouched; only a folder made here takes the source's bits. With
// `parent`, the subfolder is made relative to that handle. Without it, an Lstat failure of any
// kind leads to MakeFolder.
bool EnsureFolder(const EngineContext& ctx, const std::string& folder, bool refreshPanes,
                  const std::string& sourceFolder, const std::string& within,
                  const platform::FolderHandle* parent) {
    const std::string path = RemoveTrailingSlash(folder);
    Status status;
    if (parent != nullptr) {
        bool created = false;
        status = ctx.fs.MakeSubfolder(*parent, path.substr(path.rfind('/') + 1), created);
        if (status.ok() && !created) return true;
        // Something else of that name (a file, a link) is never written through.
        if (status.error == ELOOP) status = Status::Fail(EEXIST);
    } else {
        EntryInfo info;
        status = ctx.fs.Lstat(path, info);
        if (status.ok() && info.kind == EntryKind::Folder) return true;
        status = status.ok() ? Status::Fail(EEXIST) : ctx.fs.MakeFolder(path, within);
    }
    if (!status.ok()) {
        UserInterface& ui = ctx.ui;
        // The "\r\r" puts the error message two lines below the heading text.
        const std::string text = ctx.Text(158) + ": " + "\r\r" + kBoxIndent + status.Message();
        ctx.OnMainThread([&ui, text] { ui.WarningBox(text, true, BoxPicture::Neutral); });
        ReportFailure(ctx, FailedAction::CreateFolder, path, status);
        return false;
    }
    if (!sourceFolder.empty()) OpenLikeSource(ctx, sourceFolder, path, within);
    if (refreshPanes) {
        UserInterface& ui = ctx.ui;
        ctx.OnMainThread([&ui, path] { ui.FolderCreated(path); });
    }
    return true;
}

bool CopyOneFile(const EngineContext& ctx, const std::string& sourceFolder,
                 const std::string& destinationFolder, const AListFiles& entry,
                 const std::string& within, const platform::FolderHandle* opened) {
    // In files-only mode, `entry.Path` is the full source path, and an existing target is never
    // overwritten.
    const bool filesOnly = ctx.state.settings.CopyOnlyFiles;
    const std::string source = filesOnly ? entry.Path : sourceFolder + entry.Name;
    const std::string target = destinationFolder + entry.Name;
    const bool replace = !filesOnly;  // never over a file of the user's own folder
    platform::RefusedAttributes refused;
    const Status status =
        opened != nullptr
            ? ctx.fs.CopyFileInto(source, *opened, entry.Name, replace, nullptr, &refused)
            : ctx.fs.CopyFile(source, target, within, replace, nullptr, &refused);
    ReportRefusedAttributes(ctx, target, refused);
    if (!status.ok())
        ReportCopyFailure(ctx, FailedAction::Copy, source, target, status, entry.IsLink);
    return status.ok();
}

// Notes the path as left out in the failure log, not as a failure, and tells the user interface
// why.
void ReportLeftOut(const EngineContext& ctx, const std::string& path) {
    if (ctx.failures != nullptr) ctx.failures->AddLeftOut(path);
    UserInterface& ui = ctx.ui;
    ctx.OnMainThread(
        [&ui, path, reason = ctx.Text(kDriveOwnFolderRow)] { ui.EntryLeftOut(path, reason); });
}

// Example: within "/m", path "/m/a/b/c". The loop Lstats "/m/a" and then "/m/a/b", but never the
// entry itself, so a link or a trailing-slash folder is trashed as it is. A path equal to or
// outside the root gives EXDEV.
Status TrashWithin(const EngineContext& ctx, const std::string& path, const std::string& within) {
    const std::string root = AddBackslash(RemoveTrailingSlash(within));
    if (path.compare(0, root.size(), root) != 0 || path.size() <= root.size()) {
        return Status::Fail(EXDEV);
    }
    // Every folder between the mirror and the entry must still be a folder, not a link, and
    // on the mirror's drive: a drive mounted in the mirror keeps its own entries.
    EntryInfo top;
    if (const Status status = ctx.fs.Stat(RemoveTrailingSlash(within), top); !status.ok()) {
        return status;
    }
    size_t slash = path.find('/', root.size());
    while (slash != std::string::npos && slash + 1 < path.size()) {
        EntryInfo info;
        const Status status = ctx.fs.Lstat(path.substr(0, slash), info);
        if (!status.ok()) return status;
        if (info.kind != EntryKind::Folder) return Status::Fail(ELOOP);
        // Device numbers are compared against the mirror top's Stat, which follows links, so a
        // folder on another device inside the mirror stops the trash.
        if (info.device != top.device) return Status::Fail(platform::kMountedDriveError);
        slash = path.find('/', slash + 1);
    }
    return ctx.fs.MoveToTrash(RemoveTrailingSlash(path));
}

}  // namespace twinfold

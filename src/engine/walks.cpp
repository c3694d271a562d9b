#include "engine/walks.h"

#include <cerrno>
#include <memory>
#include <unordered_set>

#include "common/language_table.h"
#include "common/paths.h"
#include "engine/copy_worker.h"
#include "engine/exclusions.h"
#include "engine/file_ops.h"
#include "engine/hard_links.h"
#include "engine/level_index.h"
#include "engine/scan.h"
#include "versions/version_keeper.h"

namespace twinfold {

using platform::Status;

namespace {

// What a copy walk knows of a destination folder: made once, tried at most once.
enum class FolderState { Unknown, Exists, Failed };

// Folders held open at once at most: the deeper levels of a very deep tree go by path.
constexpr int kMostOpenFolders = 64;

// An entry that changed its kind (file, link, folder) is a different entry: the old one is
// extra and the new one new, never one written over or into the other.
bool SameKind(const AListFiles& a, const AListFiles& b) {
    return a.IsFolder() == b.IsFolder() && a.IsLink == b.IsLink && a.IsSpecial == b.IsSpecial;
}

// What stands under a name in the folder of the files-only mode, seen from a source file.
enum class NameHolder { Free, SameFile, Other, Unreadable };

// Where a file of the files-only mode goes. That folder is the user's own: nothing in it is
// ever replaced, so a different file under the name sends the source file to a numbered name.
enum class Placement { Copy, AlreadyThere, Failed };

// A destination folder the walk works in. Once its first file is written there it is held open
// (the confined walk down to it done once), until the walk leaves it.
struct DestinationLevel {
    FolderState state = FolderState::Unknown;
    DestinationLevel* parent = nullptr;
    std::string name;  // in the parent
    std::string path;  // ending with "/"
    std::unique_ptr<platform::FolderHandle> handle;
    bool opened = false;  // the open was tried
};

class Walker {
  public:
    Walker(const EngineContext& ctx, AListZadan& task, const WalkPlaces& places, WalkMode mode)
        : ctx_(WithDestination(ctx, places.rules)),
          task_(task),
          places_(places),
          counting_(mode == WalkMode::Count),
          filesOnly_(ctx.state.settings.CopyOnlyFiles),
          toTrash_(ctx.state.settings.UseRecycleBin),
          versions_(places.versions),
          onlyLeftovers_(ctx.state.settings.NoDelete || places.holdDeletions),
          scanOptions_(Excluding(ScanOptions::From(ctx.state.settings), places.sourceFolder)),
          mirrorOptions_(
              Excluding(MirrorScanOptions(ctx.state.settings), places.destinationFolder)) {}

    // Counted bytes join the progress total once per walk, not once per file.
    ~Walker() {
        if (counting_ && countedBytes_ != 0) ctx_.state.progress.AddTotal(countedBytes_);
    }

    void Delete(FileList* source, FileList* destination, const std::string& sourceFolder,
                const std::string& destinationFolder) {
        if (destination == nullptr) return;
        const LevelIndex sourceIndex(source, &places_.rules);
        for (AListFiles* entry : *destination) {
            if (!counting_ && ctx_.StopRequested()) return;
            if (entry->IsFolder()) {
                if (entry->MountPoint) {
                    // Another drive's: never entered nor planned, and a run only names it.
                    if (!counting_) ReportMounts(destinationFolder + entry->Name);
                    continue;
                }
                const std::string childDestination = destinationFolder + entry->Name + "/";
                if (AListFiles* match = sourceIndex.FindFolder(entry->Name)) {
                    const std::string childSource = sourceFolder + match->Name + "/";
                    FileListOwner sourceRead;
                    FileListOwner destinationRead;
                    FileList* destinationChildren =
                        Children(*entry, childDestination, false, destinationRead);
                    // A source folder that cannot be read has no extras: its mirror stays.
                    if (FileList* sourceChildren =
                            Children(*match, childSource, true, sourceRead, destinationChildren)) {
                        Delete(sourceChildren, destinationChildren, childSource, childDestination);
                    }
                    AfterFolder();
                    continue;
                }
                if (onlyLeftovers_) continue;
                if (HoldsExcluded(childDestination)) {
                    // Left out entries inside keep their folder: only the rest of it goes.
                    FileListOwner contents;
                    Delete(nullptr, Children(*entry, childDestination, false, contents),
                           std::string(), childDestination);
                    AfterFolder();
                    continue;
                }
                FileListOwner contents;
                FileList* children = Children(*entry, childDestination, false, contents);
                if (counting_) {
                    const int32_t entriesBefore = task_.kud;
                    const int64_t bytesBefore = task_.kudRzm;
                    task_.kud += 1;
                    Plan(PlanAction::Delete, destinationFolder, *entry, nullptr, entry);
                    countDepth_ += 1;
                    Delete(nullptr, children, std::string(), childDestination);
                    countDepth_ -= 1;
                    if (places_.tally != nullptr && countDepth_ == 0) {
                        places_.tally->Deleted(destinationFolder, *entry, task_.kud - entriesBefore,
                                               task_.kudRzm - bytesBefore);
                    }
                } else if (places_.onlyThese != nullptr &&
                           !places_.onlyThese->count(childDestination)) {
                    // Approving held deletions: a folder that was not held goes only as far
                    // as the held entries inside it.
                    Delete(nullptr, children, std::string(), childDestination);
                    AfterFolder();
                } else if (versions_ != nullptr &&
                           ctx_.fs.MountPointsWithin(destinationFolder + entry->Name).empty()) {
                    KeepExtraFolder(destinationFolder, *entry, children, childDestination);
                } else if (toTrash_ && versions_ == nullptr) {
                    TrashExtraFolder(destinationFolder, *entry, children, childDestination);
                } else {
                    // Its files go one by one first; the folder follows even after an abort.
                    // What failed on the way is told only if it outlives the folder's removal.
                    extraDepth_ += 1;
                    Delete(nullptr, children, std::string(), childDestination);
                    AfterFolder();
                    extraDepth_ -= 1;
                    if (versions_ != nullptr) {
                        // Its entries have gone to the versions around the drive mounted in it;
                        // what holds the drive stays.
                        ReportMounts(destinationFolder + entry->Name);
                    } else {
                        RemoveExtraFolder(destinationFolder + entry->Name);
                    }
                    if (extraDepth_ == 0) SettleDeferred();
                }
            } else if (const AListFiles* match = sourceIndex.Find(entry->Name);
                       (match == nullptr || !SameKind(*match, *entry)) &&
                       (!onlyLeftovers_ || (match == nullptr && IsLeftover(*entry)))) {
                if (counting_) {
                    task_.kud += 1;
                    task_.kudRzm += entry->Size;
                    countedBytes_ += entry->Size;
                    Plan(PlanAction::Delete, destinationFolder, *entry, nullptr, entry);
                    if (places_.tally != nullptr && countDepth_ == 0)
                        places_.tally->Deleted(destinationFolder, *entry, 1, entry->Size);
                } else if (places_.onlyThese == nullptr || extraDepth_ > 0 ||
                           places_.onlyThese->count(destinationFolder + entry->Name)) {
                    DeleteExtraFile(destinationFolder, *entry);
                }
            }
        }
    }

    // `level`: the destination folder of this level, and whether it is there.
    void Copy(FileList* source, FileList* destination, const std::string& sourceFolder,
              const std::string& destinationFolder, DestinationLevel& level) {
        if (source == nullptr) return;
        const LevelIndex destinationIndex(destination, &places_.rules);
        for (AListFiles* entry : *source) {
            if (!counting_ && ctx_.StopRequested()) return;
            if (entry->NameClash) {
                if (counting_)
                    ReportNameClash(*source, destinationIndex, *entry, destinationFolder);
                continue;
            }
            if (entry->IsFolder()) {
                AListFiles* match = destinationIndex.FindFolder(entry->Name);
                if (match != nullptr && match->MountPoint) continue;  // another drive's
                if (match == nullptr && Refused(*entry, destinationFolder)) continue;
                CopyFolder(*entry, match, sourceFolder, destinationFolder, level);
            } else if (filesOnly_) {
                if (Refused(*entry, destinationFolder)) continue;
                // The plan as the listing shows it; a run then places the file on the disk as
                // it is by then.
                std::string name;
                if (PlaceFlat(*entry, &destinationIndex, destinationFolder, name, plannedNames_) !=
                    Placement::Copy) {
                    continue;
                }
                if (counting_) {
                    task_.kei += 1;
                    task_.keiRzm += entry->Size;
                    countedBytes_ += entry->Size;
                    if (places_.observer != nullptr && *places_.observer) {
                        const std::string path = destinationFolder + name;
                        (*places_.observer)(
                            {PlanAction::New, PlanReason::None, path, SideOf(entry), {}});
                    }
                } else {
                    CopyNewFile(*entry, sourceFolder, destinationFolder, level);
                }
            } else if (const AListFiles* other = destinationIndex.Find(entry->Name);
                       other == nullptr || !SameKind(*other, *entry)) {
                if (Refused(*entry, destinationFolder)) continue;
                if (counting_) {
                    const int64_t bytes = NewBytes(*entry, sourceFolder, destinationFolder);
                    task_.kei += 1;
                    task_.keiRzm += bytes;
                    countedBytes_ += bytes;
                    Plan(PlanAction::New, destinationFolder, *entry, entry, other);
                    if (places_.tally != nullptr)
                        places_.tally->Added(destinationFolder, *entry, 1, entry->Size);
                } else {
                    CopyNewFile(*entry, sourceFolder, destinationFolder, level);
                }
            }
        }
    }

    void Replace(FileList* source, FileList* destination, const std::string& sourceFolder,
                 const std::string& destinationFolder, DestinationLevel& level) {
        // Below a folder the mirror lacks, everything is new and nothing changed. The files-only
        // mode replaces nothing: its folder is the user's own.
        if (filesOnly_ || source == nullptr || destination == nullptr) return;
        const LevelIndex destinationIndex(destination, &places_.rules);
        for (AListFiles* entry : *source) {
            if (!counting_ && ctx_.StopRequested()) return;
            if (entry->NameClash) continue;
            if (entry->IsFolder()) {
                AListFiles* match = destinationIndex.FindFolder(entry->Name);
                if (match != nullptr && !match->MountPoint) {
                    // Renamed only in letter case: the mirror's folder follows.
                    if (match->Name != entry->Name) {
                        if (counting_) {
                            task_.kzm += 1;
                            Plan(PlanAction::Replace, destinationFolder, *entry, entry, match,
                                 PlanReason::LetterCase);
                        } else if (MatchCase(*match, entry->Name, destinationFolder)) {
                            task_.kzm += 1;
                        }
                    }
                    // The plan names the folder as the run leaves it.
                    const std::string& mirrorName = counting_ ? entry->Name : match->Name;
                    const std::string childSource = sourceFolder + entry->Name + "/";
                    const std::string childDestination = destinationFolder + mirrorName + "/";
                    FileListOwner sourceRead;
                    FileListOwner destinationRead;
                    DestinationLevel child = ChildLevel(level, mirrorName, FolderState::Exists);
                    FileList* destinationChildren = Children(
                        *match, destinationFolder + match->Name + "/", false, destinationRead);
                    Replace(Children(*entry, childSource, true, sourceRead, destinationChildren),
                            destinationChildren, childSource, childDestination, child);
                    Close(child);
                    AfterFolder();
                }
                continue;
            }
            AListFiles* other = destinationIndex.Find(entry->Name);
            // None, or one of another kind: new, not changed.
            if (other == nullptr || !SameKind(*other, *entry)) continue;
            const bool renamed = other->Name != entry->Name;
            bool changed =
                entry->IsLink && !places_.rules.KeepsLinkTimes()
                    ? other->Size != entry->Size ||
                          !SameLinkTarget(ctx_.fs, sourceFolder + entry->Name,
                                          destinationFolder + other->Name)
                    : !places_.rules.SameTime(entry->DT, other->DT) || other->Size != entry->Size;
            bool tooBig = false;
            if (changed && !entry->IsLink) {
                const std::string tooLarge =
                    places_.rules.SizeRefusal(entry->Size, ctx_.state.Language);
                if (!tooLarge.empty()) {
                    if (counting_) {
                        ReportFailure(ctx_, FailedAction::Replace, destinationFolder + entry->Name,
                                      tooLarge);
                        Plan(PlanAction::Skipped, destinationFolder, *entry, entry, other,
                             PlanReason::TooBig);
                    }
                    changed = false;
                    tooBig = true;
                }
            }
            if (!renamed && !changed) {
                // Listed for its permission bits, extended attributes or owner alone: the run
                // fixes them without copying.
                if (counting_ && !tooBig) {
                    Plan(PlanAction::Replace, destinationFolder, *entry, entry, other,
                         PlanReason::Attributes);
                }
                SettleLink(*entry, sourceFolder, destinationFolder);
                continue;
            }
            const int64_t bytes = changed ? entry->Size : 0;
            if (counting_) {
                task_.kzm += 1;
                task_.kzmRzm += bytes;
                countedBytes_ += bytes;
                const PlanReason why = !changed ? PlanReason::LetterCase
                                       : !places_.rules.SameTime(entry->DT, other->DT)
                                           ? PlanReason::Time
                                           : PlanReason::Size;
                Plan(PlanAction::Replace, destinationFolder, *entry, entry, other, why);
                continue;
            }
            // A file renamed only in letter case takes its new name before its new content.
            if (renamed && !MatchCase(*other, entry->Name, destinationFolder)) {
                ReportProgress(ctx_, bytes);
                continue;
            }
            if (changed) {
                ReplaceFile(*entry, sourceFolder, destinationFolder, level);
            } else {
                task_.kzm += 1;
            }
        }
    }

  private:
    // The reading options of one side, leaving out what the task excludes; only counting
    // notes what is left out.
    ScanOptions Excluding(ScanOptions options, const std::string& top) const {
        options.exclusions = places_.exclusions;
        options.exclusionTop = top;
        if (counting_) options.leftOut = places_.leftOut;
        return options;
    }

    static EngineContext WithDestination(const EngineContext& ctx, const DestinationRules& rules) {
        EngineContext here = ctx;
        here.destination = &rules;
        return here;
    }

    // A new entry the destination cannot store: reported once, by the analysis, and passed by.
    bool Refused(const AListFiles& entry, const std::string& destinationFolder) const {
        const std::string reason = places_.rules.RefusalOf(entry, ctx_.state.Language);
        if (reason.empty()) return false;
        if (counting_) {
            ReportFailure(ctx_, entry.IsFolder() ? FailedAction::CreateFolder : FailedAction::Copy,
                          destinationFolder + entry.Name, reason);
            const bool tooBig = !entry.IsFolder() && !entry.IsLink &&
                                !places_.rules.SizeRefusal(entry.Size, ctx_.state.Language).empty();
            Plan(PlanAction::Skipped, destinationFolder, entry, &entry, nullptr,
                 tooBig ? PlanReason::TooBig : PlanReason::RefusedName);
        }
        return true;
    }

    // Names the entry kept in its place: from the level, or from the mirror when the listing
    // left the kept one out as unchanged.
    void ReportNameClash(const FileList& level, const LevelIndex& mirror, const AListFiles& entry,
                         const std::string& destinationFolder) const {
        const std::string key = places_.rules.Key(entry.Name);
        std::string kept;
        for (const AListFiles* other : level) {
            if (!other->NameClash && places_.rules.Key(other->Name) == key) kept = other->Name;
        }
        if (const AListFiles* there = mirror.Find(entry.Name); kept.empty() && there != nullptr) {
            kept = there->Name;
        }
        ReportFailure(ctx_, entry.IsFolder() ? FailedAction::CreateFolder : FailedAction::Copy,
                      destinationFolder + entry.Name, CaseClashReason(kept, ctx_.state.Language));
        Plan(PlanAction::Skipped, destinationFolder, entry, &entry, nullptr,
             PlanReason::RefusedName);
    }

    // Gives the mirror's entry the source's spelling of its name; false when that failed (told).
    bool MatchCase(AListFiles& copy, const std::string& name, const std::string& folder) {
        WaitWhilePaused(ctx_);
        if (ctx_.StopRequested()) return false;
        const Status status = RenameInMirror(ctx_, folder, copy.Name, name, places_.within);
        if (!status.ok()) {
            ReportFailure(ctx_, FailedAction::Replace, folder + name, status.Message());
            return false;
        }
        copy.Name = name;
        return true;
    }

    static PlanSide SideOf(const AListFiles* entry) {
        if (entry == nullptr) return {};
        return {true, entry->Size, entry->DT};
    }

    // One entry of the plan, named by `named` in the mirror's folder `folder`.
    void Plan(PlanAction action, const std::string& folder, const AListFiles& named,
              const AListFiles* source, const AListFiles* mirror,
              PlanReason reason = PlanReason::None) const {
        if (places_.observer == nullptr || !*places_.observer) return;
        const std::string path = folder + named.Name + (named.IsFolder() ? "/" : "");
        (*places_.observer)({action, reason, path, SideOf(source), SideOf(mirror)});
    }

    // The name under which a file of the files-only mode goes into the folder: its flat name,
    // else the first numbered name of its own name that is free. An identical file under one
    // of those names means it is already there. Looks at the listing when given, else at the
    // disk; the names in `claimed` went to other files of the same walk.
    Placement PlaceFlat(const AListFiles& entry, const LevelIndex* listing,
                        const std::string& destinationFolder, std::string& name,
                        std::unordered_set<std::string>& claimed) {
        const size_t slash = entry.Path.rfind('/');
        const std::string own =
            slash == std::string::npos ? entry.Path : entry.Path.substr(slash + 1);
        const size_t dot = own.rfind('.');
        const std::string stem = dot == std::string::npos ? own : own.substr(0, dot);
        const std::string extension = dot == std::string::npos ? std::string() : own.substr(dot);
        for (long counter = 0;; ++counter) {
            name = counter == 0 ? entry.Name : stem + "_" + std::to_string(counter) + extension;
            if (counter > 0 && name == entry.Name) continue;
            if (claimed.count(places_.rules.Key(name))) continue;
            const NameHolder holder = listing != nullptr
                                          ? HolderInListing(entry, listing->Find(name))
                                          : HolderOnDisk(entry, destinationFolder + name);
            switch (holder) {
                case NameHolder::Free:
                    claimed.insert(places_.rules.Key(name));
                    return Placement::Copy;
                case NameHolder::SameFile:
                    claimed.insert(places_.rules.Key(name));
                    return Placement::AlreadyThere;
                case NameHolder::Unreadable:
                    return Placement::Failed;
                case NameHolder::Other:
                    break;
            }
        }
    }

    NameHolder HolderInListing(const AListFiles& entry, const AListFiles* there) const {
        if (there == nullptr) return NameHolder::Free;
        const bool same = SameKind(*there, entry) && places_.rules.SameTime(entry.DT, there->DT) &&
                          there->Size == entry.Size;
        return same ? NameHolder::SameFile : NameHolder::Other;
    }

    NameHolder HolderOnDisk(const AListFiles& entry, const std::string& path) const {
        platform::EntryInfo there;
        const Status status = ctx_.fs.Lstat(path, there);
        if (status.error == ENOENT) return NameHolder::Free;
        if (!status.ok()) {
            ReportFailure(ctx_, FailedAction::Copy, path, status);
            return NameHolder::Unreadable;
        }
        const platform::EntryKind kind =
            entry.IsLink ? platform::EntryKind::Link : platform::EntryKind::File;
        const bool same = there.kind == kind && there.size == entry.Size &&
                          places_.rules.SameTime(entry.DT, platform::TwoSecondTime(there.mtimeSec));
        return same ? NameHolder::SameFile : NameHolder::Other;
    }

    DestinationLevel ChildLevel(DestinationLevel& parent, const std::string& name,
                                FolderState state) const {
        DestinationLevel child;
        child.state = state;
        child.parent = &parent;
        child.name = name;
        child.path = parent.path + name + "/";
        return child;
    }

    // The level's folder held open, or null when it cannot be (the copy then goes by path and
    // meets the reason itself). Opened below its parent's when that is open.
    const platform::FolderHandle* Opened(DestinationLevel& level) {
        if (level.opened) return level.handle.get();
        if (level.state != FolderState::Exists) return nullptr;  // not yet, perhaps later
        level.opened = true;
        if (openFolders_ >= kMostOpenFolders) return nullptr;
        const DestinationLevel* parent = level.parent;
        const Status status =
            parent != nullptr && parent->handle
                ? ctx_.fs.OpenSubfolder(*parent->handle, level.name, level.handle)
                : ctx_.fs.OpenFolder(RemoveTrailingSlash(level.path), places_.within, level.handle);
        if (!status.ok()) {
            level.handle.reset();
            return nullptr;
        }
        openFolders_ += 1;
        return level.handle.get();
    }

    void Close(DestinationLevel& level) {
        if (level.handle) openFolders_ -= 1;
        level.handle.reset();
    }

    void AfterFolder() const {
        if (!counting_ && !ctx_.onWorker) ctx_.ui.ProcessPendingEvents();
    }

    void ShowEntry(const std::string& folder, const std::string& name) const {
        if (!ctx_.ui.ProgressShown()) return;
        UserInterface& ui = ctx_.ui;
        ctx_.OnMainThread([&ui, folder, name] { ui.ShowCurrentEntry(folder, name); });
    }

    // A folder's child list: its own, or its contents read now from disk into `read`; null
    // when they cannot be read.
    // A source level read now gets its names checked against `mirrorLevel`, as the scan does.
    FileList* Children(AListFiles& folder, const std::string& path, bool sourceSide,
                       FileListOwner& read, const FileList* mirrorLevel = nullptr) {
        if (!folder.ContentsOnDisk) return folder.Papka.get();
        // Counting reads a new subtree once more than its copy does; its bytes are source bytes.
        std::atomic<int64_t>* total = counting_ && sourceSide ? &ctx_.state.ScanTotal : nullptr;
        const Status status =
            ReadLevel(ctx_.fs, path, read.list, sourceSide ? scanOptions_ : mirrorOptions_, total);
        if (status.ok()) {
            if (sourceSide) MarkNameClashes(read.list, mirrorLevel, places_.rules);
            return &read.list;
        }
        if (counting_ && sourceSide) {
            ReportFailure(ctx_, FailedAction::ReadFolder, RemoveTrailingSlash(path), status);
            const std::string& top = places_.sourceFolder;
            if (places_.observer != nullptr && *places_.observer &&
                path.compare(0, top.size(), top) == 0) {
                const std::string mirrorPath = places_.destinationFolder + path.substr(top.size());
                (*places_.observer)(
                    {PlanAction::Skipped, PlanReason::Unreadable, mirrorPath, SideOf(&folder), {}});
            }
        }
        return nullptr;
    }

    // Whether anything below the mirror folder `path` (ending with "/") is excluded: such a
    // folder is never deleted whole, whatever the source lacks.
    bool HoldsExcluded(const std::string& path) const {
        if (places_.exclusions == nullptr || places_.exclusions->Empty()) return false;
        const std::string& top = places_.destinationFolder;
        if (path.compare(0, top.size(), top) != 0) return false;
        std::vector<platform::EntryInfo> entries;
        // Unreadable here means unreadable to the delete too: nothing of it goes.
        if (!ctx_.fs.ListFolder(path, entries).ok()) return false;
        const std::string_view folder = std::string_view(path).substr(top.size());
        for (const platform::EntryInfo& info : entries) {
            const bool isFolder = info.kind == platform::EntryKind::Folder;
            if (places_.exclusions->Excludes(folder, info.name, isFolder)) return true;
        }
        for (const platform::EntryInfo& info : entries) {
            if (info.kind != platform::EntryKind::Folder || info.mountPoint) continue;
            if (HoldsExcluded(path + info.name + "/")) return true;
        }
        return false;
    }

    static bool IsLeftover(const AListFiles& entry) {
        return !entry.IsLink && !entry.IsSpecial && platform::IsTemporaryCopyName(entry.Name);
    }

    void DeleteExtraFile(const std::string& destinationFolder, const AListFiles& entry) {
        WaitWhilePaused(ctx_);
        if (ctx_.StopRequested()) return;
        ShowEntry(destinationFolder, entry.Name);
        const std::string path = destinationFolder + entry.Name;
        // A half-written copy of ours is nobody's data: it never goes to the Trash, nor to
        // the previous versions.
        const Status status = versions_ != nullptr && !IsLeftover(entry) ? versions_->Keep(path)
                              : toTrash_ && !IsLeftover(entry)
                                  ? TrashWithin(ctx_, path, places_.within)
                                  : ctx_.fs.DeleteFile(path, places_.within);
        if (Deleted(status)) {
            task_.kud += 1;
            task_.kudRzm += entry.Size;
        } else {
            Failed(path, status);
        }
        ReportProgress(ctx_, entry.Size);
    }

    // A delete that failed inside an extra folder waits for that folder's removal, which may
    // take the entry with it.
    void Failed(const std::string& path, const Status& status) {
        if (extraDepth_ > 0) {
            deferred_.push_back({path, status});
        } else {
            ReportFailure(ctx_, FailedAction::Delete, path, status);
        }
    }

    // Once the outermost extra folder is dealt with: what went with it counts as deleted (its
    // bytes were measured with the folder), what remains is told.
    void SettleDeferred() {
        for (const auto& [path, status] : deferred_) {
            platform::EntryInfo info;
            if (ctx_.fs.Lstat(RemoveTrailingSlash(path), info).error == ENOENT) {
                task_.kud += 1;
            } else {
                ReportFailure(ctx_, FailedAction::Delete, path, status);
            }
        }
        deferred_.clear();
    }

    // A folder kept because a drive is mounted in it (or on it): the mount points are named,
    // each once.
    void ReportMounts(const std::string& path) {
        std::vector<std::string> mounts = ctx_.fs.MountPointsWithin(path);
        if (mounts.empty()) mounts.push_back(path);
        for (const std::string& mount : mounts) {
            if (!mountsReported_.insert(mount).second) continue;
            ReportFailure(ctx_, FailedAction::Delete, mount, ctx_.Text(kMountedDriveRow));
        }
    }

    // An entry already gone (another run, another program) is what the delete wanted.
    static bool Deleted(const Status& status) { return status.ok() || status.error == ENOENT; }

    void RemoveExtraFolder(const std::string& path) {
        // What is left: entries the scan did not list, or files that would not go.
        const int64_t left = FolderSize(ctx_.fs, path, nullptr);
        const Status status = ctx_.fs.DeleteFolderTree(path, places_.within);
        if (Deleted(status)) {
            task_.kud += 1;
            task_.kudRzm += left;
        } else if (status.error == platform::kMountedDriveError) {
            ReportMounts(path);
        } else {
            Failed(path, status);
        }
    }

    // The Trash takes an extra folder whole, so that the desktop restores it with its contents.
    // It counts as its entries would one by one: itself and every entry listed below it. A
    // drive mounted inside it is not listed, and is left where it is with the folders holding it.
    void TrashExtraFolder(const std::string& destinationFolder, const AListFiles& folder,
                          FileList* children, const std::string& childDestination) {
        std::vector<std::pair<std::string, int64_t>> listed;
        ListBelow(children, childDestination, listed);
        int64_t bytes = 0;
        for (const auto& entry : listed) bytes += entry.second;
        WaitWhilePaused(ctx_);
        ShowEntry(destinationFolder, folder.Name);
        const std::string path = destinationFolder + folder.Name;
        const Status status = TrashWithin(ctx_, path, places_.within);
        if (Deleted(status)) {
            task_.kud += 1 + static_cast<int32_t>(listed.size());
            task_.kudRzm += bytes;
        } else if (status.error == platform::kMountedDriveError) {
            // The Trash took what it could around the drive: only what went counts.
            for (const auto& [entryPath, size] : listed) {
                platform::EntryInfo info;
                if (ctx_.fs.Lstat(entryPath, info).error != ENOENT) continue;
                task_.kud += 1;
                task_.kudRzm += size;
            }
            ReportMounts(path);
        } else {
            ReportFailure(ctx_, FailedAction::Delete, path, status);
        }
        ReportProgress(ctx_, bytes);
    }

    // An extra folder goes to the previous versions whole, by one rename; it counts as its
    // entries would one by one. One holding a mounted drive is not taken this way: its entries
    // go one by one around the drive.
    void KeepExtraFolder(const std::string& destinationFolder, const AListFiles& folder,
                         FileList* children, const std::string& childDestination) {
        std::vector<std::pair<std::string, int64_t>> listed;
        ListBelow(children, childDestination, listed);
        int64_t bytes = 0;
        for (const auto& entry : listed) bytes += entry.second;
        WaitWhilePaused(ctx_);
        ShowEntry(destinationFolder, folder.Name);
        const std::string path = destinationFolder + folder.Name;
        const auto entries = static_cast<int32_t>(1 + listed.size());
        const Status status = versions_->Keep(path, entries);
        if (Deleted(status)) {
            task_.kud += entries;
            task_.kudRzm += bytes;
        } else {
            ReportFailure(ctx_, FailedAction::Delete, path, status);
        }
        ReportProgress(ctx_, bytes);
    }

    // Every entry listed below the folder, with its bytes; drives mounted there are not entered.
    void ListBelow(FileList* list, const std::string& folder,
                   std::vector<std::pair<std::string, int64_t>>& out) {
        if (list == nullptr) return;
        for (AListFiles* entry : *list) {
            if (entry->MountPoint) continue;
            const std::string path = folder + entry->Name;
            if (!entry->IsFolder()) {
                out.emplace_back(path, entry->Size);
                continue;
            }
            out.emplace_back(path, 0);
            FileListOwner read;
            ListBelow(Children(*entry, path + "/", false, read), path + "/", out);
            AfterFolder();
        }
    }

    void CopyFolder(AListFiles& folder, AListFiles* matchFolder, const std::string& sourceFolder,
                    const std::string& destinationFolder, DestinationLevel& level) {
        const std::string childSource = sourceFolder + folder.Name + "/";
        FileListOwner sourceRead;
        if (filesOnly_) {  // a flat list holds no folders; kept for safety
            FileList* children = Children(folder, childSource, true, sourceRead);
            FileList* match = matchFolder != nullptr ? matchFolder->Papka.get() : nullptr;
            Copy(children, match, childSource, destinationFolder, level);
            return;
        }
        // A folder the mirror holds under another letter case is written into as it is named
        // there (the replace step renames it).
        const std::string& mirrorName = matchFolder != nullptr ? matchFolder->Name : folder.Name;
        const std::string childDestination = destinationFolder + mirrorName + "/";
        FileListOwner destinationRead;
        FileList* match = matchFolder != nullptr
                              ? Children(*matchFolder, childDestination, false, destinationRead)
                              : nullptr;
        FileList* children = Children(folder, childSource, true, sourceRead, match);
        DestinationLevel child = ChildLevel(
            level, mirrorName, match != nullptr ? FolderState::Exists : FolderState::Unknown);
        const int32_t entriesBefore = task_.kei;
        const int64_t bytesBefore = task_.keiRzm;
        Copy(children, match, childSource, childDestination, child);
        Close(child);
        FolderState& childState = child.state;
        if (match != nullptr) {
            AfterFolder();
            return;
        }
        if (counting_) {
            task_.kei += 1;
            Plan(PlanAction::New, destinationFolder, folder, &folder, nullptr);
            if (places_.tally != nullptr) {
                places_.tally->Added(destinationFolder, folder, task_.kei - entriesBefore,
                                     task_.keiRzm - bytesBefore);
            }
            return;
        }
        AfterFolder();
        if (childState == FolderState::Unknown && !ctx_.StopRequested()) {
            childState = Ensure(child);
        }
        if (childState == FolderState::Exists) {
            // After its files, so the folder's own time is the source's.
            CopyAttributes(ctx_, childSource, childDestination, places_.within);
            task_.kei += 1;
            task_.keiFolders += 1;
        }
    }

    FolderState Ensure(DestinationLevel& level) {
        const platform::FolderHandle* parent =
            level.parent != nullptr ? Opened(*level.parent) : nullptr;
        return EnsureFolder(ctx_, level.path, true, std::string(), places_.within, parent)
                   ? FolderState::Exists
                   : FolderState::Failed;
    }

    void CopyNewFile(const AListFiles& sourceEntry, const std::string& sourceFolder,
                     const std::string& destinationFolder, DestinationLevel& level) {
        FolderState& destinationState = level.state;
        WaitWhilePaused(ctx_);
        if (ctx_.StopRequested()) return;
        // In the files-only mode the copy goes under the name placed now, as the disk is.
        AListFiles placed;
        if (filesOnly_) {
            if (PlaceFlat(sourceEntry, nullptr, destinationFolder, placed.Name, placedNames_) !=
                Placement::Copy) {
                ReportProgress(ctx_, sourceEntry.Size);
                return;
            }
            placed.Path = sourceEntry.Path;
            placed.DT = sourceEntry.DT;
            placed.Size = sourceEntry.Size;
            placed.IsLink = sourceEntry.IsLink;
        }
        const AListFiles& entry = filesOnly_ ? placed : sourceEntry;
        if (ctx_.ui.ProgressShown()) {
            ShowEntry(PairText(sourceFolder, destinationFolder, true), entry.Name);
        }
        if (!filesOnly_ && Linking(entry)) {
            if (destinationState == FolderState::Unknown) destinationState = Ensure(level);
            const LinkStep step = Link(entry, sourceFolder, destinationFolder, FailedAction::Copy);
            if (step != LinkStep::Copy) {
                if (step != LinkStep::Failed) task_.kei += 1;
                ReportProgress(ctx_, 0);
                return;
            }
        }
        if (entry.Size >= kLargeFileBytes) {
            TThread_CopyFile::CopyAndWait(ctx_, sourceFolder, destinationFolder, entry, task_,
                                          kCopyNew, places_.within);
            return;
        }
        if (!filesOnly_ && destinationState == FolderState::Unknown) {
            destinationState = Ensure(level);
        }
        if (!filesOnly_ && destinationState == FolderState::Failed) {
            ReportFailure(ctx_, FailedAction::Copy, destinationFolder + entry.Name,
                          Status::Fail(ENOENT));
        } else if (CopyOneFile(ctx_, sourceFolder, destinationFolder, entry, places_.within,
                               Opened(level))) {
            task_.kei += 1;
            task_.keiRzm += entry.Size;
        }
        ReportProgress(ctx_, entry.Size);
    }

    void ReplaceFile(const AListFiles& entry, const std::string& sourceFolder,
                     const std::string& destinationFolder, DestinationLevel& level) {
        WaitWhilePaused(ctx_);
        if (ctx_.StopRequested()) return;
        ShowEntry(std::string(), entry.Name);
        const std::string source = filesOnly_ ? entry.Path : sourceFolder + entry.Name;
        const std::string target = destinationFolder + entry.Name;
        // The file replaced becomes a previous version first. When it cannot, it is not
        // replaced: nothing a run removes may be lost.
        if (versions_ != nullptr) {
            const Status kept = versions_->Keep(target);
            if (!kept.ok() && kept.error != ENOENT) {
                ReportFailure(ctx_, FailedAction::Replace, target, kept, entry.IsLink);
                ReportProgress(ctx_, entry.Size);
                return;
            }
        }
        if (Linking(entry)) {
            const LinkStep step =
                Link(entry, sourceFolder, destinationFolder, FailedAction::Replace);
            if (step != LinkStep::Copy) {
                if (step != LinkStep::Failed) task_.kzm += 1;
                if (step == LinkStep::Failed) PutBackIfNotReplaced(target);
                ReportProgress(ctx_, 0);
                return;
            }
        }
        if (entry.Size >= kLargeFileBytes) {
            TThread_CopyFile::CopyAndWait(ctx_, sourceFolder, destinationFolder, entry, task_,
                                          kCopyReplace, places_.within);
            PutBackIfNotReplaced(target);
            return;
        }
        const platform::FolderHandle* opened = Opened(level);
        platform::RefusedAttributes refused;
        const Status status =
            opened != nullptr
                ? ctx_.fs.CopyFileInto(source, *opened, entry.Name, true, nullptr, &refused)
                : ctx_.fs.CopyFile(source, target, places_.within, true, nullptr, &refused);
        ReportRefusedAttributes(ctx_, target, refused);
        if (status.ok()) {
            task_.kzm += 1;
            task_.kzmRzm += entry.Size;
        } else {
            ReportCopyFailure(ctx_, FailedAction::Replace, source, target, status, entry.IsLink);
            PutBackIfNotReplaced(target);
        }
        ReportProgress(ctx_, entry.Size);
    }

    // Whether the file's other names are kept as links in this run.
    bool Linking(const AListFiles& entry) const {
        return places_.links != nullptr && KeepsLinksOf(places_.rules, entry);
    }

    LinkStep Link(const AListFiles& entry, const std::string& sourceFolder,
                  const std::string& destinationFolder, FailedAction action) {
        return LinkLikeSource(ctx_, *places_.links, places_.rules, entry, sourceFolder + entry.Name,
                              destinationFolder + entry.Name, places_.within, action);
    }

    // The bytes a new file adds to the plan: none for a later name of a linked source file,
    // which becomes a link to the group's copy.
    int64_t NewBytes(const AListFiles& entry, const std::string& sourceFolder,
                     const std::string& destinationFolder) {
        if (filesOnly_ || !Linking(entry)) return entry.Size;
        const bool linked = LinkDue(ctx_, *places_.links, places_.rules, entry,
                                    sourceFolder + entry.Name, destinationFolder + entry.Name);
        return linked ? 0 : entry.Size;
    }

    // A mirror file equal to its source whose source has other names: made a link to the
    // group's copy where it is a copy of its own, counted as a replacement without bytes.
    void SettleLink(const AListFiles& entry, const std::string& sourceFolder,
                    const std::string& destinationFolder) {
        if (!Linking(entry)) return;
        if (counting_) {
            if (LinkDue(ctx_, *places_.links, places_.rules, entry, sourceFolder + entry.Name,
                        destinationFolder + entry.Name)) {
                task_.kzm += 1;
                Plan(PlanAction::Replace, destinationFolder, entry, &entry, nullptr,
                     PlanReason::HardLinks);
            }
            return;
        }
        if (Link(entry, sourceFolder, destinationFolder, FailedAction::Replace) ==
            LinkStep::Linked) {
            task_.kzm += 1;
        }
    }

    // A replacement that was not written (failed, or cancelled) leaves the mirror's file where
    // it was: the version taken from it goes back.
    void PutBackIfNotReplaced(const std::string& target) {
        if (versions_ == nullptr) return;
        platform::EntryInfo info;
        if (ctx_.fs.Lstat(target, info).error != ENOENT) return;
        const Status back = versions_->PutBack(target);
        if (!back.ok() && back.error != ENOENT) {
            ReportFailure(ctx_, FailedAction::Replace, target, back);
        }
    }

    const EngineContext ctx_;
    AListZadan& task_;
    const WalkPlaces& places_;
    const bool counting_;
    const bool filesOnly_;
    const bool toTrash_;
    versions::VersionKeeper* const versions_;
    // "Do not delete" keeps the user's entries, never the program's own leftovers: the
    // temporary copies of a killed run go whatever the setting.
    const bool onlyLeftovers_;
    const ScanOptions scanOptions_;
    const ScanOptions mirrorOptions_;
    int64_t countedBytes_ = 0;
    int openFolders_ = 0;
    int extraDepth_ = 0;  // extra folders being emptied, one inside another
    int countDepth_ = 0;  // the same while counting
    std::vector<std::pair<std::string, Status>> deferred_;
    std::unordered_set<std::string> mountsReported_;
    // Files-only mode: the names this walk gave out, in its plan and on the disk.
    std::unordered_set<std::string> plannedNames_;
    std::unordered_set<std::string> placedNames_;
};

}  // namespace

void DeleteExtras(const EngineContext& ctx, AListZadan& task, const WalkPlaces& places,
                  FileList* sourceList, FileList* destinationList, WalkMode mode) {
    Walker(ctx, task, places, mode)
        .Delete(sourceList, destinationList, places.sourceFolder, places.destinationFolder);
}

void CopyNew(const EngineContext& ctx, AListZadan& task, const WalkPlaces& places,
             FileList* destinationList, FileList* sourceList, WalkMode mode) {
    // The run makes sure the top folder exists before its steps.
    DestinationLevel top;
    top.state = FolderState::Exists;
    top.path = places.destinationFolder;
    Walker(ctx, task, places, mode)
        .Copy(sourceList, destinationList, places.sourceFolder, places.destinationFolder, top);
}

void ReplaceChanged(const EngineContext& ctx, AListZadan& task, const WalkPlaces& places,
                    FileList* destinationList, FileList* sourceList, WalkMode mode) {
    DestinationLevel top;
    top.state = FolderState::Exists;
    top.path = places.destinationFolder;
    Walker(ctx, task, places, mode)
        .Replace(sourceList, destinationList, places.sourceFolder, places.destinationFolder, top);
}

}  // namespace twinfold

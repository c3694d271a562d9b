#include "engine/walks.h"

#include <memory>

#include "common/paths.h"
#include "engine/copy_worker.h"
#include "engine/file_ops.h"
#include "engine/level_index.h"
#include "engine/scan.h"

namespace twinfold {

using platform::Status;

namespace {

// What a copy walk knows of a destination folder: made once, tried at most once.
enum class FolderState { Unknown, Exists, Failed };

// Folders held open at once at most: the deeper levels of a very deep tree go by path.
constexpr int kMostOpenFolders = 64;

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
        : ctx_(ctx),
          task_(task),
          places_(places),
          counting_(mode == WalkMode::Count),
          filesOnly_(ctx.state.settings.CopyOnlyFiles),
          toTrash_(ctx.state.settings.UseRecycleBin),
          sourceOptions_(ScanOptions::From(ctx.state.settings)) {}

    // Counted bytes join the progress total once per walk, not once per file.
    ~Walker() {
        if (counting_ && countedBytes_ != 0) ctx_.state.progress.AddTotal(countedBytes_);
    }

    void Delete(FileList* source, FileList* destination, const std::string& sourceFolder,
                const std::string& destinationFolder) {
        if (destination == nullptr) return;
        const LevelIndex sourceIndex(source);
        for (AListFiles* entry : *destination) {
            if (!counting_ && ctx_.StopRequested()) return;
            if (entry->IsFolder()) {
                const std::string childDestination = destinationFolder + entry->Name + "/";
                if (AListFiles* match = sourceIndex.FindFolder(entry->Name)) {
                    const std::string childSource = sourceFolder + entry->Name + "/";
                    FileListOwner sourceRead;
                    FileListOwner destinationRead;
                    // A source folder that cannot be read has no extras: its mirror stays.
                    if (FileList* sourceChildren = Children(*match, childSource, true, sourceRead)) {
                        Delete(sourceChildren,
                               Children(*entry, childDestination, false, destinationRead),
                               childSource, childDestination);
                    }
                    AfterFolder();
                    continue;
                }
                FileListOwner contents;
                FileList* children = Children(*entry, childDestination, false, contents);
                if (counting_) {
                    task_.kud += 1;
                    Plan(PlanAction::Delete, destinationFolder, *entry);
                    Delete(nullptr, children, std::string(), childDestination);
                } else {
                    // Its files go one by one first; the folder follows even after an abort.
                    Delete(nullptr, children, std::string(), childDestination);
                    AfterFolder();
                    RemoveExtraFolder(destinationFolder + entry->Name);
                }
            } else if (sourceIndex.Find(entry->Name) == nullptr) {
                if (counting_) {
                    task_.kud += 1;
                    task_.kudRzm += entry->Size;
                    countedBytes_ += entry->Size;
                    Plan(PlanAction::Delete, destinationFolder, *entry);
                } else {
                    DeleteExtraFile(destinationFolder, *entry);
                }
            }
        }
    }

    // `level`: the destination folder of this level, and whether it is there.
    void Copy(FileList* source, FileList* destination, const std::string& sourceFolder,
              const std::string& destinationFolder, DestinationLevel& level) {
        if (source == nullptr) return;
        const LevelIndex destinationIndex(destination);
        for (AListFiles* entry : *source) {
            if (!counting_ && ctx_.StopRequested()) return;
            if (entry->IsFolder()) {
                CopyFolder(*entry, destinationIndex.FindFolder(entry->Name), sourceFolder,
                           destinationFolder, level);
            } else if (destinationIndex.Find(entry->Name) == nullptr) {
                if (counting_) {
                    task_.kei += 1;
                    task_.keiRzm += entry->Size;
                    countedBytes_ += entry->Size;
                    Plan(PlanAction::New, destinationFolder, *entry);
                } else {
                    CopyNewFile(*entry, sourceFolder, destinationFolder, level);
                }
            }
        }
    }

    void Replace(FileList* source, FileList* destination, const std::string& sourceFolder,
                 const std::string& destinationFolder, DestinationLevel& level) {
        // Below a folder the mirror lacks, everything is new and nothing changed.
        if (source == nullptr || destination == nullptr) return;
        const LevelIndex destinationIndex(destination);
        for (AListFiles* entry : *source) {
            if (!counting_ && ctx_.StopRequested()) return;
            if (entry->IsFolder()) {
                if (AListFiles* match = destinationIndex.FindFolder(entry->Name)) {
                    const std::string childSource = sourceFolder + entry->Name + "/";
                    const std::string childDestination = destinationFolder + entry->Name + "/";
                    FileListOwner sourceRead;
                    FileListOwner destinationRead;
                    DestinationLevel child = ChildLevel(level, entry->Name, FolderState::Exists);
                    Replace(Children(*entry, childSource, true, sourceRead),
                            Children(*match, childDestination, false, destinationRead),
                            childSource, childDestination, child);
                    Close(child);
                    AfterFolder();
                }
                continue;
            }
            const AListFiles* other = destinationIndex.Find(entry->Name);
            if (other == nullptr) continue;  // new, not changed
            if (other->DT == entry->DT && other->Size == entry->Size &&
                other->IsLink == entry->IsLink) {
                continue;
            }
            if (counting_) {
                task_.kzm += 1;
                task_.kzmRzm += entry->Size;
                countedBytes_ += entry->Size;
                Plan(PlanAction::Replace, destinationFolder, *entry);
            } else {
                ReplaceFile(*entry, sourceFolder, destinationFolder, level);
            }
        }
    }

  private:
    void Plan(PlanAction action, const std::string& folder, const AListFiles& entry) const {
        if (places_.observer == nullptr || !*places_.observer) return;
        (*places_.observer)(action, folder + entry.Name + (entry.IsFolder() ? "/" : ""));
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
    FileList* Children(AListFiles& folder, const std::string& path, bool sourceSide,
                       FileListOwner& read) {
        if (!folder.ContentsOnDisk) return folder.Papka.get();
        ScanOptions options = sourceOptions_;
        options.RemoveStaleTemporaries = !sourceSide;
        // Counting reads a new subtree once more than its copy does; its bytes are source bytes.
        std::atomic<int64_t>* total = counting_ && sourceSide ? &ctx_.state.ScanTotal : nullptr;
        const Status status = ReadLevel(ctx_.fs, path, read.list, options, total);
        if (status.ok()) return &read.list;
        if (counting_ && sourceSide) {
            ReportFailure(ctx_, FailedAction::ReadFolder, RemoveTrailingSlash(path), status);
        }
        return nullptr;
    }

    void DeleteExtraFile(const std::string& destinationFolder, const AListFiles& entry) {
        WaitWhilePaused(ctx_);
        if (ctx_.StopRequested()) return;
        ShowEntry(destinationFolder, entry.Name);
        const std::string path = destinationFolder + entry.Name;
        const Status status = toTrash_ ? TrashWithin(ctx_, path, places_.within)
                                       : ctx_.fs.DeleteFile(path, places_.within);
        if (status.ok()) {
            task_.kud += 1;
            task_.kudRzm += entry.Size;
        } else {
            ReportFailure(ctx_, FailedAction::Delete, path, status);
        }
        ReportProgress(ctx_, entry.Size);
    }

    void RemoveExtraFolder(const std::string& path) {
        // What is left: entries the scan did not list, or files that would not go.
        const int64_t left = FolderSize(ctx_.fs, path, nullptr);
        const Status status = toTrash_ ? TrashWithin(ctx_, path, places_.within)
                                       : ctx_.fs.DeleteFolderTree(path, places_.within);
        if (status.ok()) {
            task_.kud += 1;
            task_.kudRzm += left;
        } else {
            ReportFailure(ctx_, FailedAction::Delete, path, status);
        }
    }

    void CopyFolder(AListFiles& folder, AListFiles* matchFolder, const std::string& sourceFolder,
                    const std::string& destinationFolder, DestinationLevel& level) {
        const std::string childSource = sourceFolder + folder.Name + "/";
        FileListOwner sourceRead;
        FileList* children = Children(folder, childSource, true, sourceRead);
        if (filesOnly_) {  // a flat list holds no folders; kept for safety
            FileList* match = matchFolder != nullptr ? matchFolder->Papka.get() : nullptr;
            Copy(children, match, childSource, destinationFolder, level);
            return;
        }
        const std::string childDestination = destinationFolder + folder.Name + "/";
        FileListOwner destinationRead;
        FileList* match = matchFolder != nullptr
                              ? Children(*matchFolder, childDestination, false, destinationRead)
                              : nullptr;
        DestinationLevel child = ChildLevel(
            level, folder.Name, match != nullptr ? FolderState::Exists : FolderState::Unknown);
        Copy(children, match, childSource, childDestination, child);
        Close(child);
        FolderState& childState = child.state;
        if (match != nullptr) {
            AfterFolder();
            return;
        }
        if (counting_) {
            task_.kei += 1;
            Plan(PlanAction::New, destinationFolder, folder);
            return;
        }
        AfterFolder();
        if (childState == FolderState::Unknown && !ctx_.StopRequested()) {
            childState = Ensure(child);
        }
        if (childState == FolderState::Exists) {
            // After its files, so the folder's own time is the source's.
            CopyAttributes(ctx_, childSource, childDestination, places_.within, Opened(level));
            task_.kei += 1;
        }
    }

    FolderState Ensure(DestinationLevel& level) {
        const platform::FolderHandle* parent =
            level.parent != nullptr ? Opened(*level.parent) : nullptr;
        return EnsureFolder(ctx_, level.path, true, std::string(), places_.within, parent)
                   ? FolderState::Exists
                   : FolderState::Failed;
    }

    void CopyNewFile(const AListFiles& entry, const std::string& sourceFolder,
                     const std::string& destinationFolder, DestinationLevel& level) {
        FolderState& destinationState = level.state;
        WaitWhilePaused(ctx_);
        if (ctx_.StopRequested()) return;
        if (ctx_.ui.ProgressShown()) {
            ShowEntry(PairText(sourceFolder, destinationFolder, true), entry.Name);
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
        if (entry.Size >= kLargeFileBytes) {
            TThread_CopyFile::CopyAndWait(ctx_, sourceFolder, destinationFolder, entry, task_,
                                          kCopyReplace, places_.within);
            return;
        }
        const std::string source = filesOnly_ ? entry.Path : sourceFolder + entry.Name;
        const std::string target = destinationFolder + entry.Name;
        const platform::FolderHandle* opened = Opened(level);
        const Status status = opened != nullptr
                                  ? ctx_.fs.CopyFileInto(source, *opened, entry.Name, true)
                                  : ctx_.fs.CopyFile(source, target, places_.within, true);
        if (status.ok()) {
            task_.kzm += 1;
            task_.kzmRzm += entry.Size;
        } else {
            ReportFailure(ctx_, FailedAction::Replace, target, status);
        }
        ReportProgress(ctx_, entry.Size);
    }

    const EngineContext& ctx_;
    AListZadan& task_;
    const WalkPlaces& places_;
    const bool counting_;
    const bool filesOnly_;
    const bool toTrash_;
    const ScanOptions sourceOptions_;
    int64_t countedBytes_ = 0;
    int openFolders_ = 0;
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

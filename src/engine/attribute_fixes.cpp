/*
 * Restores the source's attributes onto mirror entries, and opens read-only mirror folders for the
 * length of a run. AttributeWalk holds one task's places and scan options. It walks the analysed
 * source and mirror lists in step, matching each level through a LevelIndex, and reads a level
 * from disk when the analysis did not keep it in memory. OpenMirrorFolders and CloseMirrorFolders
 * bracket a run: the first notes each folder it opens, parents first, and the second undoes that
 * record backwards. FixAttributes runs after the steps and does the mirror folder itself last, so
 * each folder gets its time after its contents.
 */
#include "engine/attribute_fixes.h"

#include <cerrno>
#include <string>
#include <utility>

#include "common/paths.h"
#include "engine/execution.h"
#include "engine/file_ops.h"
#include "engine/level_index.h"
#include "engine/scan.h"
#include "platform/clock.h"
#include "platform/volume_traits.h"

namespace twinfold {

namespace {

using platform::EntryInfo;
using platform::EntryKind;
using platform::Status;

// The owner's read, write and search bits. A folder at 0555 is set to 0755 for the run and noted
// with 0555, which CloseMirrorFolders puts back.
constexpr uint32_t kOwnerAll = 0700;

// Attributes pass only between entries of one kind: a source file never gives its bits to a mirror
// folder or link of the same name.
bool SameKind(const AListFiles& a, const AListFiles& b) {
    return a.IsFolder() == b.IsFolder() && a.IsLink == b.IsLink && a.IsSpecial == b.IsSpecial;
}

class AttributeWalk {
  public:
    AttributeWalk(const EngineContext& ctx, const WalkPlaces& places)
        : ctx_(ctx),
          places_(places),
          sourceOptions_(Excluding(ScanOptions::From(ctx.state.settings), places.sourceFolder,
                                   places)),
          mirrorOptions_(Excluding(MirrorScanOptions(ctx.state.settings),
                                   places.destinationFolder, places)) {}

    // Descends only through folder pairs present on both sides. A folder the analysis left on disk
    // goes to OpenBelow, which reads the mirror alone. Each folder is opened before its subfolders
    // are visited, which gives `opened` its parents-first order.
    void Open(const FileList* source, const FileList* mirror, const std::string& mirrorFolder) {
        if (source == nullptr || mirror == nullptr) return;
        const LevelIndex mirrorIndex(mirror, &places_.rules);
        for (const AListFiles* entry : *source) {
            if (ctx_.StopRequested()) return;
            if (!entry->IsFolder() || entry->NameClash) continue;
            const AListFiles* match = mirrorIndex.FindFolder(entry->Name);
            if (match == nullptr || match->MountPoint) continue;  // another drive's
            const std::string path = mirrorFolder + match->Name;
            // The listed mode is only a first test; OpenFolder reads the folder again and does
            // nothing when it already has all three bits.
            if ((match->Mode & kOwnerAll) != kOwnerAll) OpenFolder(path, places_.within);
            if (match->ContentsOnDisk) {
                OpenBelow(path + "/");
            } else {
                Open(entry->Papka.get(), match->Papka.get(), path + "/");
            }
        }
    }

    void OpenFolder(const std::string& path, const std::string& within) {
        EntryInfo info;
        if (!ctx_.fs.Lstat(path, info).ok() || info.kind != EntryKind::Folder) return;
        if ((info.mode & kOwnerAll) == kOwnerAll) return;
        // The folder's own time is passed back in, so widening the bits leaves its time as it was.
        const Status status = ctx_.fs.SetAttributes(path, within, info.mode | kOwnerAll,
                                                    info.mtimeSec, info.mtimeNsec);
        if (!status.ok()) {
            ReportFailure(ctx_, FailedAction::Replace, path, status);
        } else if (opened_ != nullptr) {
            // The full mode read here is what CloseMirrorFolders restores. Nothing is noted when
            // the change failed or no list was given.
            opened_->push_back({path, info.mode, info.mtimeSec, info.mtimeNsec});
        }
    }

    // Where the folders opened are noted.
    void NoteOpenedIn(std::vector<OpenedFolder>* opened) { opened_ = opened; }

    // Folders match only folders through FindFolder. Entries with a name clash, unmatched entries,
    // pairs of different kinds and mount points are passed by.
    void Fix(const FileList* source, const FileList* mirror, const std::string& sourceFolder,
             const std::string& mirrorFolder) {
        if (source == nullptr || mirror == nullptr) return;
        const LevelIndex mirrorIndex(mirror, &places_.rules);
        for (const AListFiles* entry : *source) {
            if (Aborted()) return;
            if (entry->NameClash) continue;
            const AListFiles* match = entry->IsFolder() ? mirrorIndex.FindFolder(entry->Name)
                                                        : mirrorIndex.Find(entry->Name);
            if (match == nullptr || !SameKind(*entry, *match) || match->MountPoint) continue;
            const std::string sourcePath = sourceFolder + entry->Name;
            const std::string mirrorPath = mirrorFolder + match->Name;
            if (entry->IsFolder()) {
                // The pair's contents are fixed before the pair itself, so folders are done
                // deepest first and each folder's time is set after the work inside it. Folders
                // take the source's time, files do not.
                FixFolder(*entry, *match, sourcePath + "/", mirrorPath + "/");
                Apply(sourcePath, mirrorPath, places_.within, true);
                continue;
            }
            // Copied or replaced in this run (its attributes came with it), or one whose copy
            // failed: nothing to fix.
            if (!places_.rules.SameTime(entry->DT, match->DT) || entry->Size != match->Size) {
                continue;
            }
            // Example: a 500-byte file on both sides, with times equal under the drive's rules,
            // gets the source's bits, owner and extended attributes but keeps its time.
            Apply(sourcePath, mirrorPath, places_.within, false);
        }
    }

    void Apply(const std::string& source, const std::string& mirror, const std::string& within,
               bool withTime) {
        // Once the drive has shown it cannot keep attributes, every later Apply of this walk
        // returns without a call.
        if (refused_) return;
        platform::RefusedAttributes refused;
        const Status status =
            ctx_.fs.CopyEntryAttributes(source, mirror, within, withTime, &refused);
        // Attributes the platform declined are reported even when the call as a whole succeeded.
        ReportRefusedAttributes(ctx_, mirror, refused);
        // Gone or replaced meanwhile: a later run's to settle.
        if (status.ok() || status.error == ENOENT || status.error == EEXIST) return;
        // A drive that turns out unable to keep attributes is not asked again in this run, and
        // is no failure. EPERM may just mean an entry of someone else, and is told.
        if (status.error != EPERM && platform::ModesNeverKept(status.error)) {
            refused_ = true;
            return;
        }
        ReportCopyFailure(ctx_, FailedAction::Replace, source, mirror, status);
    }

    // The fixes run also where nothing is being run (a pair found identical): only an abort
    // stops them.
    bool Aborted() const { return ctx_.state.AbortRequested.load(); }

    // Whether the mirror folder lacks something of its source folder's own, as its drive keeps
    // it (the entries aside).
    bool FolderDiffers(const std::string& source, const std::string& mirror) const {
        EntryInfo from;
        EntryInfo to;
        // An unreadable side counts as no difference, so the mirror folder is left alone unless
        // the run wrote.
        if (!ctx_.fs.Lstat(source, from).ok() || !ctx_.fs.Lstat(mirror, to).ok()) return false;
        if (!places_.rules.SameFolder(FolderRecord(from), FolderRecord(to))) return true;
        if (!places_.rules.SameFolderTime(from.mtimeSec, from.mtimeNsec, to.mtimeSec,
                                          to.mtimeNsec)) {
            return true;
        }
        // Extended attributes are compared only where the drive keeps them; a failed read on
        // either side again means no difference.
        if (!places_.rules.KeepsExtendedAttributes()) return false;
        platform::ExtendedAttributes wanted;
        platform::ExtendedAttributes present;
        if (!ctx_.fs.ReadExtendedAttributes(source, wanted).ok()) return false;
        if (!ctx_.fs.ReadExtendedAttributes(mirror, present).ok()) return false;
        return wanted != present;
    }

  private:
    // What the task leaves out is not the run's to touch, its bits and times included.
    static ScanOptions Excluding(ScanOptions options, const std::string& top,
                                 const WalkPlaces& places) {
        options.exclusions = places.exclusions;
        options.exclusionTop = top;
        return options;
    }

    // Size -1 marks the record as a folder. The mode keeps only the 07777 bits, so SameFolder
    // compares what can be set and not the entry type.
    static AListFiles FolderRecord(const EntryInfo& info) {
        AListFiles record;
        record.Size = -1;
        record.DT = platform::TwoSecondTime(info.mtimeSec);
        record.Mode = static_cast<uint16_t>(info.mode & 07777);
        record.Owner = info.owner;
        record.Group = info.group;
        return record;
    }

    // A pair the analysis left on disk is read now, whole.
    void FixFolder(const AListFiles& source, const AListFiles& mirror,
                   const std::string& sourceFolder, const std::string& mirrorFolder) {
        if (!source.ContentsOnDisk && !mirror.ContentsOnDisk) {
            Fix(source.Papka.get(), mirror.Papka.get(), sourceFolder, mirrorFolder);
            return;
        }
        // At least one side is on disk: both levels are read with the task's exclusions. If either
        // read fails, the contents are skipped, though the caller still applies the folder pair
        // itself.
        FileListOwner sourceLevel;
        FileListOwner mirrorLevel;
        if (!ReadLevel(ctx_.fs, sourceFolder, sourceLevel.list, sourceOptions_, nullptr).ok() ||
            !ReadLevel(ctx_.fs, mirrorFolder, mirrorLevel.list, mirrorOptions_, nullptr).ok()) {
            return;
        }
        Fix(&sourceLevel.list, &mirrorLevel.list, sourceFolder, mirrorFolder);
    }

    // Reads the mirror side only, level by level. It recurses into every folder that is not a
    // mount point, opened or not, because an open folder may still hold closed ones.
    void OpenBelow(const std::string& folder) {
        FileListOwner level;
        if (!ReadLevel(ctx_.fs, folder, level.list, mirrorOptions_, nullptr).ok()) return;
        for (const AListFiles* entry : level.list) {
            if (!entry->IsFolder() || entry->MountPoint) continue;
            const std::string path = folder + entry->Name;
            if ((entry->Mode & kOwnerAll) != kOwnerAll) OpenFolder(path, places_.within);
            OpenBelow(path + "/");
        }
    }

    // References, so the walk must end before the context and places it was built from.
    const EngineContext& ctx_;
    const WalkPlaces& places_;
    const ScanOptions sourceOptions_;
    const ScanOptions mirrorOptions_;
    // Set by Apply for this walk only, so each FixAttributes call tries the drive again.
    bool refused_ = false;
    std::vector<OpenedFolder>* opened_ = nullptr;
};

}  // namespace

void OpenMirrorFolders(const EngineContext& ctx, const AListZadan& task,
                       std::vector<OpenedFolder>& opened) {
    if (ctx.state.settings.CopyOnlyFiles) return;
    const WalkPlaces places = PlacesOf(task, false);
    AttributeWalk walk(ctx, places);
    walk.NoteOpenedIn(&opened);
    // The mirror folder itself is opened first, with no confinement since the user named it; then
    // the levels below it.
    walk.OpenFolder(places.within, std::string());
    walk.Open(task.LisO.get(), task.LisK.get(), places.destinationFolder);
}

void CloseMirrorFolders(const EngineContext& ctx, const AListZadan& task,
                        const std::vector<OpenedFolder>& opened) {
    const std::string within = PlacesOf(task, false).within;
    // Restored in reverse, children before parents, so each folder is reached while its parent
    // still has the search right the run gave it.
    for (auto folder = opened.rbegin(); folder != opened.rend(); ++folder) {
        EntryInfo info;
        // Gone or replaced meanwhile: nothing of ours to put back.
        if (!ctx.fs.Lstat(folder->path, info).ok() || info.kind != EntryKind::Folder) continue;
        // The mirror folder itself was named by the user, its entries lie below it.
        const std::string confined = folder->path == within ? std::string() : within;
        const Status status = ctx.fs.SetAttributes(folder->path, confined, folder->mode,
                                                   folder->mtimeSec, folder->mtimeNsec);
        if (!status.ok()) ReportFailure(ctx, FailedAction::Replace, folder->path, status);
    }
}

void FixAttributes(const EngineContext& ctx, const AListZadan& task, bool wrote) {
    // The files-only mode writes into the user's own folder, whose entries keep theirs.
    if (ctx.state.settings.CopyOnlyFiles) return;
    const WalkPlaces places = PlacesOf(task, false);
    EntryInfo top;
    if (!ctx.fs.Lstat(places.within, top).ok() || top.kind != EntryKind::Folder) return;
    AttributeWalk walk(ctx, places);
    walk.Fix(task.LisO.get(), task.LisK.get(), places.sourceFolder, places.destinationFolder);
    // The mirror folder itself last: everything inside it is done.
    const std::string sourceTop = RemoveTrailingSlash(places.sourceFolder);
    // Skipped after an abort. Otherwise it is applied when the run wrote, since the steps moved
    // its time, or when FolderDiffers finds a difference.
    if (!walk.Aborted() && (wrote || walk.FolderDiffers(sourceTop, places.within))) {
        walk.Apply(sourceTop, places.within, std::string(), true);
    }
}

}  // namespace twinfold

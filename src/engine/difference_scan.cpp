#include "engine/difference_scan.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/language_table.h"
#include "common/paths.h"
#include "engine/destination_rules.h"
#include "engine/file_ops.h"
#include "engine/level_index.h"
#include "engine/shared_work.h"

namespace twinfold {

namespace {

// Moves the kept entries of `level` to `out` in their order and frees the others.
void KeepOnly(FileList& level, const std::vector<char>& keep, FileList& out) {
    for (size_t i = 0; i < level.size(); ++i) {
        if (keep[i]) {
            out.push_back(level[i]);
        } else {
            delete level[i];
        }
    }
    level.clear();
}

// A folder pair both sides hold; read and compared by whichever thread gets to it.
struct FolderPair : SharedWork::Job {
    std::string sourcePath;
    std::string mirrorPath;
    size_t sourceIndex = 0;
    size_t mirrorIndex = 0;
    bool readable = true;
    bool mirrorReadable = true;
    bool offered = false;
    bool keptForOthers = false;  // listed even when equal: entries clash with its name
};

class DifferenceScanner {
  public:
    DifferenceScanner(const EngineContext& ctx, const ScanOptions& options,
                      const std::string& mirrorTop, const DestinationRules& rules, SharedWork* work)
        : ctx_(ctx), options_(options), mirrorOptions_(options), rules_(rules), work_(work) {
        mirrorOptions_.ListSpecialFiles = true;
        mirrorOptions_.exclusionTop = mirrorTop;
    }

    // False when the source folder cannot be read; the lists are then left empty.
    // `mirrorReadable` is cleared when the mirror folder may not be read.
    bool ScanPair(const std::string& sourcePath, const std::string& mirrorPath, bool mirrorExists,
                  FileList& sourceOut, FileList& mirrorOut, bool* mirrorReadable = nullptr) {
        FileListOwner sourceLevel;
        std::vector<std::string> overLimit;
        std::vector<std::string> driveOwn;
        const platform::Status status = ReadLevel(ctx_.fs, sourcePath, sourceLevel.list, options_,
                                                  &ctx_.state.ScanTotal, &overLimit, &driveOwn);
        if (!status.ok()) {
            std::lock_guard<std::mutex> lock(failuresMutex_);
            failures_.emplace_back(RemoveTrailingSlash(sourcePath), status);
            return false;
        }
        if (!driveOwn.empty()) {
            std::lock_guard<std::mutex> lock(failuresMutex_);
            for (const std::string& name : driveOwn) leftOut_.push_back(sourcePath + name);
        }
        // A mirror folder that cannot be read counts as empty: copies into it then fail and
        // are reported one by one. The analysis writes nothing, so a leftover of a killed copy
        // is listed as an extra entry of the mirror, for the delete step of a confirmed run.
        FileListOwner mirrorLevel;
        if (mirrorExists) {
            const platform::Status read =
                ReadLevel(ctx_.fs, mirrorPath, mirrorLevel.list, mirrorOptions_, nullptr);
            if (mirrorReadable != nullptr) {
                *mirrorReadable = read.ok() || (read.error != EACCES && read.error != EPERM);
            }
            mirrorEntries_ += static_cast<int64_t>(mirrorLevel.list.size());
        }
        FileList& sources = sourceLevel.list;
        FileList& mirrors = mirrorLevel.list;
        // Entries the drive cannot store beside another stay for the walks to report.
        MarkNameClashes(sources, &mirrors, rules_);
        std::vector<char> keepSource(sources.size(), 1);
        std::vector<char> keepMirror(mirrors.size(), 1);
        const LevelIndex mirrorIndex(&mirrors, &rules_);
        // The entry kept in the place of others stays listed, so their report can name it.
        std::unordered_set<std::string> clashKeys;
        for (const AListFiles* entry : sources) {
            if (entry->NameClash) clashKeys.insert(rules_.Key(entry->Name));
        }
        // A file left out for its size is left alone: whatever the mirror holds of that name
        // is neither replaced nor deleted.
        for (const std::string& name : overLimit) {
            const size_t position = mirrorIndex.FindPosition(name);
            if (position != LevelIndex::kNone) keepMirror[position] = 0;
        }
        std::vector<FolderPair> pairs;
        for (size_t i = 0; i < sources.size(); ++i) {
            AListFiles& entry = *sources[i];
            if (entry.NameClash) continue;
            const bool keptForOthers =
                !clashKeys.empty() && clashKeys.count(rules_.Key(entry.Name));
            const size_t position = mirrorIndex.FindPosition(entry.Name);
            if (position == LevelIndex::kNone) continue;  // new
            AListFiles& other = *mirrors[position];
            // A drive mounted in the mirror where the source has an entry of that name is the
            // drive's, not the mirror's: no step enters it, and the run names it once.
            if (other.MountPoint) {
                keepSource[i] = keepMirror[position] = 0;
                std::lock_guard<std::mutex> lock(failuresMutex_);
                mounts_.push_back(mirrorPath + other.Name);
                continue;
            }
            // A mirror entry under another letter case stays, to be renamed.
            const bool sameName = entry.Name == other.Name;
            if (!entry.IsFolder() && !other.IsFolder()) {
                // Equal content whose permission bits differ stays too: the run sets the bits.
                const std::string source = sourcePath + entry.Name;
                const std::string copy = mirrorPath + other.Name;
                const bool same =
                    sameName && !keptForOthers && rules_.SameFile(entry, other) &&
                    LinksAlike(entry, other) &&
                    (entry.IsLink ? rules_.KeepsLinkTimes() || SameLinkTarget(ctx_.fs, source, copy)
                                  : SameExtendedAttributes(source, copy));
                keepSource[i] = keepMirror[position] = same ? 0 : 1;
            } else if (entry.IsFolder() && other.IsFolder()) {
                FolderPair& pair = pairs.emplace_back();
                pair.sourceIndex = i;
                pair.mirrorIndex = position;
                pair.keptForOthers = keptForOthers;
            }  // else a file facing a folder: both stay
        }
        for (FolderPair& pair : pairs) {
            AListFiles& entry = *sources[pair.sourceIndex];
            AListFiles& other = *mirrors[pair.mirrorIndex];
            entry.ContentsOnDisk = other.ContentsOnDisk = false;
            entry.Papka = std::make_unique<FileList>();
            other.Papka = std::make_unique<FileList>();
            pair.sourcePath = sourcePath + entry.Name + "/";
            pair.mirrorPath = mirrorPath + other.Name + "/";
            pair.run = [this, &pair, &entry, &other] {
                pair.readable = ScanPair(pair.sourcePath, pair.mirrorPath, true, *entry.Papka,
                                         *other.Papka, &pair.mirrorReadable);
            };
            pair.offered = work_ != nullptr && work_->Offer(pair);
            if (!pair.offered) pair.run();
        }
        for (FolderPair& pair : pairs) {
            if (pair.offered) work_->Wait(pair);
            AListFiles& entry = *sources[pair.sourceIndex];
            AListFiles& other = *mirrors[pair.mirrorIndex];
            if (pair.readable && !pair.mirrorReadable) {
                // A mirror folder its owner may not read is read by the run once it has given
                // the owner the rights for the step; until then its contents stay on disk.
                FreeFileList(entry.Papka.get());
                FreeFileList(other.Papka.get());
                entry.Papka.reset();
                other.Papka.reset();
                entry.ContentsOnDisk = other.ContentsOnDisk = true;
                mirrorUnread_ = true;
                continue;
            }
            const bool nothingDiffers = entry.Name == other.Name && !pair.keptForOthers &&
                                        entry.Papka->empty() && other.Papka->empty() &&
                                        rules_.SameFolder(entry, other) &&
                                        SameFolderTimes(pair.sourcePath, pair.mirrorPath) &&
                                        SameExtendedAttributes(pair.sourcePath, pair.mirrorPath);
            if (!pair.readable || nothingDiffers) {
                keepSource[pair.sourceIndex] = keepMirror[pair.mirrorIndex] = 0;
            }
        }
        KeepOnly(sources, keepSource, sourceOut);
        KeepOnly(mirrors, keepMirror, mirrorOut);
        return true;
    }

    bool MirrorUnread() const { return mirrorUnread_; }
    int64_t MirrorEntries() const { return mirrorEntries_; }
    std::vector<std::string> UnreadableFolders() const {
        std::vector<std::string> paths;
        for (const auto& failure : failures_) paths.push_back(failure.first);
        return paths;
    }

    // Told from the calling thread once the scan is over: the user interface is not the
    // helper's to touch.
    void ReportFailures() const {
        for (const auto& [path, status] : failures_) {
            ReportFailure(ctx_, FailedAction::ReadFolder, path, status);
        }
        for (const std::string& path : mounts_) {
            ReportFailure(ctx_, FailedAction::Copy, path, ctx_.Text(kMountedDriveRow));
        }
        for (const std::string& path : leftOut_) ReportLeftOut(ctx_, path);
    }

  private:
    // A source file with other names whose mirror file has another number of names is looked
    // at by the run: its names may not be linked there yet.
    bool LinksAlike(const AListFiles& source, const AListFiles& copy) const {
        return !rules_.KeepsLinks() || source.Links < 2 || source.Links == copy.Links;
    }

    // The folders' exact times, as the mirror's drive keeps them: the lists hold two-second
    // steps only. What cannot be looked at counts as equal, as below.
    bool SameFolderTimes(const std::string& source, const std::string& copy) const {
        platform::EntryInfo from;
        platform::EntryInfo to;
        if (!ctx_.fs.Lstat(RemoveTrailingSlash(source), from).ok()) return true;
        if (!ctx_.fs.Lstat(RemoveTrailingSlash(copy), to).ok()) return true;
        return rules_.SameFolderTime(from.mtimeSec, from.mtimeNsec, to.mtimeSec, to.mtimeNsec);
    }

    // Extended attributes and ACLs, where the mirror's drive keeps them. What cannot be read
    // on either side cannot be told apart, and counts as equal.
    bool SameExtendedAttributes(const std::string& source, const std::string& copy) const {
        if (!rules_.KeepsExtendedAttributes()) return true;
        platform::ExtendedAttributes wanted;
        platform::ExtendedAttributes present;
        if (!ctx_.fs.ReadExtendedAttributes(source, wanted).ok()) return true;
        if (!ctx_.fs.ReadExtendedAttributes(copy, present).ok()) return true;
        return wanted == present;
    }

    const EngineContext& ctx_;
    const ScanOptions options_;
    ScanOptions mirrorOptions_;
    const DestinationRules& rules_;
    SharedWork* work_;
    std::atomic<bool> mirrorUnread_{false};
    std::atomic<int64_t> mirrorEntries_{0};  // of the mirror levels read
    std::mutex failuresMutex_;
    std::vector<std::pair<std::string, platform::Status>> failures_;
    std::vector<std::string> mounts_;   // drives mounted in the mirror, left alone
    std::vector<std::string> leftOut_;  // the source drives' own entries
};

}  // namespace

void ScanDifferences(const EngineContext& ctx, const std::string& sourceFolder,
                     const std::string& mirrorFolder, bool mirrorExists, const ScanOptions& options,
                     const DestinationRules& rules, FileList& source, FileList& mirror,
                     bool* mirrorUnread, int64_t* mirrorEntries,
                     std::vector<std::string>* unreadable) {
    ctx.state.ScanTotal = 0;
    // Listing is mostly waiting on the kernel's look-ups: a second thread reads other folder
    // pairs meanwhile.
    SharedWork work;
    std::thread helper;
    try {
        helper = std::thread([&work] { work.Serve(); });
    } catch (const std::system_error&) {
        // No thread to be had: the one thread reads everything.
    }
    // Excluded entries are left out of both sides: never copied, and never deleted.
    ScanOptions sourceOptions = options;
    sourceOptions.exclusionTop = AddBackslash(sourceFolder);
    DifferenceScanner scanner(ctx, sourceOptions, AddBackslash(mirrorFolder), rules,
                              helper.joinable() ? &work : nullptr);
    scanner.ScanPair(AddBackslash(sourceFolder), AddBackslash(mirrorFolder), mirrorExists, source,
                     mirror);
    work.Stop();
    if (helper.joinable()) helper.join();
    scanner.ReportFailures();
    if (mirrorUnread != nullptr) *mirrorUnread = scanner.MirrorUnread();
    if (mirrorEntries != nullptr) *mirrorEntries = scanner.MirrorEntries();
    if (unreadable != nullptr) *unreadable = scanner.UnreadableFolders();
}

}  // namespace twinfold

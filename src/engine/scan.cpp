/*
 * Reads folder trees from the platform file system into FileList trees of heap-allocated
 * AListFiles records, and optionally into a flat list where every file gets a unique name.
 * ReadLevelInOrder lists one folder, drops excluded, hidden, unsupported and over-limit entries
 * and builds records, files before folders. Scanner recurses through it with one shared path
 * buffer, while ReadLevel reads a single level and leaves subfolders unread. ScanOptions carries
 * the filters, built from Settings, with the mirror side also listing special files; the remaining
 * functions size or delete trees on disk and search or shuffle lists.
 */
#include "engine/scan.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <optional>
#include <random>
#include <unordered_map>
#include <utility>

#include "common/paths.h"
#include "common/user_interface.h"
#include "engine/exclusions.h"
#include "platform/clock.h"

namespace twinfold {

using platform::EntryInfo;
using platform::EntryKind;

// Copies only four settings; the exclusion fields and ListSpecialFiles keep their defaults for the
// caller to set.
ScanOptions ScanOptions::From(const Settings& settings) {
    ScanOptions options;
    options.IncludeHidden = settings.IncludeHidden;
    options.LimitFileSize = settings.LimitFileSize;
    options.FileSizeLimitBytes = settings.FileSizeLimitBytes();
    options.CopyRandomly = settings.CopyRandomly;
    return options;
}

ScanOptions MirrorScanOptions(const Settings& settings) {
    ScanOptions options = ScanOptions::From(settings);
    options.ListSpecialFiles = true;
    return options;
}

namespace {

// Names the flat list already uses, so clashes are found without walking the list each time.
class FlatNames {
  public:
    // Only file entries are indexed; emplace keeps the first index when a name repeats.
    explicit FlatNames(const FileList& flat) {
        for (size_t i = 0; i < flat.size(); ++i) {
            if (!flat[i]->IsFolder()) firstIndex_.emplace(flat[i]->Name, i);
        }
    }

    // The name a file of this folder gets in the flat list. Every file gets a name of its own:
    // two files of one name, time and size may still differ, and both must arrive.
    std::string NameFor(const std::string& name) const {
        // A name not yet used is returned unchanged.
        if (!firstIndex_.count(name)) return name;
        // Splits at the last dot: "a.txt" taken gives "a_1.txt", "README" gives "README_1", and
        // ".bashrc" (dot at 0) gives "_1.bashrc".
        const size_t dot = name.rfind('.');
        const bool hasExtension = dot != std::string::npos;
        const std::string stem = hasExtension ? name.substr(0, dot) : name;
        const std::string extension = hasExtension ? name.substr(dot) : std::string();
        // Tries _1, _2 and so on until a free candidate turns up; there is no upper bound.
        for (long counter = 1;; ++counter) {
            std::string candidate = stem + "_" + std::to_string(counter) + extension;
            if (!firstIndex_.count(candidate)) return candidate;
        }
    }

    // Each name handed out must be added here, or a later NameFor could return the same name
    // again.
    void Add(const std::string& name, size_t index) { firstIndex_.emplace(name, index); }

  private:
    std::unordered_map<std::string, size_t> firstIndex_;
};

bool AdmitsFile(const ScanOptions& options, const EntryInfo& info) {
    // Regular files and links are always eligible; other non-folder kinds only on the mirror side;
    // folders never.
    const bool special = info.kind == EntryKind::Other && options.ListSpecialFiles;
    if (info.kind != EntryKind::File && info.kind != EntryKind::Link && !special) return false;
    return options.IncludeHidden || !info.hidden;
}

bool OverLimit(const ScanOptions& options, const EntryInfo& info) {
    // A file exactly at the limit is left out: limit 100 with a 100-byte file gives true.
    return options.LimitFileSize && info.size >= options.FileSizeLimitBytes;
}

bool AdmitsFolder(const ScanOptions& options, const EntryInfo& info) {
    return info.kind == EntryKind::Folder && (options.IncludeHidden || !info.hidden);
}

// Drops the entries the task's patterns exclude (and would otherwise be listed), noting them.
void LeaveOutExcluded(const ScanOptions& options, const std::string& path,
                      std::vector<EntryInfo>& entries) {
    if (options.exclusions == nullptr || options.exclusions->Empty()) return;
    // Without rules, or for a path outside exclusionTop, the entries stay untouched.
    if (path.compare(0, options.exclusionTop.size(), options.exclusionTop) != 0) return;
    // The folder relative to the top: empty at the top, otherwise ending with "/" as path does.
    const std::string_view folder = std::string_view(path).substr(options.exclusionTop.size());
    // Compacts the vector in place: kept entries move forward over dropped ones, keeping their
    // order.
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        EntryInfo& info = entries[i];
        const bool isFolder = info.kind == EntryKind::Folder;
        const bool listed = isFolder ? AdmitsFolder(options, info) : AdmitsFile(options, info);
        // Only entries that would be listed are tested, and mount points are never excluded.
        if (listed && !info.mountPoint &&
            options.exclusions->Excludes(folder, info.name, isFolder)) {
            if (options.leftOut != nullptr) {
                // Only the mirror's side lists special files.
                options.leftOut->Add({std::string(folder) + info.name + (isFolder ? "/" : ""),
                                      isFolder ? -1 : info.size,
                                      platform::TwoSecondTime(info.mtimeSec),
                                      options.ListSpecialFiles});
            }
            continue;
        }
        if (kept != i) entries[kept] = std::move(info);
        ++kept;
    }
    entries.resize(kept);
}

// One level in listing order, files first; folders keep their contents on disk.
platform::Status ReadLevelInOrder(platform::FileSystem& fs, const std::string& path,
                                  FileList& level, const ScanOptions& options,
                                  std::atomic<int64_t>* scanTotal,
                                  std::vector<std::string>* overLimit,
                                  std::vector<std::string>* driveOwn) {
    std::vector<EntryInfo> own;
    platform::ListOptions listing;
    listing.includeSpecial = options.ListSpecialFiles;
    listing.driveOwnLeftOut = driveOwn;
    const platform::Status status = fs.ListFolder(path, own, listing);
    if (!status.ok()) return status;
    // Exclusion runs before the hidden, kind and size filters below, on the raw listing.
    LeaveOutExcluded(options, path, own);
    int64_t bytes = 0;
    // First pass builds file records, so files precede folders in the level.
    for (EntryInfo& info : own) {
        if (!AdmitsFile(options, info)) continue;
        if (OverLimit(options, info)) {
            // Only the bare name is recorded, not the folder path.
            if (overLimit != nullptr) overLimit->push_back(std::move(info.name));
            continue;
        }
        bytes += info.size;
        auto* record = new AListFiles;
        record->Name = std::move(info.name);
        record->DT = platform::TwoSecondTime(info.mtimeSec);
        record->Size = info.size;
        record->IsLink = info.kind == EntryKind::Link;
        record->IsSpecial = info.kind == EntryKind::Other;
        // Special files are recorded with size 0, after their listed size was counted in the
        // bytes.
        if (record->IsSpecial) record->Size = 0;
        // Keeps the permission, setuid, setgid and sticky bits, dropping the file-type bits.
        record->Mode = static_cast<uint16_t>(info.mode & 07777);
        record->Owner = info.owner;
        record->Group = info.group;
        if (info.kind == EntryKind::File) {
            // The link count is stored in 16 bits, clamped at 65535; only regular files get it.
            record->Links = static_cast<uint16_t>(std::min<uint32_t>(info.links, UINT16_MAX));
        }
        level.push_back(record);
    }
    // Second pass for folders; names were moved out only from admitted files, which AdmitsFolder
    // rejects, so every folder still has its name here.
    for (EntryInfo& info : own) {
        if (!AdmitsFolder(options, info)) continue;
        auto* record = new AListFiles;
        record->Name = std::move(info.name);
        record->DT = platform::TwoSecondTime(info.mtimeSec);
        // Folders carry size -1, as in the left-out notes.
        record->Size = -1;
        record->ContentsOnDisk = true;
        record->MountPoint = info.mountPoint;
        record->Mode = static_cast<uint16_t>(info.mode & 07777);
        record->Owner = info.owner;
        record->Group = info.group;
        level.push_back(record);
    }
    // One atomic add per level rather than per file.
    if (scanTotal != nullptr) *scanTotal += bytes;
    return status;
}

// Carries the shared state of one recursive scan; flat and flatNames are both null or both set by
// ScanFolder.
struct Scanner {
    platform::FileSystem& fs;
    const ScanOptions& options;
    std::atomic<int64_t>& scanTotal;
    FileList* flat;
    FlatNames* flatNames;
    std::vector<std::string>* driveOwn;

    void ScanLevel(std::string& path, FileList& level) {
        std::vector<std::string> own;
        // An unreadable folder ends here and contributes no entries; over-limit names are not
        // collected during a full scan.
        if (!ReadLevelInOrder(fs, path, level, options, &scanTotal, nullptr, &own).ok()) return;
        if (driveOwn != nullptr) {
            // Drive-own names are stored with the folder path in front.
            for (const std::string& name : own) driveOwn->push_back(path + name);
        }
        // Path is one buffer shared by the whole recursion: extended with each child's name and
        // "/", then cut back to this length so siblings see the right prefix.
        const size_t pathLength = path.size();
        for (AListFiles* record : level) {
            if (!record->IsFolder()) {
                if (flat != nullptr) AppendFlat(path, *record);
                continue;
            }
            // The contents are now read into Papka, so the on-disk flag set by ReadLevelInOrder is
            // cleared.
            record->ContentsOnDisk = false;
            record->Papka = std::make_unique<FileList>();
            path += record->Name;
            path += '/';
            ScanLevel(path, *record->Papka);
            path.resize(pathLength);
        }
        // Shuffling happens after the children are read, so each level is shuffled once, by its
        // own call.
        if (options.CopyRandomly) ShuffleList(level);
    }

    void AppendFlat(const std::string& folder, const AListFiles& file) {
        auto* record = new AListFiles;
        // The flat record gets a clash-free name while Path keeps the real location.
        record->Name = flatNames->NameFor(file.Name);
        record->Path = folder + file.Name;
        record->DT = file.DT;
        record->Size = file.Size;
        record->IsLink = file.IsLink;
        // Registered at flat->size() before the push, which is the new record's index.
        flatNames->Add(record->Name, flat->size());
        flat->push_back(record);
    }
};

// Sums file sizes through the same shared-path recursion as ScanLevel; any unreadable folder adds
// 0.
int64_t SizeOfTree(platform::FileSystem& fs, std::string& path, std::optional<bool> hidden) {
    std::vector<EntryInfo> entries;
    if (!fs.ListFolder(path, entries).ok()) return 0;
    int64_t total = 0;
    for (const EntryInfo& info : entries) {
        // Files count unless hidden with includeHidden false; e.g. with nullopt a hidden file
        // counts.
        if (info.kind != EntryKind::Folder && (hidden.value_or(true) || !info.hidden))
            total += info.size;
    }
    const size_t pathLength = path.size();
    for (const EntryInfo& info : entries) {
        // Hidden folders are entered only when includeHidden is true; nullopt skips them.
        if (info.kind != EntryKind::Folder || (info.hidden && !hidden.value_or(false))) continue;
        path += info.name;
        path += '/';
        total += SizeOfTree(fs, path, hidden);
        path.resize(pathLength);
    }
    return total;
}

}  // namespace

void ScanFolder(platform::FileSystem& fs, const std::string& path, FileList& tree, FileList* flat,
                const ScanOptions& options, std::atomic<int64_t>& scanTotal,
                std::vector<std::string>* driveOwn) {
    // The old tree is freed and the total reset first, so a new scan never mixes with an earlier
    // one.
    FreeFileList(&tree);
    scanTotal = 0;
    std::optional<FlatNames> flatNames;
    // FlatNames is built from the files already in flat, so appended names also avoid those.
    if (flat != nullptr) flatNames.emplace(*flat);
    Scanner scanner{fs, options, scanTotal, flat, flatNames ? &*flatNames : nullptr, driveOwn};
    std::string working = AddBackslash(path);
    scanner.ScanLevel(working, tree);
}

platform::Status ReadLevel(platform::FileSystem& fs, const std::string& path, FileList& level,
                           const ScanOptions& options, std::atomic<int64_t>* scanTotal,
                           std::vector<std::string>* overLimit,
                           std::vector<std::string>* driveOwn) {
    // The status is passed on; on failure the level is still shuffled, which does nothing to an
    // empty list.
    const platform::Status status =
        ReadLevelInOrder(fs, path, level, options, scanTotal, overLimit, driveOwn);
    // In random mode shuffling mixes files and folders, so the files-first order no longer holds.
    if (options.CopyRandomly) ShuffleList(level);
    return status;
}

int64_t FolderSize(platform::FileSystem& fs, const std::string& path, UserInterface* ui,
                   std::optional<bool> includeHidden) {
    std::string working = AddBackslash(path);
    const int64_t total = SizeOfTree(fs, working, includeHidden);
    // Events are processed once, after the whole walk, not during it.
    if (ui != nullptr) ui->ProcessPendingEvents();
    return total;
}

bool DeleteFolderTree(platform::FileSystem& fs, const std::string& path,
                      const std::string& within) {
    const std::string folder = RemoveTrailingSlash(path);
    // The call's own result is ignored; success is judged by whether the folder is gone
    // afterwards.
    fs.DeleteFolderTree(folder, within);
    platform::EntryInfo info;
    // Any Lstat outcome other than "does not exist", including another error, gives false.
    return fs.Lstat(folder, info).error == ENOENT;
}

FileList* FindChildList(const std::string& name, FileList* list) {
    if (list == nullptr) return nullptr;
    for (PLisFiles entry : *list) {
        // A file with the same name is skipped; only folders match.
        if (entry->IsFolder() && entry->Name == name) return entry->Papka.get();
    }
    return nullptr;
}

bool NameInList(const AListFiles& entry, const FileList* list) {
    if (list == nullptr) return false;
    for (PLisFiles other : *list) {
        // Matches files and folders alike, by name only.
        if (other->Name == entry.Name) return true;
    }
    return false;
}

int FindFileByName(const FileList& flat, const std::string& name) {
    for (size_t i = 0; i < flat.size(); ++i) {
        // Folder entries are skipped, and the index is returned as int.
        if (!flat[i]->IsFolder() && flat[i]->Name == name) return static_cast<int>(i);
    }
    return -1;
}

void ShuffleList(FileList& list) {
    if (list.size() < 2) return;
    // Seeded from the clock's tick count on each call.
    std::mt19937_64 generator(static_cast<uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    // Walks from the end: for three entries, i=2 swaps with any of 0..2, then i=1 with 0 or 1; i
    // never reaches 0.
    for (size_t i = list.size() - 1; i >= 1; --i) {
        std::uniform_int_distribution<size_t> pick(0, i);
        const size_t j = pick(generator);
        if (j != i) std::swap(list[i], list[j]);
    }
}

}  // namespace twinfold

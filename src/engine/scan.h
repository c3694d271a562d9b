#pragma once
// Reading folder trees into file lists, and the small tree operations the engine needs.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/file_list.h"
#include "common/settings.h"
#include "platform/file_system.h"

namespace twinfold {

class UserInterface;
class ExclusionRules;
class LeftOutList;

struct ScanOptions {
    bool IncludeHidden = false;
    bool LimitFileSize = false;
    int64_t FileSizeLimitBytes = 0;
    bool CopyRandomly = false;
    // The mirror's side: FIFOs, sockets and devices are listed too (IsSpecial), to be deleted.
    bool ListSpecialFiles = false;
    // When given, entries these rules exclude are not listed. `exclusionTop` is the top of the
    // tree (ending with "/"), which the patterns' paths are relative to; what is left out goes
    // to `leftOut` when given.
    const ExclusionRules* exclusions = nullptr;
    std::string exclusionTop;
    LeftOutList* leftOut = nullptr;

    static ScanOptions From(const Settings& settings);
};

// The options for reading a mirror: as the source's, with its special files listed.
ScanOptions MirrorScanOptions(const Settings& settings);

// Frees the old contents of `tree`, sets `scanTotal` to 0 and reads the folder tree into it;
// when `flat` is given, appends the tree's files to it (numbered names for clashes).
// A folder that cannot be listed contributes no entries. `driveOwn`, when given, receives the
// paths of the drive's own entries left out at a drive's root (lost+found...).
void ScanFolder(platform::FileSystem& fs, const std::string& path, FileList& tree, FileList* flat,
                const ScanOptions& options, std::atomic<int64_t>& scanTotal,
                std::vector<std::string>* driveOwn = nullptr);

// Reads the one level `path` (ending with "/") into `level` with the scan's rules: files first,
// then folders, whose contents stay on disk (ContentsOnDisk); shuffled in the random mode.
// Admitted file bytes are added to `scanTotal` when given. On failure `level` stays empty.
// `overLimit`, when given, receives the names of the files left out for their size alone;
// `driveOwn` those of the drive's own entries left out at a drive's root (lost+found...).
platform::Status ReadLevel(platform::FileSystem& fs, const std::string& path, FileList& level,
                           const ScanOptions& options, std::atomic<int64_t>* scanTotal,
                           std::vector<std::string>* overLimit = nullptr,
                           std::vector<std::string>* driveOwn = nullptr);

// Bytes of all files of the tree; 0 when unreadable. Without `includeHidden` hidden files count
// and hidden subfolders are not descended into; with it, hidden entries count exactly when it is
// true, as a run with that IncludeHidden copies them.
int64_t FolderSize(platform::FileSystem& fs, const std::string& path, UserInterface* ui,
                   std::optional<bool> includeHidden = std::nullopt);

// Deletes the folder and everything in it; true when the folder no longer exists.
bool DeleteFolderTree(platform::FileSystem& fs, const std::string& path, const std::string& within);

// Child list of the first folder entry of that exact name, or null.
FileList* FindChildList(const std::string& name, FileList* list);
// True when any entry of the list bears the entry's name.
bool NameInList(const AListFiles& entry, const FileList* list);
// Index of the first file entry of that name in a flat list, or -1.
int FindFileByName(const FileList& flat, const std::string& name);
// Random order (Fisher-Yates), reseeded from the clock on every call.
void ShuffleList(FileList& list);

}  // namespace twinfold

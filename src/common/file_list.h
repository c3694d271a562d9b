#pragma once
// Scanned files and folders: tree lists (one folder level each, folders owning their child
// lists) and flat lists (files of every level, for the files-only mode).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/date_time.h"

namespace twinfold {

struct AListFiles;
using PLisFiles = AListFiles*;
using FileList = std::vector<PLisFiles>;

// One entry. Kept small: a list may hold a whole tree.
struct AListFiles {
    std::string Name;  // bare name; in a flat list the name it gets in the destination
    std::string Path;  // empty in tree lists; in a flat list the full source path
    int64_t DT = 0;    // last-write time: UTC seconds cut to the even second below
    int64_t Size = 0;  // bytes; -1 marks a folder
    std::unique_ptr<FileList> Papka;  // a folder's own child list
    bool IsLink = false;              // a symbolic link, copied as a link and never followed
    // A folder whose contents were left on disk (Papka is null): whoever walks into it reads
    // them then. Whole new or extra subtrees are kept this way, so a run never holds them.
    bool ContentsOnDisk = false;
    uint16_t Mode = 0;  // permission bits (st_mode & 07777)
    // A FIFO, socket or device of the mirror: never copied, only deleted as extra.
    bool IsSpecial = false;
    uint32_t Owner = 0;  // st_uid
    uint32_t Group = 0;  // st_gid
    // A source entry the mirror's drive cannot store: another entry of its level takes the
    // same name there, the drive ignoring letter case.
    bool NameClash = false;
    // A folder where another drive is mounted: never entered or deleted by the mirror's walks.
    bool MountPoint = false;
    // A file's names (hard links to it), 65535 for as many or more; 0 where not read.
    uint16_t Links = 0;

    bool IsFolder() const { return Size < 0; }
};

// Frees every record of the list and the child lists below, leaving the list empty.
void FreeFileList(FileList* list);

// Owns a list's records for its lifetime.
struct FileListOwner {
    FileList list;
    FileListOwner() = default;
    FileListOwner(const FileListOwner&) = delete;
    FileListOwner& operator=(const FileListOwner&) = delete;
    ~FileListOwner() { FreeFileList(&list); }
};

}  // namespace twinfold

#pragma once
// The larger operations of the real file system, each in its own file.

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_walk.h"

namespace twinfold::platform {

// What a copy needs to know of the folder it writes into, found once per folder.
struct TargetFolder {
    int fd = -1;  // the open folder (not owned)
    dev_t device = 0;
    // The file system's kind (statfs f_type): a device number may come back for another drive.
    long fsType = 0;
    gid_t groupId = 0;  // the folder's group
    uid_t processUser = 0;
    gid_t processGroup = 0;
    // Copies made by root get their source's owner, unless owners are off for the run.
    bool keepOwners = true;
    // New copies may be written as unnamed files (O_TMPFILE) where the file system allows it;
    // otherwise, or when false, under a temporary name.
    bool unnamedFiles = true;
    // Copies are read back and compared before they are put in place (FileSystem::VerifyCopies);
    // `written`, when set, is called with each such copy once it is flushed (tests break it).
    bool verify = false;
    const std::function<void(int)>* written = nullptr;
};
Status DescribeFolder(int fd, TargetFolder& out);

// Pairs of file systems (source, target) found unable to share blocks, and file systems found
// unable to make unnamed files or to keep permission bits, so that only the first copy tries.
// Safe to use from several threads.
class CloneMemory {
  public:
    bool MayTry(dev_t from, dev_t to) const;
    void Unsupported(dev_t from, dev_t to);
    bool MayMakeUnnamed(dev_t device) const;
    void NoUnnamed(dev_t device);
    bool MayKeepModes(dev_t device, long fsType) const;
    void NoModes(dev_t device, long fsType);
    bool MayKeepAttributes(dev_t device, long fsType) const;
    void NoAttributes(dev_t device, long fsType);
    // Whether a time set on a link lands on the link there, asked of the drive once through
    // the open folder.
    bool LinkTimesKept(dev_t device, long fsType, int folder);
    // Drives that refuse owners given away even by root (a share's ordinary account).
    bool MayKeepOwners(dev_t device, long fsType) const;
    void NoOwners(dev_t device, long fsType);
    // Drives refusing O_DIRECT reads, and how verified copies were last read back on each.
    bool MayReadDirect(dev_t device) const;
    void ReadBack(dev_t device, ReadBackWay way);
    ReadBackWay ReadBackWayOf(dev_t device) const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<dev_t, dev_t>> unsupported_;
    std::vector<dev_t> noUnnamed_;
    std::vector<std::pair<dev_t, long>> noModes_;
    std::vector<std::pair<dev_t, long>> noAttributes_;
    std::vector<std::pair<std::pair<dev_t, long>, bool>> linkTimes_;
    std::vector<std::pair<dev_t, long>> noOwners_;
    std::vector<std::pair<dev_t, ReadBackWay>> readBack_;
};

// CopyFile once the target's folder is open (copy_file.cpp); `name` is a bare name in it.
Status CopyIntoFolder(const std::string& source, const TargetFolder& target,
                      const std::string& name, bool replace, const CopyProgress& progress,
                      CloneMemory& clones, RefusedAttributes* refused = nullptr);
// DeleteFolderTree once the folder holding it is open (delete_tree.cpp).
Status DeleteTreeAt(LocatedPath& where);
// MoveToTrash (trash.cpp).
Status MoveToFreedesktopTrash(const std::string& path);
// The path itself when it exists, else its nearest existing ancestor ("/" at worst).
std::string NearestExistingAncestor(const std::string& path);

}  // namespace twinfold::platform

#pragma once
// The program's only door to the file system. Everything outside src/platform goes through
// this interface, so tests can swap in a double that fails chosen operations on chosen paths.
//
// Paths are byte strings with "/" as separator; names are never decoded or normalised.
// No operation follows a symbolic link in the last component of its path.
//
// Confinement: every operation that writes or deletes takes `within`. When it is non-empty,
// `path` must lie strictly below `within`, and no component of `path` after `within` may be a
// symbolic link (checked while the operation walks the path with openat/O_NOFOLLOW, so a folder
// swapped for a link in the meantime is not entered). Such a violation fails with ELOOP, and a
// path outside `within` fails with EXDEV. Nor may the walk below `within` reach another mount:
// a folder where a drive (or a bind mount) is mounted, even one that appeared meanwhile, fails
// with kMountedDriveError. An empty `within` means the caller takes the whole path as given
// (the user named it).

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/status.h"
#include "platform/volume_traits.h"

namespace twinfold::platform {

enum class EntryKind : uint8_t {
    File,    // regular file
    Folder,  // directory
    Link,    // symbolic link, never followed
    Other,   // FIFO, socket, device: listed by ListFolder only when asked, never opened
};

struct EntryInfo {
    std::string name;  // the bare name (empty for Lstat)
    EntryKind kind = EntryKind::File;
    int64_t size = 0;  // bytes; for a link the length of its target; 0 for folders
    int64_t mtimeSec = 0;
    int32_t mtimeNsec = 0;
    // st_ctime: moves with every change of the data, bits or attributes, and no program can
    // set it back.
    int64_t ctimeSec = 0;
    int32_t ctimeNsec = 0;
    uint32_t mode = 0;      // st_mode & 07777
    bool hidden = false;    // the name begins with "."
    bool readOnly = false;  // the owner has no write permission
    // A folder on which another drive (or a bind mount) is mounted: it belongs to that drive.
    bool mountPoint = false;
    uint32_t fileType = 0;  // st_mode & S_IFMT, telling FIFOs, sockets and devices apart
    uint64_t device = 0;    // st_dev and st_ino: the entry's identity
    uint64_t inode = 0;
    uint64_t specialDevice = 0;  // st_rdev of a device node
    uint32_t links = 0;          // hard links to it
    uint32_t owner = 0;          // st_uid
    uint32_t group = 0;          // st_gid
};

// What an entry of kind Other is.
enum class SpecialKind : uint8_t { None, Fifo, Socket, CharDevice, BlockDevice };
SpecialKind SpecialKindOf(const EntryInfo& entry);

// DeleteFolderTree fails with this when the folder is, or holds, a folder where a drive is
// mounted: that folder and the folders holding it are kept, nothing of the drive is touched.
inline constexpr int kMountedDriveError = EBUSY;

// Extended attributes of one entry (ACLs among them), sorted by name: those of the namespaces a
// mirror keeps. `user.*` and the POSIX ACLs always; `security.*` and `trusted.*` only for a
// process that may set them (root).
using ExtendedAttributes = std::vector<std::pair<std::string, std::string>>;

// An extended attribute that the target's drive refused on its own (too large for it, or of a
// kind it does not keep) while it keeps others: the entry is written without it. Callers that
// pass a list for these get them there; without one, such a refusal fails the operation.
struct RefusedAttribute {
    std::string name;
    int error = 0;
};
using RefusedAttributes = std::vector<RefusedAttribute>;

// How verified copies to a drive were read back past the page cache: not yet, with O_DIRECT,
// or by dropping the flushed pages (POSIX_FADV_DONTNEED) where the drive refuses O_DIRECT.
enum class ReadBackWay : uint8_t { None, Direct, DroppedCache };

// Called after each block of a copy with the bytes written so far and the file's size.
// Returning false cancels the copy (the operation then fails with ECANCELED).
using CopyProgress = std::function<bool(int64_t done, int64_t total)>;

struct ListOptions {
    // For a mirror folder: remove left-over temporary copies (".twinfold-XXXXXX.part") of a
    // killed run while listing, but only those that `sourceFolder`, the folder it mirrors, has
    // no entry of that name for; nothing is removed without a source folder. An entry of that
    // name is otherwise listed like any other; a copy in progress elsewhere is not listed.
    bool removeStaleTemporaries = false;
    std::string sourceFolder;
    // Also list FIFOs, sockets and devices (kind Other, fileType telling them apart), for a
    // mirror whose extra entries they are and for a move. Listing never opens them.
    bool includeSpecial = false;
    // When given, receives the names of the drive's own entries left out at a drive's root.
    std::vector<std::string>* driveOwnLeftOut = nullptr;
};

// A folder resolved once, under the confinement rule above, so that many entries can be
// written in it by name without walking its path again. It keeps meaning the folder that was
// resolved, even should that folder be moved meanwhile: hold one only while working in that
// folder, and let it go before moving on. Made by FileSystem::OpenFolder; a file system accepts
// the handles it made and treats others by their path.
class FolderHandle {
  public:
    FolderHandle(std::string path, std::string within);
    virtual ~FolderHandle() = default;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    const std::string& path() const { return path_; }  // without a trailing "/"
    const std::string& within() const { return within_; }
    // The path of an entry of this folder.
    std::string PathOf(const std::string& name) const;

  private:
    std::string path_;
    std::string within_;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Entries of a folder except ".", ".." and kind Other, in the order the file system returns.
    // A path that is itself a link fails with ELOOP (resolve a linked top folder first). At the
    // root of a mounted file system the drive's own entries (a lost+found folder of root's, a
    // .Trash folder with the sticky bit, .Trash-<uid> folders) are never listed; a user's own
    // folder of such a name is.
    virtual Status ListFolder(const std::string& path, std::vector<EntryInfo>& out,
                              const ListOptions& options = {}) = 0;
    // Data of the entry itself (a link is reported as a link).
    virtual Status Lstat(const std::string& path, EntryInfo& out) = 0;
    // Data of what the path leads to, links followed: the real folder behind a path.
    virtual Status Stat(const std::string& path, EntryInfo& out);
    // The folders where a drive is mounted at or below `folder`, in mount-table order.
    virtual std::vector<std::string> MountPointsWithin(const std::string& folder);

    // Copies a regular file or a symbolic link (as a link with the same target) to `target`,
    // as an unnamed file linked into place when complete where the file system allows it,
    // otherwise through a temporary name in the target's folder renamed over the target; keeps
    // the permission bits, the holes of a sparse file and the nanosecond modification time.
    // With `replace` false an existing target fails with EEXIST; with `replace` true it is
    // replaced whatever its permission bits. A source that changes while it is copied is copied
    // again, and fails with EBUSY when it keeps changing. On any failure or cancel no temporary
    // file stays. Extended attributes the target refuses go to `refused` (see RefusedAttribute).
    // A failure to read the source is marked `inSource`.
    virtual Status CopyFile(const std::string& source, const std::string& target,
                            const std::string& within, bool replace,
                            const CopyProgress& progress = nullptr,
                            RefusedAttributes* refused = nullptr) = 0;

    // Creates the folder and any missing parents (existing folders are fine).
    virtual Status MakeFolder(const std::string& path, const std::string& within) = 0;
    // Whether MakeFolder(path, "") could succeed, found without writing anything: an existing
    // folder is fine; otherwise the nearest existing ancestor must be a folder this process may
    // create entries in.
    virtual Status CheckFolderCreatable(const std::string& path);
    // Gives `target` what the entry `source` has besides its contents: owner and group (when the
    // process may), extended attributes and ACLs, permission bits (not for a link) and, with
    // `withTime`, the nanosecond modification time. Changes only what differs. What the
    // target's drive cannot keep (bits, extended attributes) is skipped quietly and not tried
    // again on that drive. Neither path is followed through a link in its last component.
    // Single attributes the target refuses go to `refused`, as for CopyFile. A source that
    // cannot be looked at fails marked `inSource`.
    virtual Status CopyEntryAttributes(const std::string& source, const std::string& target,
                                       const std::string& within, bool withTime,
                                       RefusedAttributes* refused = nullptr);
    // The extended attributes of an entry (not through a link). ENOTSUP where the drive keeps
    // none; without support here: none.
    virtual Status ReadExtendedAttributes(const std::string& path, ExtendedAttributes& out);
    // Whether copies and attribute fixes give entries their source's owner (as root). A run
    // sets it from its settings before its steps.
    virtual void KeepOwners(bool keep) { (void)keep; }
    // Whether each copied file is verified (a run sets it from its settings before its steps):
    // hashed as it is read from the source, flushed, read back from the drive past the page
    // cache and compared before it takes the target's place. A copy that reads back otherwise
    // while the source reads the same is made once more; should it differ again the target is
    // left as it was and the copy fails with Status::kReadsBackWrong. A source that reads
    // otherwise than it was copied is treated as one changing during the copy.
    virtual void VerifyCopies(bool verify) { (void)verify; }
    // How verified copies into `folder`'s drive were read back so far.
    virtual ReadBackWay ReadBackWayOf(const std::string& folder);
    // For tests that break copies on their way to the drive: called with each verified copy's
    // descriptor (open for writing) once it is written and flushed, before it is read back.
    virtual void OnCopyWritten(std::function<void(int fd)> hook) { (void)hook; }
    // What a symbolic link points to.
    virtual Status ReadLink(const std::string& path, std::string& target);
    // Sets permission bits and modification time of a folder or file (not through a link).
    virtual Status SetAttributes(const std::string& path, const std::string& within, uint32_t mode,
                                 int64_t mtimeSec, int32_t mtimeNsec) = 0;
    // Removes a file or a link (never what the link points to).
    virtual Status DeleteFile(const std::string& path, const std::string& within) = 0;
    // Removes an empty folder.
    virtual Status RemoveFolder(const std::string& path, const std::string& within) = 0;
    // Deletes a folder with everything in it, never following a link, clearing the write bit of
    // read-only folders first. Goes on past entries it cannot delete; fails when the folder is
    // still there at the end (the first error met is returned). A folder already gone is
    // success; a path that is a link fails with ELOOP and nothing is deleted.
    virtual Status DeleteFolderTree(const std::string& path, const std::string& within) = 0;
    // Moves a file, link or folder to the freedesktop Trash with its .trashinfo; never deletes
    // for good when no trash can be used. A folder that is, or holds, a folder where a drive is
    // mounted is never moved whole: its other entries go one by one, the mount point and the
    // folders holding it stay, and the move fails with kMountedDriveError.
    virtual Status MoveToTrash(const std::string& path) = 0;
    // Makes a FIFO or a device node (`fileType` as in EntryInfo, `mode` its permission bits).
    virtual Status MakeSpecial(const std::string& path, const std::string& within,
                               uint32_t fileType, uint32_t mode, uint64_t device);
    // Makes `path` another hard link to the file `existing` (never through a link).
    virtual Status MakeHardLink(const std::string& existing, const std::string& path,
                                const std::string& within);
    // Whether this process may make device nodes.
    virtual bool MayMakeDevices();
    // Never replaces: an existing `to` fails with EEXIST. `within` confines both paths.
    virtual Status Rename(const std::string& from, const std::string& to,
                          const std::string& within) = 0;

    // Resolves a folder for the operations below. `path` may be `within` itself; below it no
    // step may be a link (ELOOP). Fails with ENOTDIR when the path is not a folder.
    virtual Status OpenFolder(const std::string& path, const std::string& within,
                              std::unique_ptr<FolderHandle>& out);
    // Resolves a subfolder of an open folder (never through a link), confined as its parent.
    virtual Status OpenSubfolder(const FolderHandle& parent, const std::string& name,
                                 std::unique_ptr<FolderHandle>& out);
    // CopyFile to the entry `name` of the folder (a bare name, no "/").
    virtual Status CopyFileInto(const std::string& source, const FolderHandle& folder,
                                const std::string& name, bool replace,
                                const CopyProgress& progress = nullptr,
                                RefusedAttributes* refused = nullptr);
    // Creates the subfolder `name`; `created` is false when a folder of that name was there.
    // Something else of that name fails: a link with ELOOP, anything else with EEXIST.
    virtual Status MakeSubfolder(const FolderHandle& parent, const std::string& name,
                                 bool& created);
    // SetAttributes of the entry `name` of the folder.
    virtual Status SetAttributesIn(const FolderHandle& folder, const std::string& name,
                                   uint32_t mode, int64_t mtimeSec, int32_t mtimeNsec);

    // Bytes free to an unprivileged user on the file system holding the path's nearest
    // existing ancestor.
    virtual Status FreeSpace(const std::string& path, int64_t& bytes) = 0;
    // Bytes the file system holding the path's nearest existing ancestor has in all. ENOTSUP
    // where it cannot be told.
    virtual Status DriveCapacity(const std::string& path, int64_t& bytes);
    // Mount point of the file system holding the path's nearest existing ancestor.
    virtual std::string MountPointOf(const std::string& path) = 0;
    // What the file system holding the folder (or its nearest existing ancestor) can keep,
    // found without writing anything. Without a way to tell: a file system that keeps it all.
    virtual VolumeTraits DescribeVolume(const std::string& folder);
    // Which file system holds the folder, as it is known across re-plugs and reboots (see
    // platform::FileSystemIdentity); empty when the folder cannot be looked at.
    virtual std::string IdentityOf(const std::string& folder);
};

// The real file system of this machine.
FileSystem& RealFileSystem();

// The name pattern of temporary copies, for callers that must recognise them.
bool IsTemporaryCopyName(std::string_view name);

}  // namespace twinfold::platform

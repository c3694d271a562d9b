// The file system of this machine: listing, attributes and the small write operations.
// Copying, tree deletion and the trash live in their own files.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/extended_attributes.h"
#include "platform/file_system.h"
#include "platform/file_system_ops.h"
#include "platform/mount_boundary.h"
#include "platform/mounts.h"

namespace twinfold::platform {

namespace {

// Fifos, sockets and devices all fall under Other.
EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

// Folders report size 0. readOnly comes from the owner's write bit alone and is never set for a
// link. hidden follows the leading dot of the name passed in.
EntryInfo EntryFromStat(std::string name, const struct stat& st) {
    EntryInfo entry;
    entry.name = std::move(name);
    entry.hidden = !entry.name.empty() && entry.name[0] == '.';
    entry.kind = KindOf(st.st_mode);
    entry.size = entry.kind == EntryKind::Folder ? 0 : static_cast<int64_t>(st.st_size);
    entry.mtimeSec = st.st_mtim.tv_sec;
    entry.mtimeNsec = static_cast<int32_t>(st.st_mtim.tv_nsec);
    entry.ctimeSec = st.st_ctim.tv_sec;
    entry.ctimeNsec = static_cast<int32_t>(st.st_ctim.tv_nsec);
    entry.mode = st.st_mode & 07777;
    entry.readOnly = entry.kind != EntryKind::Link && (st.st_mode & S_IWUSR) == 0;
    entry.fileType = st.st_mode & S_IFMT;
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    entry.specialDevice = st.st_rdev;
    entry.links = static_cast<uint32_t>(st.st_nlink);
    entry.owner = st.st_uid;
    entry.group = st.st_gid;
    return entry;
}

// Reads errno when called, so it must come straight after the failing call, before anything else
// that could change errno.
Status Errno() {
    return Status::Fail(errno);
}

// Calls `each(name, length)` for every name of the open folder but "." and "..", in the
// order the file system gives them, until it fails.
template <typename Each>
Status ForEachName(int folder, Each&& each) {
#ifdef __linux__
    // Read straight into one buffer: no directory stream to allocate, and a folder of a few
    // hundred entries comes in one call.
    alignas(dirent64) char buffer[32768];
    for (;;) {
        // Reads from the descriptor's current position. Records are packed back to back, each
        // d_reclen bytes long.
        const ssize_t got = getdents64(folder, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Errno();
        }
        if (got == 0) return Status::Ok();
        for (ssize_t at = 0; at < got;) {
            const auto* item = reinterpret_cast<const dirent64*>(buffer + at);
            // Advanced before any continue, so skipping "." and ".." cannot loop on the same
            // record.
            at += item->d_reclen;
            const char* name = item->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            const Status status = each(name, std::strlen(name));
            if (!status) return status;
        }
    }
#else
    // closedir closes the descriptor it was given, so a duplicate keeps the caller's folder open.
    const int copy = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return Errno();
    DIR* dir = fdopendir(copy);
    if (dir == nullptr) {
        close(copy);
        return Errno();
    }
    Status status;
    for (;;) {
        // errno is cleared so that a null from readdir can tell the end of the folder (errno 0)
        // from an error.
        errno = 0;
        const dirent* item = readdir(dir);
        if (item == nullptr) {
            if (errno != 0) status = Errno();
            break;
        }
        const char* name = item->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        status = each(name, std::strlen(name));
        if (!status) break;
    }
    closedir(dir);
    return status;
#endif
}

// A copy in progress (of this or another run) holds a lock on its temporary file; one left by
// a killed run holds none. A link exists as a temporary only for an instant.
void RemoveStaleTemporary(int folder, const char* name, EntryKind kind) {
    if (kind == EntryKind::File) {
        UniqueFd file(OpenAt(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        // A failed lock means a live copy holds the file, and it stays. When the open itself
        // fails, the file is removed without this check.
        if (file.valid() && flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;
    }
    // Our own lock, if taken, is still held during the unlink and ends when file closes. Errors of
    // the unlink are ignored.
    unlinkat(folder, name, 0);
}

// Whether the source folder has an entry of this name; when that cannot be told, it may.
bool SourceMayHave(const std::string& sourceFolder, std::string_view name) {
    std::string path = StripTrailingSlashes(sourceFolder);
    path += '/';
    path.append(name);
    struct stat st;
    // Any failure other than ENOENT, such as EACCES, counts as present, so a possible source file
    // is not taken for a leftover.
    return fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// The folder stays open; the facts a copy needs are read once.
class OpenFolderHandle final : public FolderHandle {
  public:
    // Keep calls Describe before handing a handle out, so target() is filled for every handle made
    // there.
    OpenFolderHandle(std::string path, std::string within, UniqueFd fd)
        : FolderHandle(std::move(path), std::move(within)), fd_(std::move(fd)) {}

    Status Describe() { return DescribeFolder(fd_.get(), target_); }
    int fd() const { return fd_.get(); }
    const TargetFolder& target() const { return target_; }

  private:
    UniqueFd fd_;
    TargetFolder target_;
};

bool IsBareName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

class RealFileSystemImpl final : public FileSystem {
  public:
    Status ListFolder(const std::string& path, std::vector<EntryInfo>& out,
                      const ListOptions& options) override {
        // out is cleared first. When a step fails midway, out keeps the entries gathered so far.
        out.clear();
        const std::string folderPath = StripTrailingSlashes(path);
        // With O_NOFOLLOW, a link standing in place of the folder is refused rather than listed.
        UniqueFd fd(
            OpenAt(AT_FDCWD, folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid()) {
            // O_DIRECTORY speaks first: a link is "not a folder" unless told apart here.
            struct stat st;
            if (errno == ENOTDIR && lstat(folderPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
                return Status::Fail(ELOOP);
            }
            return Errno();
        }
        const int folder = fd.get();
        // Both asked only when an entry needs them.
        int atDriveRoot = -1;
        MountIdentity self;
        bool selfKnown = false;
        return ForEachName(folder, [&](const char* name, size_t length) {
            struct stat st;
            // Read through the open folder without following links, so each entry describes
            // itself, not its target.
            if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) return Status::Ok();  // gone since it was listed
                return Errno();
            }
            // atDriveRoot is -1 until asked, then 1 or 0. IsMountRoot runs at most once per
            // listing, and only when a drive-owned candidate turns up.
            if (DriveOwnsEntry(std::string_view(name, length), st.st_mode, st.st_uid)) {
                if (atDriveRoot < 0) atDriveRoot = IsMountRoot(folder) ? 1 : 0;
                if (atDriveRoot == 1) {
                    // Left-out names are reported only when the caller gave a list for them.
                    if (options.driveOwnLeftOut != nullptr)
                        options.driveOwnLeftOut->emplace_back(name, length);
                    return Status::Ok();
                }
            }
            const EntryKind kind = KindOf(st.st_mode);
            // Fifos, sockets and devices are left out unless the caller asks for them.
            if (kind == EntryKind::Other && !options.includeSpecial) return Status::Ok();
            // A name of the temporary pattern is a leftover only where the source cannot
            // explain it; a source file of that name is mirrored like any other.
            if (options.removeStaleTemporaries && !options.sourceFolder.empty() &&
                kind != EntryKind::Folder && IsTemporaryCopyName(std::string_view(name, length)) &&
                !SourceMayHave(options.sourceFolder, std::string_view(name, length))) {
                // The entry is dropped from the listing whether or not the removal succeeded.
                RemoveStaleTemporary(folder, name, kind);
                return Status::Ok();
            }
            out.push_back(EntryFromStat(std::string(name, length), st));
            if (kind == EntryKind::Folder) {
                // Retried for each folder until it succeeds. Until then, every folder counts as a
                // mount point.
                if (!selfKnown) selfKnown = MountIdentityAt(folder, "", self);
                MountIdentity here;
                // True whenever the child cannot be shown to be on this folder's mount, so an
                // unreadable child counts as a mount point.
                out.back().mountPoint =
                    !selfKnown || !MountIdentityAt(folder, name, here) || !SameMount(here, self);
            }
            return Status::Ok();
        });
    }

    Status Lstat(const std::string& path, EntryInfo& out) override {
        const std::string p = StripTrailingSlashes(path);
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) return Errno();
        // The name goes in only so that hidden follows the path's last name; it is cleared
        // afterwards.
        out = EntryFromStat(LastNameOf(p), st);
        out.name.clear();
        return Status::Ok();
    }

    Status Stat(const std::string& path, EntryInfo& out) override {
        struct stat st;
        // Follows links and leaves the name empty, so hidden is false.
        if (stat(path.c_str(), &st) != 0) return Errno();
        out = EntryFromStat(std::string(), st);
        return Status::Ok();
    }

    std::vector<std::string> MountPointsWithin(const std::string& folder) override {
        std::vector<std::string> found;
        // The table lists resolved paths, so the folder is matched both as named and as resolved.
        std::vector<std::string> roots = {StripTrailingSlashes(folder)};
        char real[PATH_MAX];
        if (realpath(folder.c_str(), real) != nullptr && roots[0] != real) roots.push_back(real);
        for (const MountedFileSystem& mount : ParseMountTable(ReadMountTable())) {
            for (const std::string& root : roots) {
                const std::string& at = mount.mountPoint;
                // A mount at the folder itself counts. Below "/" every mount counts; elsewhere the
                // next character must be a slash.
                const bool inside = at == root || (at.size() > root.size() &&
                                                   at.compare(0, root.size(), root) == 0 &&
                                                   (root == "/" || at[root.size()] == '/'));
                if (!inside) continue;
                // Named as the caller named its folder.
                std::string named = roots[0] + at.substr(root.size());
                // For example, a folder "/home/u/disk" resolving to "/data", with a mount at
                // "/data/usb", gives "/home/u/disk/usb". The search of found keeps each name once.
                if (std::find(found.begin(), found.end(), named) == found.end())
                    found.push_back(std::move(named));
                // One matching root is enough, so a mount is not listed again under the second
                // root.
                break;
            }
        }
        return found;
    }

    Status MakeSpecial(const std::string& path, const std::string& within, uint32_t fileType,
                       uint32_t mode, uint64_t device) override {
        if (fileType != S_IFIFO && fileType != S_IFCHR && fileType != S_IFBLK)
            return Status::Fail(EINVAL);
        LocatedPath where;
        const Status located = LocatePath(path, within, false, where);
        if (!located) return located;
        // mode keeps only its permission, set-id and sticky bits; the type comes from fileType.
        if (mknodat(where.folder.get(), where.name.c_str(), fileType | (mode & 07777),
                    static_cast<dev_t>(device)) != 0) {
            return Errno();
        }
        // The process's umask has had its say; the bits are the original's.
        fchmodat(where.folder.get(), where.name.c_str(), mode & 07777, 0);
        return Status::Ok();
    }

    Status MakeHardLink(const std::string& existing, const std::string& path,
                        const std::string& within) override {
        LocatedPath where;
        const Status located = LocatePath(path, within, false, where);
        if (!located) return located;
        // linkat without AT_SYMLINK_FOLLOW links a symbolic link itself, not its target. existing
        // is resolved from the working folder, not confined to within.
        if (linkat(AT_FDCWD, existing.c_str(), where.folder.get(), where.name.c_str(), 0) != 0)
            return Errno();
        return Status::Ok();
    }

    bool MayMakeDevices() override { return geteuid() == 0; }

    // Atomic, and read afresh by every copy and attribute step, so a change reaches the next one
    // started.
    void KeepOwners(bool keep) override { keepOwners_ = keep; }

    void VerifyCopies(bool verify) override { verify_ = verify; }

    ReadBackWay ReadBackWayOf(const std::string& folder) override {
        struct stat st;
        // The device of the nearest existing ancestor picks what clones_ remembers; the answer is
        // None when even that cannot be read.
        if (stat(NearestExistingAncestor(folder).c_str(), &st) != 0) return ReadBackWay::None;
        return clones_.ReadBackWayOf(st.st_dev);
    }

    void OnCopyWritten(std::function<void(int fd)> hook) override {
        std::lock_guard lock(writtenMutex_);
        // An empty hook is stored as null. The old function lives on in any copy that already took
        // it through WrittenHook.
        written_ =
            hook ? std::make_shared<const std::function<void(int)>>(std::move(hook)) : nullptr;
    }

    Status CopyFile(const std::string& source, const std::string& target, const std::string& within,
                    bool replace, const CopyProgress& progress,
                    RefusedAttributes* refused) override {
        LocatedPath where;
        // Each step runs only when the one before succeeded; the first failure is returned.
        Status status = LocatePath(target, within, false, where);
        TargetFolder folder;
        if (status) status = DescribeFolder(where.folder.get(), folder);
        if (!status) return status;
        folder.keepOwners = keepOwners_;
        const auto written = WrittenHook();
        folder.verify = verify_;
        // A raw pointer into written, which this frame keeps alive until CopyIntoFolder returns.
        folder.written = written.get();
        return CopyIntoFolder(source, folder, where.name, replace, progress, clones_, refused);
    }

    Status OpenFolder(const std::string& path, const std::string& within,
                      std::unique_ptr<FolderHandle>& out) override {
        UniqueFd fd;
        const Status status = OpenFolderPath(path, within, fd);
        if (!status) return status;
        return Keep(path, within, std::move(fd), out);
    }

    Status OpenSubfolder(const FolderHandle& parent, const std::string& name,
                         std::unique_ptr<FolderHandle>& out) override {
        const auto* open = dynamic_cast<const OpenFolderHandle*>(&parent);
        // Handles of other types go the base class's way.
        if (open == nullptr) return FileSystem::OpenSubfolder(parent, name, out);
        UniqueFd fd;
        const Status status = OpenSubfolderAt(open->fd(), name, fd);
        if (!status) return status;
        // The child keeps the parent's within; its path is the parent's path joined with the name.
        return Keep(parent.PathOf(name), parent.within(), std::move(fd), out);
    }

    Status CopyFileInto(const std::string& source, const FolderHandle& folder,
                        const std::string& name, bool replace, const CopyProgress& progress,
                        RefusedAttributes* refused) override {
        const auto* open = dynamic_cast<const OpenFolderHandle*>(&folder);
        if (open == nullptr)
            return FileSystem::CopyFileInto(source, folder, name, replace, progress, refused);
        // The name is used against the open folder directly, so a slash, "." or ".." would lead
        // out of it.
        if (!IsBareName(name)) return Status::Fail(EINVAL);
        // Starts from the facts read when the folder was opened, then adds the current settings.
        TargetFolder target = open->target();
        target.keepOwners = keepOwners_;
        const auto written = WrittenHook();
        target.verify = verify_;
        target.written = written.get();
        return CopyIntoFolder(source, target, name, replace, progress, clones_, refused);
    }

    Status MakeFolder(const std::string& path, const std::string& within) override {
        LocatedPath where;
        // With makeFolders true, missing parents are created on the way.
        const Status located = LocatePath(path, within, true, where);
        if (!located) return located;
        if (mkdirat(where.folder.get(), where.name.c_str(), 0777) == 0) return Status::Ok();
        if (errno != EEXIST) return Errno();
        struct stat st;
        // Unconfined, a link to a folder counts as a folder; confined, any link fails with ELOOP.
        const int flags = within.empty() ? 0 : AT_SYMLINK_NOFOLLOW;
        if (fstatat(where.folder.get(), where.name.c_str(), &st, flags) != 0) return Errno();
        if (S_ISDIR(st.st_mode)) return Status::Ok();
        return Status::Fail(S_ISLNK(st.st_mode) ? ELOOP : EEXIST);
    }

    Status CheckFolderCreatable(const std::string& path) override {
        const std::string p = StripTrailingSlashes(path);
        struct stat st;
        // An entry already there, link or not, passes only when it resolves to a folder.
        if (lstat(p.c_str(), &st) == 0) {
            // MakeFolder with nothing to confine it follows a link to a folder.
            if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Status::Ok();
            return Status::Fail(EEXIST);
        }
        // For example, "/a/b/c" with only "/a" present checks "/a". It must be a folder the
        // effective user may write to and search.
        const std::string ancestor = NearestExistingAncestor(p);
        if (stat(ancestor.c_str(), &st) != 0) return Errno();
        if (!S_ISDIR(st.st_mode)) return Status::Fail(ENOTDIR);
        // A read-only mount answers EROFS here, a folder of someone else's EACCES.
        if (faccessat(AT_FDCWD, ancestor.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return Errno();
        return Status::Ok();
    }

    Status SetAttributes(const std::string& path, const std::string& within, uint32_t mode,
                         int64_t mtimeSec, int32_t mtimeNsec) override {
        LocatedPath where;
        const Status located = LocatePath(path, within, false, where);
        if (!located) return located;
        return SetAttributesAt(where.folder.get(), where.name.c_str(), mode, mtimeSec, mtimeNsec);
    }

    Status MakeSubfolder(const FolderHandle& parent, const std::string& name,
                         bool& created) override {
        // Cleared first; in this path only a fresh mkdirat sets it.
        created = false;
        const auto* open = dynamic_cast<const OpenFolderHandle*>(&parent);
        if (open == nullptr) return FileSystem::MakeSubfolder(parent, name, created);
        if (!IsBareName(name)) return Status::Fail(EINVAL);
        if (mkdirat(open->fd(), name.c_str(), 0777) == 0) {
            created = true;
            return Status::Ok();
        }
        if (errno != EEXIST) return Errno();
        struct stat st;
        // The same outcome as MakeFolder's confined case: an existing folder is fine, a link gives
        // ELOOP, anything else EEXIST.
        if (fstatat(open->fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
        if (S_ISDIR(st.st_mode)) return Status::Ok();
        return Status::Fail(S_ISLNK(st.st_mode) ? ELOOP : EEXIST);
    }

    Status SetAttributesIn(const FolderHandle& folder, const std::string& name, uint32_t mode,
                           int64_t mtimeSec, int32_t mtimeNsec) override {
        const auto* open = dynamic_cast<const OpenFolderHandle*>(&folder);
        if (open == nullptr) {
            return FileSystem::SetAttributesIn(folder, name, mode, mtimeSec, mtimeNsec);
        }
        if (!IsBareName(name)) return Status::Fail(EINVAL);
        return SetAttributesAt(open->fd(), name.c_str(), mode, mtimeSec, mtimeNsec);
    }

    Status ReadExtendedAttributes(const std::string& path, ExtendedAttributes& out) override {
        return ReadAttributesOfPath(StripTrailingSlashes(path), geteuid() == 0, out);
    }

    Status CopyEntryAttributes(const std::string& source, const std::string& target,
                               const std::string& within, bool withTime,
                               RefusedAttributes* refused) override {
        const std::string from = StripTrailingSlashes(source);
        struct stat wanted;
        // Failures reading the source are marked as the source's, to keep them apart from the
        // target's.
        if (lstat(from.c_str(), &wanted) != 0) return Status::FailInSource(errno);
        LocatedPath where;
        const Status located = LocatePath(target, within, false, where);
        if (!located) return located;
        const int folder = where.folder.get();
        const char* name = where.name.c_str();
        struct stat st;
        // Read without following links, so the type of the entry itself is compared with the
        // source's.
        if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
        // Another kind of entry by now: a later run replaces it.
        if ((wanted.st_mode & S_IFMT) != (st.st_mode & S_IFMT)) return Status::Fail(EEXIST);
        // The drive's device, type and process user decide which steps clones_ still allows.
        TargetFolder drive;
        const Status described = DescribeFolder(folder, drive);
        if (!described) return described;
        const bool link = S_ISLNK(st.st_mode);
        const bool privileged = drive.processUser == 0;

        // Owner first: giving an entry away may clear its set-id bits, which the mode restores.
        if (privileged && keepOwners_ &&
            (wanted.st_uid != st.st_uid || wanted.st_gid != st.st_gid) &&
            clones_.MayKeepOwners(drive.device, drive.fsType)) {
            if (fchownat(folder, name, wanted.st_uid, wanted.st_gid, AT_SYMLINK_NOFOLLOW) != 0) {
                // Root refused is the drive refusing (a share logged in as an ordinary
                // account): not asked again, and no failure of this entry.
                if (errno != EPERM && errno != EACCES && !ModesNeverKept(errno)) return Errno();
                clones_.NoOwners(drive.device, drive.fsType);
            }
            // Read again because a change of owner may have cleared set-id bits, which modeDue
            // below then notices.
            if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
        }
        // Links have no permission bits of their own to set.
        bool modeDue = !link && (st.st_mode & 07777) != (wanted.st_mode & 07777);
        // Attributes come before the mode because that step may widen the owner's bits and set
        // modeDue, which the mode step then puts back.
        if (!link && clones_.MayKeepAttributes(drive.device, drive.fsType)) {
            const Status status =
                CopyAttributesByPath(from, folder, name, st, privileged, drive, modeDue, refused);
            if (!status) return status;
        }
        if (modeDue && clones_.MayKeepModes(drive.device, drive.fsType) &&
            fchmodat(folder, name, wanted.st_mode & 07777, 0) != 0) {
            // EPERM on an entry of someone else's says nothing about the drive.
            if (!ModesNeverKept(errno) || (errno == EPERM && st.st_uid != drive.processUser)) {
                return Errno();
            }
            // Any other error that ModesNeverKept accepts marks the drive, and the entry does not
            // fail.
            clones_.NoModes(drive.device, drive.fsType);
        }
        if (withTime && (st.st_mtim.tv_sec != wanted.st_mtim.tv_sec ||
                         st.st_mtim.tv_nsec != wanted.st_mtim.tv_nsec)) {
            // UTIME_OMIT leaves the access time alone. Only the modification time is copied; on a
            // link, the link's own time is set.
            const struct timespec times[2] = {{0, UTIME_OMIT}, wanted.st_mtim};
            if (utimensat(folder, name, times, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
        }
        return Status::Ok();
    }

  private:
    // The extended attributes of `from` on the entry `name` of the open folder, when they
    // differ. `modeDue` is set when the entry's bits were opened for the step.
    Status CopyAttributesByPath(const std::string& from, int folder, const char* name,
                                const struct stat& st, bool privileged, const TargetFolder& drive,
                                bool& modeDue, RefusedAttributes* refused) {
        ExtendedAttributes wanted;
        Status status = ReadAttributesOfPath(from, privileged, wanted);
        // A source error that AttributesNeverKept accepts means there is nothing to carry, and the
        // step succeeds.
        if (!status) return AttributesNeverKept(status.error) ? Status::Ok() : status;
        // The entry by its open folder, so that no folder on the way is looked up again.
        char proc[64];
        // 64 bytes hold the prefix, any int and the trailing slash.
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d/", folder);
        const std::string target = std::string(proc) + name;
        ExtendedAttributes present;
        status = ReadAttributesOfPath(target, privileged, present);
        // Reading a user attribute needs the owner's read right: a mirror entry of ours
        // without it is opened for the step, as its folders are.
        bool opened = false;
        // The target is read once more only when the entry was opened just now.
        if (status.error == EACCES && OpenForStep(folder, name, st, drive, opened, modeDue))
            status = ReadAttributesOfPath(target, privileged, present);
        if (status && present == wanted) return Status::Ok();
        // When the target cannot be read for a reason AttributesNeverKept accepts, applying is
        // still tried and may mark the drive below.
        if (!status && !AttributesNeverKept(status.error)) return status;
        // user.* attributes need write permission even for the owner: given for the step.
        if (status) OpenForStep(folder, name, st, drive, opened, modeDue);
        bool unsupported = false;
        status = ApplyAttributesToPath(target, wanted, privileged, unsupported, refused);
        // Marks the device and type, so later entries of that drive skip this step.
        if (unsupported) clones_.NoAttributes(drive.device, drive.fsType);
        return status;
    }

    // Gives the owner all rights on an entry of its own for the attribute step; the bits are
    // then due again (`modeDue`). Whether they were given now (`opened` remembers it).
    static bool OpenForStep(int folder, const char* name, const struct stat& st,
                            const TargetFolder& drive, bool& opened, bool& modeDue) {
        // Only a non-root process acting on an entry it owns, since root needs no opening. For
        // example, mode 0444 becomes 0744.
        if (opened || drive.processUser == 0 || st.st_uid != drive.processUser) return false;
        if ((st.st_mode & S_IRWXU) == S_IRWXU) return false;
        // Set-id, sticky, group and other bits are kept; only the owner's rwx is added.
        if (fchmodat(folder, name, (st.st_mode & 07777) | S_IRWXU, 0) != 0) return false;
        opened = modeDue = true;
        return true;
    }

    static Status SetAttributesAt(int folder, const char* name, uint32_t mode, int64_t mtimeSec,
                                  int32_t mtimeNsec) {
        struct stat st;
        if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
        // The time first: a drive that refuses permission bits still keeps it.
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(mtimeSec);
        times[1].tv_nsec = mtimeNsec;
        if (utimensat(folder, name, times, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
        // A link has no permission bits of its own; only its time is set.
        if (!S_ISLNK(st.st_mode) &&
            fchmodat(folder, name, mode & 07777, AT_SYMLINK_NOFOLLOW) != 0) {
            // Any other error stops here. Only a refused no-follow request falls back to the plain
            // call.
            if (errno != EOPNOTSUPP && errno != ENOTSUP) return Errno();
            // Without /proc the C library cannot refuse a link by itself; we just saw none.
            if (fchmodat(folder, name, mode & 07777, 0) != 0) return Errno();
        }
        return Status::Ok();
    }

  public:
    Status DeleteFile(const std::string& path, const std::string& within) override {
        LocatedPath where;
        const Status located = LocatePath(path, within, false, where);
        if (!located) return located;
        // Fails on a folder; RemoveFolder handles those.
        if (unlinkat(where.folder.get(), where.name.c_str(), 0) != 0) return Errno();
        return Status::Ok();
    }

    Status RemoveFolder(const std::string& path, const std::string& within) override {
        LocatedPath where;
        const Status located = LocatePath(path, within, false, where);
        if (!located) return located;
        // Removes only an empty folder; DeleteFolderTree handles the rest.
        if (unlinkat(where.folder.get(), where.name.c_str(), AT_REMOVEDIR) != 0) return Errno();
        return Status::Ok();
    }

    Status DeleteFolderTree(const std::string& path, const std::string& within) override {
        LocatedPath where;
        const Status located = LocatePath(path, within, false, where);
        // ENOENT, whether of the path or of a folder on the way, is taken as already deleted.
        if (!located) return located.error == ENOENT ? Status::Ok() : located;
        return DeleteTreeAt(where);
    }

    Status MoveToTrash(const std::string& path) override { return MoveToFreedesktopTrash(path); }

    Status Rename(const std::string& from, const std::string& to,
                  const std::string& within) override {
        LocatedPath source;
        LocatedPath target;
        Status status = LocatePath(from, within, false, source);
        // Both names are located under the same within, so the rename stays inside it.
        if (status) status = LocatePath(to, within, false, target);
        if (!status) return status;
        const int fromFolder = source.folder.get();
        const int toFolder = target.folder.get();
#ifdef RENAME_NOREPLACE
        // RENAME_NOREPLACE refuses an existing target within the same call. EINVAL or ENOSYS means
        // the file system or kernel lacks that flag.
        if (renameat2(fromFolder, source.name.c_str(), toFolder, target.name.c_str(),
                      RENAME_NOREPLACE) == 0) {
            return Status::Ok();
        }
        if (errno != EINVAL && errno != ENOSYS) return Errno();
#endif
        // The file system cannot refuse to replace by itself: look first.
        struct stat st;
        // Any entry, even a dangling link, counts as taken, since it is not followed.
        if (fstatat(toFolder, target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            return Status::Fail(EEXIST);
        }
        if (renameat(fromFolder, source.name.c_str(), toFolder, target.name.c_str()) != 0) {
            return Errno();
        }
        return Status::Ok();
    }

    Status FreeSpace(const std::string& path, int64_t& bytes) override {
        struct statvfs info;
        if (statvfs(NearestExistingAncestor(path).c_str(), &info) != 0) return Errno();
        // f_bavail counts the blocks free to an ordinary user, in units of f_frsize: 1000 blocks
        // of 4096 bytes give 4096000.
        bytes = static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
        return Status::Ok();
    }

    Status DriveCapacity(const std::string& path, int64_t& bytes) override {
        struct statvfs info;
        if (statvfs(NearestExistingAncestor(path).c_str(), &info) != 0) return Errno();
        // f_blocks is the drive's whole size, in the same units.
        bytes = static_cast<int64_t>(info.f_blocks) * static_cast<int64_t>(info.f_frsize);
        return Status::Ok();
    }

    std::string MountPointOf(const std::string& path) override {
        return MountPointOfPath(path);
    }

    VolumeTraits DescribeVolume(const std::string& folder) override {
        return DescribeVolumeOf(folder);
    }

  private:
    static Status Keep(const std::string& path, const std::string& within, UniqueFd fd,
                       std::unique_ptr<FolderHandle>& out) {
        // A handle is handed out only once Describe has succeeded; otherwise out is left
        // unchanged.
        auto handle = std::make_unique<OpenFolderHandle>(path, within, std::move(fd));
        const Status status = handle->Describe();
        if (!status) return status;
        out = std::move(handle);
        return Status::Ok();
    }

    // Per-drive memory of what each device and type refused (owners, modes, attributes) and of its
    // read-back way, shared by every call.
    CloneMemory clones_;
    // Read by each copy and attribute step without a lock.
    std::atomic<bool> keepOwners_{true};
    std::atomic<bool> verify_{false};
    // Guards only the swap and the reading of written_; the hook itself runs without this lock.
    std::mutex writtenMutex_;
    std::shared_ptr<const std::function<void(int)>> written_;

    // Held by a copy for its whole length: the hook may be replaced meanwhile.
    std::shared_ptr<const std::function<void(int)>> WrittenHook() {
        std::lock_guard lock(writtenMutex_);
        return written_;
    }
};

}  // namespace

std::string NearestExistingAncestor(const std::string& path) {
    // An empty path becomes ".". The loop climbs until stat succeeds or "/" or "." is reached:
    // "/a/b/c" with only "/a" present gives "/a", and "x/y" with nothing present gives ".". stat
    // follows links, so a dangling link counts as missing.
    std::string p = StripTrailingSlashes(path);
    if (p.empty()) p.assign(1, '.');
    struct stat st;
    while (stat(p.c_str(), &st) != 0 && p != "/" && p != ".") p = ParentOf(p);
    return p;
}

bool IsTemporaryCopyName(std::string_view name) {
    static constexpr char kPrefix[] = ".twinfold-";
    static constexpr char kSuffix[] = ".part";
    constexpr size_t kPrefixSize = sizeof kPrefix - 1;
    constexpr size_t kSuffixSize = sizeof kSuffix - 1;
    constexpr size_t kRandomSize = 6;
    // The random part is exactly six characters, so any other length fails before the compares: 10
    // for the prefix, 6 random, 5 for the suffix, 21 in all.
    if (name.size() != kPrefixSize + kRandomSize + kSuffixSize) return false;
    if (name.compare(0, kPrefixSize, kPrefix) != 0) return false;
    if (name.compare(kPrefixSize + kRandomSize, kSuffixSize, kSuffix) != 0) return false;
    for (size_t i = kPrefixSize; i < kPrefixSize + kRandomSize; ++i) {
        const char c = name[i];
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

FileSystem& RealFileSystem() {
    // Built on the first call; C++ makes that construction thread-safe.
    static RealFileSystemImpl instance;  // shared by every thread; remembers only clone support
    return instance;
}

}  // namespace twinfold::platform

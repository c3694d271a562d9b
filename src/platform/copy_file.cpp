// Copying one file or link so that no half-written copy ever appears under the target's name:
// written as an unnamed file linked into place when complete, or through a temporary name.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#ifdef __linux__
#include <linux/fs.h>
#include <sys/vfs.h>
#endif

#include "platform/copy_verification.h"
#include "platform/extended_attributes.h"
#include "platform/file_system_ops.h"
#include "platform/temporary_name.h"
#include "platform/volume_traits.h"

namespace twinfold::platform {

namespace {

// Large enough for full disk speed, small enough for a responsive progress bar and cancel.
constexpr size_t kBlockSize = 4 << 20;

Status Errno() {
    return Status::Fail(errno);
}

// A failure to read the source: told by the source's path, not the target's.
Status SourceErrno() {
    return Status::FailInSource(errno);
}

// How often a file that changes while it is copied is copied again before it counts as failed.
constexpr int kCopyAttempts = 3;

// Removes the temporary entry unless the copy was published.
class TemporaryGuard {
  public:
    TemporaryGuard(int folder, const std::string& name) : folder_(folder), name_(name) {}
    ~TemporaryGuard() {
        if (armed_ && !name_.empty()) unlinkat(folder_, name_.c_str(), 0);
    }
    void Dismiss() { armed_ = false; }

  private:
    int folder_;
    const std::string& name_;
    bool armed_ = true;
};

// Whether a new entry may be put under `name`: refused when something is there and may not be
// replaced, or when a folder is there.
Status CheckTarget(int folder, const std::string& name, bool replace) {
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? Status::Ok() : Errno();
    }
    if (!replace) return Status::Fail(EEXIST);
    if (S_ISDIR(st.st_mode)) return Status::Fail(EISDIR);
    return Status::Ok();
}

// Renames the temporary entry to `name`. The mirror's entries are the program's own: a
// read-only one is replaced like any other, since the rename needs only the folder's rights.
Status Publish(int folder, const std::string& temporary, const std::string& name, bool replace) {
    if (!replace) {
#ifdef RENAME_NOREPLACE
        if (renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
            return Status::Ok();
        }
        if (errno != EINVAL && errno != ENOSYS) return Errno();
#endif
        const Status allowed = CheckTarget(folder, name, replace);
        if (!allowed) return allowed;
    }
    if (renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) return Errno();
    return Status::Ok();
}

// Gives an unnamed file (O_TMPFILE) the name `name` in the folder; 0 or the errno.
int LinkUnnamed(int fd, int folder, const std::string& name) {
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, proc, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT) return errno;
    // No /proc: linking by the descriptor itself needs a privilege, but may be held.
    if (linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno;
}

// Puts a complete unnamed file in place. A new name is linked at once (and never over
// anything); a replacement is linked under a temporary name first and renamed over the target.
Status PublishUnnamed(int fd, int folder, const std::string& name, bool replace) {
    const int error = LinkUnnamed(fd, folder, name);
    if (error == 0) return Status::Ok();
    if (error != EEXIST || !replace) return Status::Fail(error);
    std::string temporary;
    const Status linked = CreateTemporary(temporary, [&](const std::string& candidate) {
        return LinkUnnamed(fd, folder, candidate);
    });
    if (!linked) return linked;
    TemporaryGuard guard(folder, temporary);
    const Status status = Publish(folder, temporary, name, true);
    if (status) guard.Dismiss();
    return status;
}

// Whether an unnamed file cannot be made in this file system at all (rather than this once).
bool UnnamedNeverWorks(int error) {
    return error == EOPNOTSUPP || error == ENOTSUP || error == EISDIR || error == EINVAL ||
           error == ENOSYS;
}

Status WriteAll(int fd, const char* data, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t written = pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return Errno();
        }
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return Status::Ok();
}

// Whether sharing blocks between these file systems failed for a reason that holds for
// every file (not supported, or two different file systems).
bool CloneNeverWorks(int error) {
    return error == EOPNOTSUPP || error == ENOTSUP || error == ENOTTY || error == ENOSYS ||
           error == EXDEV;
}

// Copies byte ranges of one file to the same offsets of another, by the kernel where it can,
// counting the bytes done and asking the progress routine after each block.
class RangeCopier {
  public:
    // With `hash`, every byte passes through it in order (holes as zeros): the kernel's copy,
    // which never shows the bytes, is not used.
    RangeCopier(int in, int out, int64_t total, const CopyProgress& progress, CopyHash* hash)
        : in_(in),
          out_(out),
          total_(total),
          progress_(progress),
          hash_(hash),
          kernelCopy_(hash == nullptr) {}

    int64_t done() const { return done_; }
    // Counts bytes that need no copying (a hole) as done.
    void Skip(int64_t bytes) {
        done_ += bytes;
        if (hash_ != nullptr) hash_->AddZeros(bytes);
    }
    bool GoOn() const { return !progress_ || progress_(done_, std::max(total_, done_)); }

    // Copies [offset, end), or up to the end of the data when `end` is negative. A file that
    // ends early ends the copy early.
    Status Copy(int64_t offset, int64_t end) {
        for (;;) {
            if (end >= 0 && offset >= end) return Status::Ok();
            const size_t want =
                end < 0 ? kBlockSize
                        : static_cast<size_t>(std::min<int64_t>(end - offset, kBlockSize));
            ssize_t count;
            if (kernelCopy_) {
                loff_t from = offset;
                loff_t to = offset;
                count = copy_file_range(in_, &from, out_, &to, want, 0);
                // Its failures do not say which file failed: reading and writing the block
                // apart does, and otherwise goes on where the kernel's copy cannot.
                if (count < 0 && errno != EINTR) {
                    kernelCopy_ = false;
                    continue;
                }
                // Some file systems answer 0 instead of copying: let read() decide where the
                // end is.
                if (count == 0) {
                    kernelCopy_ = false;
                    continue;
                }
            } else {
                if (buffer_.empty()) buffer_.resize(kBlockSize);
                count = pread(in_, buffer_.data(), want, offset);
                if (count > 0 && hash_ != nullptr) {
                    hash_->Add(buffer_.data(), static_cast<size_t>(count));
                }
                if (count > 0) {
                    const Status written =
                        WriteAll(out_, buffer_.data(), static_cast<size_t>(count), offset);
                    if (!written) return written;
                }
            }
            if (count < 0) {
                if (errno == EINTR) continue;
                return SourceErrno();
            }
            if (count == 0) return Status::Ok();
            offset += count;
            done_ += count;
            if (!GoOn()) return Status::Fail(ECANCELED);
        }
    }

  private:
    int in_;
    int out_;
    int64_t total_;
    const CopyProgress& progress_;
    CopyHash* hash_;
    int64_t done_ = 0;
    bool kernelCopy_;
    std::vector<char> buffer_;
};

// Copies only the data regions of a file with holes and leaves the holes unwritten, so a
// sparse file stays sparse. EOPNOTSUPP when the file system cannot tell where its data lies.
Status CopyDataRegions(int in, int out, int64_t total, RangeCopier& copier) {
    int64_t offset = 0;
    while (offset < total) {
        const off_t data = lseek(in, offset, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break;  // only a hole up to the end
            if (offset == 0 && (errno == EINVAL || errno == EOPNOTSUPP)) {
                return Status::Fail(EOPNOTSUPP);
            }
            return SourceErrno();
        }
        if (data >= total) break;
        off_t hole = lseek(in, data, SEEK_HOLE);
        if (hole < 0) return SourceErrno();
        const int64_t end = std::min<int64_t>(hole, total);
        copier.Skip(data - offset);
        const Status status = copier.Copy(data, end);
        if (!status) return status;
        if (copier.done() < end) return Status::Ok();  // the file shrank meanwhile
        offset = end;
    }
    copier.Skip(total - offset);
    // The size covers a hole at the end as well.
    if (ftruncate(out, total) != 0) return Errno();
    return copier.GoOn() ? Status::Ok() : Status::Fail(ECANCELED);
}

// Copies `in` as its size was seen (`total`; to the end of the data when that is 0) into the
// empty file `out`, reporting after each block; with `hash`, hashing what it reads.
Status CopyBytes(int in, const struct stat& source, int out, const TargetFolder& folder,
                 const CopyProgress& progress, CloneMemory& clones, CopyHash* hash) {
    const int64_t total = source.st_size;
    RangeCopier copier(in, out, total, progress, hash);

#ifdef FICLONE
    // Sharing the blocks (btrfs, XFS) copies nothing at all. Where it cannot work, only the
    // first copy between two file systems asks. A copy to be verified is written out.
    if (total > 0 && hash == nullptr && clones.MayTry(source.st_dev, folder.device)) {
        if (ioctl(out, FICLONE, in) == 0) {
            struct stat st;
            if (fstat(out, &st) != 0) return Errno();
            copier.Skip(st.st_size);
            return copier.GoOn() ? Status::Ok() : Status::Fail(ECANCELED);
        }
        if (CloneNeverWorks(errno)) clones.Unsupported(source.st_dev, folder.device);
    }
#else
    (void)folder;
    (void)clones;
#endif

    // Fewer blocks than the size needs: the file has holes, which the kernel's copy would
    // write out as zeros.
    if (total > 0 && static_cast<int64_t>(source.st_blocks) * 512 < total) {
        const Status status = CopyDataRegions(in, out, total, copier);
        if (status.error != EOPNOTSUPP) return status;
    }
    // The size seen is what gets copied: its time and size then describe the copy.
    return copier.Copy(0, total > 0 ? total : -1);
}

// Whether the file is still as it was seen before copying: same size, same nanosecond time.
bool Unchanged(const struct stat& before, const struct stat& after) {
    return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

Status ReadLinkTarget(const std::string& path, size_t sizeHint, std::string& target) {
    std::vector<char> buffer(std::max<size_t>(sizeHint, 255) + 1);
    for (;;) {
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) return SourceErrno();
        if (static_cast<size_t>(length) < buffer.size()) {
            target.assign(buffer.data(), static_cast<size_t>(length));
            return Status::Ok();
        }
        buffer.resize(buffer.size() * 2);  // the link grew since lstat
    }
}

// Whether the new entry must be given the source's owner and group: only when they differ
// from what it got by being created.
bool NeedsOwner(const struct stat& st, const TargetFolder& folder) {
    if (!folder.keepOwners) return false;
    return st.st_uid != folder.processUser || st.st_gid != folder.processGroup ||
           folder.groupId != folder.processGroup;
}

Status CopyLink(const std::string& source, const struct stat& st, const TargetFolder& target,
                const std::string& name, bool replace, CloneMemory& clones) {
    std::string linkTarget;
    Status status = ReadLinkTarget(source, static_cast<size_t>(st.st_size), linkTarget);
    if (status) status = CheckTarget(target.fd, name, replace);
    if (!status) return status;

    const int folder = target.fd;
    std::string temporary;
    status = CreateTemporary(temporary, [&](const std::string& name) {
        return symlinkat(linkTarget.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
    });
    if (!status) return status;
    TemporaryGuard guard(folder, temporary);

    if (NeedsOwner(st, target) &&
        fchownat(folder, temporary.c_str(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only a privileged process may give links away.
    }
    // Where the drive would set the time on what the link points to (sshfs), the link keeps
    // the time it got: the target may be a file outside both trees.
    if (clones.LinkTimesKept(target.device, target.fsType, folder)) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (utimensat(folder, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
    }
    status = Publish(folder, temporary, name, replace);
    if (status) guard.Dismiss();
    return status;
}

enum class VerifyOutcome { Same, BadCopy, SourceChanged, Failed };

// Flushes the copy, reads it back past the page cache and compares it with `copied`, the
// source's bytes as they were read; on a difference, reads the source again to tell a source
// that changed meanwhile from a copy the drive did not keep. `temporary` names the copy in the
// folder; empty for an unnamed file. `failure` receives the failure of a Failed outcome.
VerifyOutcome Verify(int in, int out, int64_t size, const CopyDigest& copied,
                     const TargetFolder& target, int folder, const std::string& temporary,
                     CloneMemory& clones, Status& failure) {
    // The copy's data is written out to the drive and waited for. fdatasync would commit the
    // file's metadata to the journal as well: a commit for every file, which made verifying
    // small files ten times slower than copying them, and proves nothing more to a read-back.
    // Where the file system cannot say when its data is written, fdatasync does it.
    constexpr unsigned kWriteAndWait =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (sync_file_range(out, 0, 0, kWriteAndWait) != 0) {
        const bool unsupported =
            errno == ENOSYS || errno == EINVAL || errno == ESPIPE || errno == EOPNOTSUPP;
        if (!unsupported || fdatasync(out) != 0) {
            failure = Errno();
            return VerifyOutcome::Failed;
        }
    }
    if (target.written != nullptr && *target.written) (*target.written)(out);
    char path[64];
    if (temporary.empty()) {
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", out);
    } else {
        std::snprintf(path, sizeof path, "/proc/self/fd/%d/", folder);
    }
    const std::string readable = temporary.empty() ? std::string(path) : path + temporary;
    bool direct = clones.MayReadDirect(target.device);
    ReadBackWay way = ReadBackWay::None;
    CopyDigest written;
    failure = ReadBackDigest(readable, size, direct, way, written);
    if (!failure) return VerifyOutcome::Failed;
    clones.ReadBack(target.device, way);
    if (written == copied) return VerifyOutcome::Same;
    CopyDigest now;
    failure = HashOpenFile(in, size, now);
    if (!failure) {
        failure.inSource = true;
        return VerifyOutcome::Failed;
    }
    return now == copied ? VerifyOutcome::BadCopy : VerifyOutcome::SourceChanged;
}

Status CopyRegular(const std::string& source, const TargetFolder& target, const std::string& name,
                   bool replace, const CopyProgress& progress, CloneMemory& clones,
                   RefusedAttributes* refused) {
    // O_NONBLOCK: should the source have been swapped for a FIFO, opening must not hang.
    UniqueFd in(OpenAt(AT_FDCWD, source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.valid()) return SourceErrno();
    struct stat st;
    if (fstat(in.get(), &st) != 0) return SourceErrno();
    if (!S_ISREG(st.st_mode)) return Status::FailInSource(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    const int folder = target.fd;
    Status status;
    // A target that may not be replaced is refused again when the copy is published; asking
    // before as well spares writing a large file for nothing.
    if (st.st_size > static_cast<off_t>(kBlockSize)) {
        status = CheckTarget(folder, name, replace);
        if (!status) return status;
        posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }

    // An unnamed file cannot be seen by anyone until it is complete, and vanishes by itself
    // should the program be killed; it also spares a rename.
    UniqueFd out;
    bool unnamed = false;
#ifdef O_TMPFILE
    if (target.unnamedFiles && clones.MayMakeUnnamed(target.device)) {
        out.Reset(OpenAt(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        unnamed = out.valid();
        if (!unnamed && UnnamedNeverWorks(errno)) clones.NoUnnamed(target.device);
    }
#endif
    std::string temporary;
    if (!unnamed) {
        status = CreateTemporary(temporary, [&](const std::string& candidate) {
            const int fd = OpenAt(folder, candidate.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) return errno;
            out.Reset(fd);
            return 0;
        });
        if (!status) return status;
    }
    TemporaryGuard guard(folder, temporary);
    // The lock marks the copy as alive: listing removes only temporaries nobody holds.
    if (!unnamed) flock(out.get(), LOCK_EX | LOCK_NB);

    // A file written to while it is copied would leave a copy of two versions, stamped with a
    // time that makes it look current: copy it again, and give up when it keeps changing.
    std::unique_ptr<CopyHash> hash;
    if (target.verify) hash = std::make_unique<CopyHash>();
    bool copiedAgain = false;
    for (int attempt = 1;; ++attempt) {
        if (hash) hash->Reset();
        status = CopyBytes(in.get(), st, out.get(), target, progress, clones, hash.get());
        if (!status) return status;
        struct stat after;
        if (fstat(in.get(), &after) != 0) return SourceErrno();
        bool changed = !Unchanged(st, after);
        if (!changed && hash) {
            const VerifyOutcome verified =
                Verify(in.get(), out.get(), st.st_size, hash->Digest(), target, folder,
                       unnamed ? std::string() : temporary, clones, status);
            if (verified == VerifyOutcome::Failed) return status;
            if (verified == VerifyOutcome::BadCopy) {
                // Written wrong while the source reads the same: once more, then the target
                // stays as it was.
                if (copiedAgain) return Status::Fail(Status::kReadsBackWrong);
                copiedAgain = true;
                --attempt;
            }
            changed = verified == VerifyOutcome::SourceChanged;
            if (verified != VerifyOutcome::Same && fstat(in.get(), &after) != 0) {
                return SourceErrno();
            }
            if (verified == VerifyOutcome::Same) break;
        } else if (!changed) {
            break;
        }
        if (changed && attempt == kCopyAttempts) return Status::FailInSource(EBUSY);
        st = after;
        if (ftruncate(out.get(), 0) != 0) return Errno();
    }
    // Owner first: changing it may clear the set-id bits that the mode then restores.
    if (NeedsOwner(st, target) && fchown(out.get(), st.st_uid, st.st_gid) != 0) {
        // Only a privileged process may give files away; the copy stays ours.
    }
    // Before the bits: an ACL written sets the group bits, which the mode then confirms.
    if (clones.MayKeepAttributes(target.device, target.fsType)) {
        bool unsupported = false;
        status = CopyAttributesBetween(in.get(), out.get(), target.processUser == 0, unsupported,
                                       refused);
        if (!status) return status;
        if (unsupported) clones.NoAttributes(target.device, target.fsType);
    }
    // A drive that cannot keep permission bits still keeps the data: the copy stays, as cp -a
    // keeps it, and later copies to that drive do not ask again.
    if (clones.MayKeepModes(target.device, target.fsType) &&
        fchmod(out.get(), st.st_mode & 07777) != 0) {
        if (!ModesNeverKept(errno)) return Errno();
        clones.NoModes(target.device, target.fsType);
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out.get(), times) != 0) return Errno();

    if (unnamed) {
        status = PublishUnnamed(out.get(), folder, name, replace);
        if (!status) return status;
        // Network file systems may report a full disk only when the file is closed; the copy
        // is in place by then, so take it away again rather than keep a short one.
        if (close(out.Release()) != 0) {
            const Status closed = Errno();
            unlinkat(folder, name.c_str(), 0);
            return closed;
        }
        return Status::Ok();
    }
    // Network file systems may report a full disk only when the file is closed.
    if (close(out.Release()) != 0) return Errno();
    status = Publish(folder, temporary, name, replace);
    if (status) guard.Dismiss();
    return status;
}

}  // namespace

Status DescribeFolder(int fd, TargetFolder& out) {
    struct stat st;
    if (fstat(fd, &st) != 0) return Errno();
    out.fd = fd;
    out.device = st.st_dev;
#ifdef __linux__
    struct statfs kind;
    if (fstatfs(fd, &kind) == 0) out.fsType = static_cast<long>(kind.f_type);
#endif
    out.groupId = st.st_gid;
    out.processUser = geteuid();
    out.processGroup = getegid();
    return Status::Ok();
}

bool CloneMemory::MayMakeUnnamed(dev_t device) const {
    std::lock_guard lock(mutex_);
    return std::find(noUnnamed_.begin(), noUnnamed_.end(), device) == noUnnamed_.end();
}

void CloneMemory::NoUnnamed(dev_t device) {
    std::lock_guard lock(mutex_);
    if (std::find(noUnnamed_.begin(), noUnnamed_.end(), device) == noUnnamed_.end()) {
        noUnnamed_.push_back(device);
    }
}

namespace {

using Drive = std::pair<dev_t, long>;

bool Listed(const std::vector<Drive>& drives, const Drive& drive) {
    return std::find(drives.begin(), drives.end(), drive) != drives.end();
}

void List(std::vector<Drive>& drives, const Drive& drive) {
    if (!Listed(drives, drive)) drives.push_back(drive);
}

}  // namespace

bool CloneMemory::MayKeepModes(dev_t device, long fsType) const {
    std::lock_guard lock(mutex_);
    return !Listed(noModes_, Drive(device, fsType));
}

void CloneMemory::NoModes(dev_t device, long fsType) {
    std::lock_guard lock(mutex_);
    List(noModes_, Drive(device, fsType));
}

bool CloneMemory::MayKeepAttributes(dev_t device, long fsType) const {
    std::lock_guard lock(mutex_);
    return !Listed(noAttributes_, Drive(device, fsType));
}

void CloneMemory::NoAttributes(dev_t device, long fsType) {
    std::lock_guard lock(mutex_);
    List(noAttributes_, Drive(device, fsType));
}

bool CloneMemory::MayKeepOwners(dev_t device, long fsType) const {
    std::lock_guard lock(mutex_);
    return !Listed(noOwners_, Drive(device, fsType));
}

void CloneMemory::NoOwners(dev_t device, long fsType) {
    std::lock_guard lock(mutex_);
    List(noOwners_, Drive(device, fsType));
}

bool CloneMemory::MayReadDirect(dev_t device) const {
    return ReadBackWayOf(device) != ReadBackWay::DroppedCache;
}

void CloneMemory::ReadBack(dev_t device, ReadBackWay way) {
    std::lock_guard lock(mutex_);
    for (auto& [known, last] : readBack_) {
        if (known == device) {
            last = way;
            return;
        }
    }
    readBack_.emplace_back(device, way);
}

ReadBackWay CloneMemory::ReadBackWayOf(dev_t device) const {
    std::lock_guard lock(mutex_);
    for (const auto& [known, way] : readBack_) {
        if (known == device) return way;
    }
    return ReadBackWay::None;
}

bool CloneMemory::LinkTimesKept(dev_t device, long fsType, int folder) {
    const Drive drive(device, fsType);
    {
        std::lock_guard lock(mutex_);
        for (const auto& [known, kept] : linkTimes_) {
            if (known == drive) return kept;
        }
    }
    // Asked outside the lock: two threads may both ask, and agree.
    const bool kept = ProbeLinkTimes(folder).value_or(true);
    std::lock_guard lock(mutex_);
    linkTimes_.emplace_back(drive, kept);
    return kept;
}

bool CloneMemory::MayTry(dev_t from, dev_t to) const {
    std::lock_guard lock(mutex_);
    return std::find(unsupported_.begin(), unsupported_.end(), std::make_pair(from, to)) ==
           unsupported_.end();
}

void CloneMemory::Unsupported(dev_t from, dev_t to) {
    std::lock_guard lock(mutex_);
    const std::pair<dev_t, dev_t> pair(from, to);
    if (std::find(unsupported_.begin(), unsupported_.end(), pair) == unsupported_.end()) {
        unsupported_.push_back(pair);
    }
}

Status CopyIntoFolder(const std::string& source, const TargetFolder& target,
                      const std::string& name, bool replace, const CopyProgress& progress,
                      CloneMemory& clones, RefusedAttributes* refused) {
    const std::string from = StripTrailingSlashes(source);
    // Files are the rule: opening tells a link apart (ELOOP) without looking first.
    const Status status = CopyRegular(from, target, name, replace, progress, clones, refused);
    if (status.error != ELOOP) return status;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return SourceErrno();
    if (S_ISLNK(st.st_mode)) return CopyLink(from, st, target, name, replace, clones);
    return status;
}

}  // namespace twinfold::platform

// Copying one file or link through a temporary name, so that no half-written copy ever
// appears under the target's name.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#ifdef __linux__
#include <linux/fs.h>
#endif

#include "platform/file_system_ops.h"
#include "platform/temporary_name.h"

namespace twinfold::platform {

namespace {

// Large enough for full disk speed, small enough for a responsive progress bar and cancel.
constexpr size_t kBlockSize = 4 << 20;

Status Errno() {
    return Status::Fail(errno);
}

// Removes the temporary entry unless the copy was published.
class TemporaryGuard {
  public:
    TemporaryGuard(int folder, const std::string& name) : folder_(folder), name_(name) {}
    ~TemporaryGuard() {
        if (armed_) unlinkat(folder_, name_.c_str(), 0);
    }
    void Dismiss() { armed_ = false; }

  private:
    int folder_;
    const std::string& name_;
    bool armed_ = true;
};

// Whether the existing target (if any) may be replaced.
Status CheckTarget(int folder, const std::string& name, bool replace) {
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? Status::Ok() : Errno();
    }
    if (!replace) return Status::Fail(EEXIST);
    if (S_ISDIR(st.st_mode)) return Status::Fail(EISDIR);
    // As on the original platform a read-only file is not replaced, even by a privileged user.
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return Status::Fail(EACCES);
    return Status::Ok();
}

Status Publish(int folder, const std::string& temporary, const std::string& name, bool replace) {
    const Status allowed = CheckTarget(folder, name, replace);
    if (!allowed) return allowed;
#ifdef RENAME_NOREPLACE
    if (!replace) {
        if (renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
            return Status::Ok();
        }
        if (errno != EINVAL && errno != ENOSYS) return Errno();
    }
#endif
    if (renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) return Errno();
    return Status::Ok();
}

Status WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return Errno();
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return Status::Ok();
}

bool KernelCopyUnsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == ENOTSUP;
}

// Whether sharing blocks between these file systems failed for a reason that holds for
// every file (not supported, or two different file systems).
bool CloneNeverWorks(int error) {
    return error == EOPNOTSUPP || error == ENOTSUP || error == ENOTTY || error == ENOSYS ||
           error == EXDEV;
}

// Copies from the current offsets to the end of `in` as its size was seen (`total`; to the
// end of the data when that is 0), reporting after each block.
Status CopyBytes(int in, const struct stat& source, int out, const TargetFolder& folder,
                 const CopyProgress& progress, CloneMemory& clones) {
    const int64_t total = source.st_size;
    int64_t done = 0;
    const auto goOn = [&] { return !progress || progress(done, std::max(total, done)); };

#ifdef FICLONE
    // Sharing the blocks (btrfs, XFS) copies nothing at all. Where it cannot work, only the
    // first copy between two file systems asks.
    if (total > 0 && clones.MayTry(source.st_dev, folder.device)) {
        if (ioctl(out, FICLONE, in) == 0) {
            struct stat st;
            if (fstat(out, &st) != 0) return Errno();
            done = st.st_size;
            return goOn() ? Status::Ok() : Status::Fail(ECANCELED);
        }
        if (CloneNeverWorks(errno)) clones.Unsupported(source.st_dev, folder.device);
    }
#else
    (void)folder;
    (void)clones;
#endif

    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        ssize_t count;
        if (kernelCopy) {
            count = copy_file_range(in, nullptr, out, nullptr, kBlockSize, 0);
            if (count < 0 && KernelCopyUnsupported(errno)) {
                kernelCopy = false;
                continue;
            }
            // Some file systems answer 0 instead of copying: let read() decide where the end is.
            if (count == 0 && done < total) {
                kernelCopy = false;
                continue;
            }
        } else {
            if (buffer.empty()) buffer.resize(kBlockSize);
            count = read(in, buffer.data(), buffer.size());
            if (count > 0) {
                const Status written = WriteAll(out, buffer.data(), static_cast<size_t>(count));
                if (!written) return written;
            }
        }
        if (count < 0) {
            if (errno == EINTR) continue;
            return Errno();
        }
        if (count == 0) return Status::Ok();
        done += count;
        if (!goOn()) return Status::Fail(ECANCELED);
        // The size seen is what gets copied: its time and size then describe the copy. A file
        // still growing has a newer time by now and is copied again by the next run.
        if (total > 0 && done >= total) return Status::Ok();
    }
}

Status ReadLinkTarget(const std::string& path, size_t sizeHint, std::string& target) {
    std::vector<char> buffer(std::max<size_t>(sizeHint, 255) + 1);
    for (;;) {
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) return Errno();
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
    return st.st_uid != folder.processUser || st.st_gid != folder.processGroup ||
           folder.groupId != folder.processGroup;
}

Status CopyLink(const std::string& source, const struct stat& st, const TargetFolder& target,
                const std::string& name, bool replace) {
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
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (utimensat(folder, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return Errno();
    status = Publish(folder, temporary, name, replace);
    if (status) guard.Dismiss();
    return status;
}

Status CopyRegular(const std::string& source, const TargetFolder& target, const std::string& name,
                   bool replace, const CopyProgress& progress, CloneMemory& clones) {
    // O_NONBLOCK: should the source have been swapped for a FIFO, opening must not hang.
    UniqueFd in(OpenAt(AT_FDCWD, source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.valid()) return Errno();
    struct stat st;
    if (fstat(in.get(), &st) != 0) return Errno();
    if (!S_ISREG(st.st_mode)) return Status::Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    const int folder = target.fd;
    Status status;
    // A target that may not be replaced is refused again when the copy is published; asking
    // before as well spares writing a large file for nothing.
    if (st.st_size > static_cast<off_t>(kBlockSize)) {
        status = CheckTarget(folder, name, replace);
        if (!status) return status;
        posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }

    UniqueFd out;
    std::string temporary;
    status = CreateTemporary(temporary, [&](const std::string& name) {
        const int fd = OpenAt(folder, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return errno;
        out.Reset(fd);
        return 0;
    });
    if (!status) return status;
    TemporaryGuard guard(folder, temporary);
    // The lock marks the copy as alive: listing removes only temporaries nobody holds.
    flock(out.get(), LOCK_EX | LOCK_NB);

    status = CopyBytes(in.get(), st, out.get(), target, progress, clones);
    if (!status) return status;
    // Owner first: changing it may clear the set-id bits that the mode then restores.
    if (NeedsOwner(st, target) && fchown(out.get(), st.st_uid, st.st_gid) != 0) {
        // Only a privileged process may give files away; the copy stays ours.
    }
    if (fchmod(out.get(), st.st_mode & 07777) != 0) return Errno();
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out.get(), times) != 0) return Errno();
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
    out.groupId = st.st_gid;
    out.processUser = geteuid();
    out.processGroup = getegid();
    return Status::Ok();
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
                      CloneMemory& clones) {
    const std::string from = StripTrailingSlashes(source);
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return Errno();
    if (S_ISLNK(st.st_mode)) return CopyLink(from, st, target, name, replace);
    if (S_ISDIR(st.st_mode)) return Status::Fail(EISDIR);
    if (!S_ISREG(st.st_mode)) return Status::Fail(EINVAL);
    return CopyRegular(from, target, name, replace, progress, clones);
}

}  // namespace twinfold::platform

/*
 * Reads the program's small files whole and replaces them atomically. WriteFileAtomically runs the
 * WriteStep order: temporary, blocks, file flush, close, rename, folder flush. Each step first
 * asks the WriteFault, so tests can fail it at any point. FileDescriptor closes whatever is still
 * open on every early return. FolderOf and NameOf split a path into the folder that holds the
 * temporary file and the name it is built from.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace twinfold::platform {

namespace {

// Largest single write, and how much ReadWholeFile grows its buffer at a time once the file
// outgrows its fstat size.
constexpr size_t kBlockBytes = 64 * 1024;

// An empty fault injects nothing, so the program's own calls always go ahead.
int Injected(const WriteFault& fault, WriteStep step) {
    return fault ? fault(step) : 0;
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports the result: a delayed write error may surface only here.
    int Close() {
        // fd_ is set to -1 even when close fails, so the destructor never closes the descriptor a
        // second time.
        int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

// For "a/b" this gives "a", for "/x" it gives "/", and for a bare "x" it gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Status WriteAll(int fd, std::span<const uint8_t> data, const WriteFault& fault) {
    size_t done = 0;
    while (done < data.size()) {
        // The fault is asked again after an EINTR retry, so each call of write is one WriteBlock
        // step.
        if (int err = Injected(fault, WriteStep::WriteBlock)) return Status::Fail(err);
        const size_t block = std::min(kBlockBytes, data.size() - done);
        const ssize_t written = ::write(fd, data.data() + done, block);
        if (written < 0) {
            if (errno == EINTR) continue;
            return Status::Fail(errno);
        }
        // A short write leaves the rest for the next pass, which starts at the new offset.
        done += static_cast<size_t>(written);
    }
    return Status::Ok();
}

Status SyncFolder(const std::string& folder, const WriteFault& fault) {
    if (int err = Injected(fault, WriteStep::SyncFolder)) return Status::Fail(err);
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return Status::Fail(errno);
    // Some file systems cannot flush a folder; the rename is then as safe as they make it.
    if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != ENOTSUP) return Status::Fail(errno);
    return Status::Fail(dir.Close());
}

}  // namespace

Status FindFileTarget(const std::string& path, FileTarget& target) {
    target = FileTarget{FileKind::Missing, false, path};
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? Status::Ok() : Status::Fail(errno);
    if (S_ISLNK(info.st_mode)) {
        target.viaLink = true;
        if (::stat(path.c_str(), &info) != 0) {
            // A link to nothing is reported as missing; the caller decides what it means.
            return errno == ENOENT ? Status::Ok() : Status::Fail(errno);
        }
        // Only a regular target is resolved to its full path. A link to a folder keeps the link's
        // own path.
        if (S_ISREG(info.st_mode)) {
            char* resolved = ::realpath(path.c_str(), nullptr);
            if (resolved == nullptr) return Status::Fail(errno);
            target.path = resolved;
            std::free(resolved);
        }
    }
    target.kind = S_ISREG(info.st_mode)   ? FileKind::Plain
                  : S_ISDIR(info.st_mode) ? FileKind::Folder
                                          : FileKind::Other;
    return Status::Ok();
}

Status ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes,
                     bool* opened) {
    out.clear();
    if (opened) *opened = false;
    // Non-blocking, so that a FIFO put in the file's place cannot hang the open.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return Status::Fail(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return Status::Fail(errno);
    if (S_ISDIR(info.st_mode)) return Status::Fail(EISDIR);
    if (!S_ISREG(info.st_mode)) return Status::NotRegularFile();
    if (opened) *opened = true;
    if (static_cast<uint64_t>(info.st_size) > maxBytes) return Status::Fail(EFBIG);

    // The buffer is sized from fstat. It is grown past maxBytes by one byte at most, so a read
    // that fills that byte proves the limit was passed.
    out.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    for (;;) {
        if (done == out.size()) {
            // The file may have grown since fstat; read on until its real end.
            if (out.size() >= maxBytes + 1) break;
            // Example with maxBytes 100 and st_size 10: the first read fills 10 bytes, the buffer
            // grows to min(65546, 101) = 101, and a read of 0 ends the loop with 10 bytes. A file
            // that grew to 150 fills all 101 bytes and fails with EFBIG.
            out.resize(std::min(out.size() + kBlockBytes, maxBytes + 1));
        }
        const ssize_t got = ::read(file.get(), out.data() + done, out.size() - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            out.clear();
            return Status::Fail(err);
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    out.resize(done);
    if (done > maxBytes) {
        out.clear();
        return Status::Fail(EFBIG);
    }
    return Status::Ok();
}

Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> data,
                           const WriteFault& fault) {
    const std::string folder = FolderOf(path);
    // The temporary file sits in the target's own folder, so the rename never crosses file
    // systems; the leading dot hides it from listings.
    std::string temporary = folder + "/." + NameOf(path) + ".XXXXXX";

    if (int err = Injected(fault, WriteStep::CreateTemporary)) return Status::Fail(err);
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) return Status::Fail(errno);

    // Removes the temporary file on each failure before the rename. The open descriptor is closed
    // later by its destructor.
    auto fail = [&](int err) {
        ::unlink(temporary.c_str());
        return Status::Fail(err);
    };

    struct stat old {};
    // stat follows links, so the replacement takes the mode of the file the path leads to.
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::fchmod(file.get(), old.st_mode & 07777) != 0) return fail(errno);
    }
    if (Status status = WriteAll(file.get(), data, fault); !status) return fail(status.error);
    if (int err = Injected(fault, WriteStep::SyncFile)) return fail(err);
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // pointing at an empty or partial file.
    if (::fsync(file.get()) != 0) return fail(errno);
    if (int err = file.Close()) return fail(err);
    if (int err = Injected(fault, WriteStep::Rename)) return fail(err);
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(errno);
    // After the rename the temporary name is gone, so a folder flush failure removes nothing and
    // is only reported.
    return SyncFolder(folder, fault);
}

Status RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return Status::Fail(errno);
    // No fault is passed here, so only the system itself can make this folder flush fail.
    return SyncFolder(FolderOf(to), nullptr);
}

}  // namespace twinfold::platform

#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace twinfold::platform {

namespace {

Status RegularFile(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0) return Status::Fail(errno);
    return S_ISREG(info.st_mode) ? Status::Ok() : Status::NotRegularFile();
}

Status Lock(const std::string& path, int operation, UniqueFd& fd) {
    // Non-blocking, and only a regular file: a FIFO in the lock's place must not hang us.
    UniqueFd file(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!file.valid()) return Status::Fail(errno);
    if (Status regular = RegularFile(file.get()); !regular) return regular;
    while (::flock(file.get(), operation) != 0) {
        if (errno != EINTR) return Status::Fail(errno);
    }
    fd = std::move(file);
    return Status::Ok();
}

}  // namespace

Status FileLock::Acquire(const std::string& path, FileLock& lock) {
    return Lock(path, LOCK_EX, lock.fd_);
}

Status FileLock::TryAcquire(const std::string& path, FileLock& lock) {
    return Lock(path, LOCK_EX | LOCK_NB, lock.fd_);
}

Status FileLock::IsHeld(const std::string& path, bool& held) {
    held = false;
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!file.valid()) return errno == ENOENT ? Status::Ok() : Status::Fail(errno);
    if (Status regular = RegularFile(file.get()); !regular) return regular;
    // A shared lock is granted beside other testers and refused only while someone holds it
    // exclusively; it goes again when the file is closed.
    while (::flock(file.get(), LOCK_SH | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            held = true;
            return Status::Ok();
        }
        if (errno != EINTR) return Status::Fail(errno);
    }
    return Status::Ok();
}

}  // namespace twinfold::platform

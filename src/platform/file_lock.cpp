#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace twinfold::platform {

namespace {

Status Lock(const std::string& path, int operation, UniqueFd& fd) {
    UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.valid()) return Status::Fail(errno);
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
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file.valid()) return errno == ENOENT ? Status::Ok() : Status::Fail(errno);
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

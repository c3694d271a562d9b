#pragma once
// Advisory locks on small lock files (flock), so that separate programs working on one data
// file take turns. A lock belongs to its open file: it is released when the FileLock goes, and
// also when the process ends in any way, so a crash never leaves a file locked.

#include <string>

#include "platform/status.h"
#include "platform/unique_fd.h"

namespace twinfold::platform {

class FileLock {
  public:
    FileLock() = default;
    FileLock(FileLock&&) = default;
    FileLock& operator=(FileLock&&) = default;

    // Opens the lock file (creating it, mode 0600) and locks it exclusively, waiting for others.
    // Anything but a regular file in its place is refused, without blocking on a FIFO.
    static Status Acquire(const std::string& path, FileLock& lock);
    // The same without waiting: fails with EWOULDBLOCK while another holds it.
    static Status TryAcquire(const std::string& path, FileLock& lock);
    // Whether someone holds the lock now. A lock file that is not there is not held.
    static Status IsHeld(const std::string& path, bool& held);

    bool held() const { return fd_.valid(); }
    void Release() { fd_.Reset(); }

  private:
    UniqueFd fd_;
};

}  // namespace twinfold::platform

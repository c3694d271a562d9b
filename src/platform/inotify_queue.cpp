// The change queue on inotify, with an eventfd to wake the thread that waits on it.

#include "platform/inotify_queue.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/unique_fd.h"

#ifdef __linux__
#include <sys/eventfd.h>
#include <sys/inotify.h>
#endif

namespace twinfold::platform {

namespace {

// Owns the inotify descriptor (`changes_`) and the eventfd (`wake_`), both opened non-blocking by
// OpenChangeQueue.
class SystemChangeQueue final : public ChangeQueue {
  public:
    SystemChangeQueue(UniqueFd changes, UniqueFd wake)
        : changes_(std::move(changes)), wake_(std::move(wake)) {}

    // On failure `error` takes errno and -1 is returned; off Linux every watch fails with ENOSYS.
    int AddWatch(const std::string& path, uint32_t mask, Status& error) override {
#ifdef __linux__
        const int wd = inotify_add_watch(changes_.get(), path.c_str(), mask);
        if (wd < 0) error = Status::Fail(errno);
        return wd;
#else
        (void)path;
        (void)mask;
        error = Status::Fail(ENOSYS);
        return -1;
#endif
    }

    void RemoveWatch(int wd) override {
#ifdef __linux__
        // A failure here, such as a watch already gone, is ignored.
        inotify_rm_watch(changes_.get(), wd);
#else
        (void)wd;
#endif
    }

    QueueWait Wait(int timeoutMs) override {
        pollfd fds[2] = {{changes_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        const int got = poll(fds, 2, timeoutMs);
        // An interrupted poll counts as Woken, so the caller checks again instead of giving up.
        if (got < 0) return errno == EINTR ? QueueWait::Woken : QueueWait::Failed;
        if (got == 0) return QueueWait::TimedOut;
        // The wake is checked before the changes, so a Wake wins when both are ready. The eventfd
        // is drained until its non-blocking read fails, so the next Wait is not woken by the same
        // call.
        if (fds[1].revents != 0) {
            uint64_t count = 0;
            while (read(wake_.get(), &count, sizeof count) > 0) {
            }
            return QueueWait::Woken;
        }
        // Reached only when the inotify descriptor has events; an error or invalid descriptor ends
        // waiting for good.
        if (fds[0].revents & (POLLERR | POLLNVAL)) return QueueWait::Failed;
        return QueueWait::Ready;
    }

    long Read(std::vector<char>& buffer) override {
        for (;;) {
            const ssize_t got = read(changes_.get(), buffer.data(), buffer.size());
            // A read of 0 bytes is passed on as "none wait".
            if (got >= 0) return static_cast<long>(got);
            if (errno == EINTR) continue;
            // EAGAIN on the non-blocking descriptor means nothing waits; any other error, such as
            // a buffer too small for the next record (EINVAL), gives -1.
            return errno == EAGAIN ? 0 : -1;
        }
    }

    void Wake() override {
        const uint64_t one = 1;
        // The counter only has to be non-zero; a full counter already wakes the reader.
        [[maybe_unused]] const ssize_t written = write(wake_.get(), &one, sizeof one);
    }

    bool IsFolder(const std::string& path) override {
        struct stat st {};
        // stat, not lstat: a link to a folder counts as a folder.
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    std::vector<std::string> Subfolders(const std::string& path) override {
        std::vector<std::string> names;
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return names;
        // On success fdopendir takes the descriptor, which closedir then closes; only on failure
        // is it closed by hand.
        DIR* folder = fdopendir(fd);
        if (folder == nullptr) {
            close(fd);
            return names;
        }
        while (const dirent* entry = readdir(folder)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            bool isFolder = entry->d_type == DT_DIR;
            // Some file systems leave d_type unknown; fstatat without following links then
            // decides, so links to folders are not listed.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st {};
                isFolder = fstatat(dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISDIR(st.st_mode);
            }
            if (isFolder) names.emplace_back(name);
        }
        closedir(folder);
        return names;
    }

    std::string WorkingFolder() override {
        std::string buffer(PATH_MAX, '\0');
        // A failing getcwd, for example on a path longer than PATH_MAX, falls back to "/".
        if (getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
        // getcwd writes a NUL-terminated path into the fixed buffer, so the string is cut at the
        // first NUL.
        buffer.resize(buffer.find('\0'));
        return buffer;
    }

  private:
    UniqueFd changes_;
    UniqueFd wake_;
};

}  // namespace

#ifdef __linux__
// Holds the header's constants to the kernel's, so masks built from them reach inotify_add_watch
// unchanged.
static_assert(inotify::kAccess == IN_ACCESS && inotify::kModify == IN_MODIFY &&
              inotify::kAttrib == IN_ATTRIB && inotify::kMovedFrom == IN_MOVED_FROM &&
              inotify::kMovedTo == IN_MOVED_TO && inotify::kCreate == IN_CREATE &&
              inotify::kDelete == IN_DELETE && inotify::kDeleteSelf == IN_DELETE_SELF &&
              inotify::kMoveSelf == IN_MOVE_SELF && inotify::kUnmount == IN_UNMOUNT &&
              inotify::kQueueOverflow == IN_Q_OVERFLOW && inotify::kIgnored == IN_IGNORED &&
              inotify::kOnlyDir == IN_ONLYDIR && inotify::kDontFollow == IN_DONT_FOLLOW &&
              inotify::kExclUnlink == IN_EXCL_UNLINK && inotify::kMaskAdd == IN_MASK_ADD &&
              inotify::kIsDir == IN_ISDIR);
// Records read from the kernel can be walked with EventHeader only when the sizes agree.
static_assert(sizeof(inotify::EventHeader) == sizeof(inotify_event));
#endif

std::unique_ptr<ChangeQueue> OpenChangeQueue(Status& error) {
#ifdef __linux__
    // Non-blocking, so Read returns 0 instead of blocking when the queue is empty.
    UniqueFd changes(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!changes.valid()) {
        error = Status::Fail(errno);
        return nullptr;
    }
    // The eventfd starts at 0, so the first Wait is not woken until Wake is called.
    UniqueFd wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wake.valid()) {
        error = Status::Fail(errno);
        return nullptr;
    }
    return std::make_unique<SystemChangeQueue>(std::move(changes), std::move(wake));
#else
    error = Status::Fail(ENOSYS);
    return nullptr;
#endif
}

}  // namespace twinfold::platform

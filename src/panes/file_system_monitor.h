#pragma once
// The directory-change monitor: watches folders (optionally with their subtrees) and single
// files, and calls the registered handlers on the main thread, in the order the changes came.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace twinfold::panes {

enum class FileChangeType {
    Added,
    Removed,
    Modified,
    RenamedOld,
    RenamedNew,
    // The system dropped changes (its queue overflowed): the watched folder must be read again.
    // The path is the watched folder's.
    Reread,
};

// Who receives changes; two registrations are the same handler when they are the same object.
class MonitorChangeHandler {
  public:
    virtual ~MonitorChangeHandler() = default;
    // `path` is the full path of the changed entry, without a trailing "/".
    virtual void OnFileChange(const std::string& path, FileChangeType type) = 0;
};

// The change kinds a watch asks for, one bit each.
enum NotifyFilter : std::uint8_t {
    kNotifyFileName = 0x01,
    kNotifyDirName = 0x02,
    kNotifyAttributes = 0x04,
    kNotifySize = 0x08,
    kNotifyLastWrite = 0x10,
    kNotifyLastAccess = 0x20,
    kNotifyCreation = 0x40,
    kNotifySecurity = 0x80,
};
// What the folder panes ask for: names of files and folders, size, last write, creation.
inline constexpr std::uint8_t kPaneNotifyFilter = 0x5B;

// Hands a call to the main thread's queue without waiting; calls run in the order queued.
using MainThreadQueue = std::function<void(std::function<void()>)>;

class IFileSystemMonitor {
  public:
    virtual ~IFileSystemMonitor() = default;
    // False when the folder does not exist, cannot be watched (the system's watch limit
    // included) or no handler is given.
    virtual bool AddDirectory(const std::string& path, bool watchSubtree,
                              MonitorChangeHandler* handler, std::uint8_t notifyFilter) = 0;
    virtual bool AddFile(const std::string& fileName, MonitorChangeHandler* handler,
                         std::uint8_t notifyFilter) = 0;
    // One registration less; false when none was found.
    virtual bool RemoveDirectory(const std::string& path, MonitorChangeHandler* handler) = 0;
    virtual bool RemoveFile(const std::string& fileName, MonitorChangeHandler* handler) = 0;
    // The worker thread exists and has not finished.
    virtual bool IsRunning() const = 0;
};

// Throws std::system_error when the system refuses a change queue.
std::unique_ptr<IFileSystemMonitor> CreateFileSystemMonitor(MainThreadQueue toMainThread);

}  // namespace twinfold::panes

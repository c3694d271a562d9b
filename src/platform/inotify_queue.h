#pragma once
// The kernel's queue of folder changes (inotify) with a way to wake its reader: everything the
// directory-change monitor asks of the system. An interface, so tests can refuse watches or
// feed hand-made changes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace twinfold::platform {

// The change bits of the queue (the values of <sys/inotify.h>).
namespace inotify {
inline constexpr uint32_t kAccess = 0x00000001;
inline constexpr uint32_t kModify = 0x00000002;
inline constexpr uint32_t kAttrib = 0x00000004;
inline constexpr uint32_t kMovedFrom = 0x00000040;
inline constexpr uint32_t kMovedTo = 0x00000080;
inline constexpr uint32_t kCreate = 0x00000100;
inline constexpr uint32_t kDelete = 0x00000200;
inline constexpr uint32_t kDeleteSelf = 0x00000400;
inline constexpr uint32_t kMoveSelf = 0x00000800;
inline constexpr uint32_t kUnmount = 0x00002000;
inline constexpr uint32_t kQueueOverflow = 0x00004000;
inline constexpr uint32_t kIgnored = 0x00008000;
inline constexpr uint32_t kOnlyDir = 0x01000000;
inline constexpr uint32_t kDontFollow = 0x02000000;
inline constexpr uint32_t kExclUnlink = 0x04000000;
inline constexpr uint32_t kMaskAdd = 0x20000000;
inline constexpr uint32_t kIsDir = 0x40000000;

// A read returns records of this header followed by `len` bytes of name, padded with NULs.
struct EventHeader {
    int32_t wd;
    uint32_t mask;
    uint32_t cookie;
    uint32_t len;
};
}  // namespace inotify

enum class QueueWait {
    Ready,     // changes can be read
    TimedOut,  // nothing came in the time given
    Woken,     // Wake was called
    Failed,    // the queue cannot be waited on any more
};

class ChangeQueue {
  public:
    virtual ~ChangeQueue() = default;
    // Watches the folder with the given bits; the watch descriptor, or -1 with `error` set
    // (ENOSPC at the system's watch limit). The same folder gives the same descriptor.
    virtual int AddWatch(const std::string& path, uint32_t mask, Status& error) = 0;
    virtual void RemoveWatch(int wd) = 0;
    // Waits until changes can be read, Wake is called or `timeoutMs` pass.
    virtual QueueWait Wait(int timeoutMs) = 0;
    // Reads the waiting records into the buffer: bytes read, 0 when none wait, -1 on failure.
    virtual long Read(std::vector<char>& buffer) = 0;
    // Ends a Wait of another thread early; safe from any thread.
    virtual void Wake() = 0;
    // A folder (through links) exists at the path.
    virtual bool IsFolder(const std::string& path) = 0;
    // Names of the folder's subfolders; links are not followed.
    virtual std::vector<std::string> Subfolders(const std::string& path) = 0;
    // The process's working folder, for relative paths.
    virtual std::string WorkingFolder() = 0;
};

// The system's queue; null with `error` set when the system refuses one.
std::unique_ptr<ChangeQueue> OpenChangeQueue(Status& error);

}  // namespace twinfold::platform

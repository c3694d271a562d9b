#pragma once
// Building a directory-change monitor on a given change queue, for tests and benchmarks that
// need to refuse watches, feed changes or shorten the waits.

#include <memory>

#include "panes/file_system_monitor.h"
#include "platform/inotify_queue.h"

namespace twinfold::panes {

struct MonitorTiming {
    // An idle wait this long ends with a look for watched folders that are gone.
    int idleTimeoutMs = 5000;
    // How long a move out of a folder waits for its other half before it counts as removed.
    int pairWaitMs = 2;
};

std::unique_ptr<IFileSystemMonitor> CreateFileSystemMonitor(
    MainThreadQueue toMainThread, std::unique_ptr<platform::ChangeQueue> queue,
    MonitorTiming timing = {});

}  // namespace twinfold::panes

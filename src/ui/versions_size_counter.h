#pragma once
// Counts the previous versions on the mirrors' drives on a thread of its own, and hands the
// result to the main thread, so the settings page shows it without the window waiting.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "versions/versions_usage.h"

namespace twinfold::ui {

class VersionsSizeCounter {
  public:
    using Done = std::function<void(const std::vector<versions::DriveVersions>&)>;

    VersionsSizeCounter() = default;
    // Stops a count going on and waits for it (it stops at the next folder).
    ~VersionsSizeCounter();
    VersionsSizeCounter(const VersionsSizeCounter&) = delete;
    VersionsSizeCounter& operator=(const VersionsSizeCounter&) = delete;

    // Counts the versions of the destinations unless a count is going on; `done` runs on the
    // main thread, and only while `context` lives.
    void Start(std::vector<std::string> destinations, QObject* context, Done done);
    bool Counting() const { return counting_.load(); }

  private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> counting_{false};
};

}  // namespace twinfold::ui

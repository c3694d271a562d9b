#pragma once
// Calls handed in from any thread run on the main thread in the order they came. A flood of them
// is worked off in slices, so timers and input get their turn in between.

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

#include "panes/file_system_monitor.h"

namespace twinfold::ui {

class MainThreadPump final : public QObject {
    Q_OBJECT
  public:
    explicit MainThreadPump(QObject* parent = nullptr) : QObject(parent) {}

    // Thread-safe. Must not be called once the pump is gone.
    void Post(std::function<void()> call);
    // What the directory-change monitor hands its calls to.
    panes::MainThreadQueue Queue() {
        return [this](std::function<void()> call) { Post(std::move(call)); };
    }
    // Drops the calls still waiting and takes no more: what they would reach is going away.
    void Close();

    int sliceMs = 8;  // the longest stretch of calls before the event loop turns again

  private:
    void Drain();

    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
    bool scheduled_ = false;
    bool closed_ = false;
};

}  // namespace twinfold::ui

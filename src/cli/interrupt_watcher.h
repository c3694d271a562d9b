#pragma once
// Ctrl-C and SIGTERM abort the run as "Прервать все" does. The signals are taken by a thread
// of their own (sigwait), so no handler has to reach program state from signal context.

#include <pthread.h>

#include <atomic>
#include <thread>

#include "common/program_state.h"

namespace twinfold::cli {

class InterruptWatcher {
  public:
    // Must be made before any other thread starts: they inherit the blocked signals.
    explicit InterruptWatcher(ProgramState& state);
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    // True once SIGINT or SIGTERM came (the run flags may have been reset since).
    bool Interrupted() const { return interrupted_.load(); }

  private:
    void Watch();

    ProgramState& state_;
    sigset_t signals_{};
    std::atomic<bool> interrupted_{false};
    std::thread thread_;
};

}  // namespace twinfold::cli

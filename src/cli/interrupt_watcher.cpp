#include "cli/interrupt_watcher.h"

#include <csignal>
#include <cstdlib>

namespace twinfold::cli {

namespace {

// Exit status of an interrupted run.
constexpr int kInterrupted = 3;

}  // namespace

InterruptWatcher::InterruptWatcher(ProgramState& state) : state_(state) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGUSR1);  // our own "stop watching"
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    thread_ = std::thread([this] { Watch(); });
}

InterruptWatcher::~InterruptWatcher() {
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
}

void InterruptWatcher::Watch() {
    bool aborted = false;
    for (;;) {
        int signal = 0;
        if (sigwait(&signals_, &signal) != 0) continue;
        if (signal == SIGUSR1) return;
        // A second interrupt means "now": a copy under way may leave its temporary file,
        // which the next run of this mirror removes.
        if (aborted) std::_Exit(kInterrupted);
        aborted = true;
        interrupted_ = true;
        state_.AbortRequested = true;
        state_.SyncInterrupted = true;
        state_.SyncRunning = false;
    }
}

}  // namespace twinfold::cli

#pragma once
// What every engine routine works with: the program state, the file system, the clock and the
// user interface, handed in so that tests can swap each of them. No engine routine reaches
// anything else.

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "common/program_state.h"
#include "common/user_interface.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace twinfold {

class DestinationRules;
class FailureLog;

struct EngineContext {
    ProgramState& state;
    platform::FileSystem& fs;
    platform::Clock& clock;
    UserInterface& ui;
    // True on a worker thread: user-interface calls are handed to the main thread and waits
    // sleep instead of processing window events.
    bool onWorker = false;
    // When given, every entry that fails is also noted here (from any thread), for the outcome
    // of the run it belongs to.
    FailureLog* failures = nullptr;
    // When given, the rules of the drive the run writes to: failures to write there are told
    // with the reason that drive has (a name, link or size it cannot hold).
    const DestinationRules* destination = nullptr;
    // When given, set once the drive the run writes to has gone away (a share disconnected, a
    // stick pulled): the run stops at its next entry.
    std::atomic<bool>* destinationGone = nullptr;

    EngineContext ForWorker() const {
        EngineContext copy = *this;
        copy.onWorker = true;
        return copy;
    }
    // The same on a worker whose user-interface calls go to `relay` instead.
    EngineContext ForWorker(UserInterface& relay) const {
        return EngineContext{state, fs, clock, relay, true, failures, destination, destinationGone};
    }

    std::string Text(int row) const { return state.Language.LangText(row); }

    // Stop before the next entry: the run was aborted or its progress window closed.
    bool StopRequested() const {
        return !state.SyncRunning.load() || state.AbortRequested.load() ||
               (destinationGone != nullptr && destinationGone->load());
    }

    // Runs a user-interface call here on the main thread, or hands it to the main thread from a
    // worker. The call must own what it uses (it may run after the caller has moved on).
    template <typename Call>
    void OnMainThread(Call&& call) const {
        if (onWorker) {
            ui.RunOnMainThread(std::function<void()>(std::forward<Call>(call)));
        } else {
            call();
        }
    }
};

}  // namespace twinfold

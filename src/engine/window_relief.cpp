/*
 * Runs long work on a helper thread while the main thread keeps turning the window's events. A
 * relaying user interface passes every call straight to the real one except RunOnMainThread, whose
 * calls it queues under a mutex. The main thread drains that queue with Deliver in each round of
 * its wait and once more after joining the helper, then rethrows any exception the helper caught.
 * On a worker, or when no thread can be started, the work simply runs in the caller.
 */
#include "engine/window_relief.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace twinfold {

namespace {

// The helper's user interface: calls handed to the main thread wait here until the main thread
// delivers them; everything else is the main thread's own call and goes straight through.
class RelayedUserInterface : public UserInterface {
  public:
    // Holds a reference to the main thread's interface. The relay lives on the stack of
    // WorkKeepingWindowAlive for the whole helper run, so that interface must outlive the run.
    explicit RelayedUserInterface(UserInterface& inner) : inner_(inner) {}

    void WarningBox(const std::string& text, bool suppressible, BoxPicture picture) override {
        inner_.WarningBox(text, suppressible, picture);
    }
    bool ConfirmBox(const std::string& text, bool warningTone) override {
        return inner_.ConfirmBox(text, warningTone);
    }
    void AckBeep() override { inner_.AckBeep(); }
    bool ProgressShown() override { return inner_.ProgressShown(); }
    void ShowCurrentEntry(const std::string& folder, const std::string& name) override {
        inner_.ShowCurrentEntry(folder, name);
    }
    void ShowProgress(int percent, int64_t done, int64_t total) override {
        inner_.ShowProgress(percent, done, total);
    }
    void FolderCreated(const std::string& path) override { inner_.FolderCreated(path); }
    void EntryFailed(FailedAction action, const std::string& path,
                     const std::string& reason) override {
        inner_.EntryFailed(action, path, reason);
    }
    void EntryWarning(const std::string& path, const std::string& text) override {
        inner_.EntryWarning(path, text);
    }
    void EntryLeftOut(const std::string& path, const std::string& reason) override {
        inner_.EntryLeftOut(path, reason);
    }
    void ProcessPendingEvents() override { inner_.ProcessPendingEvents(); }
    // Called from the helper. The call is queued instead of run, so it runs later on the main
    // thread inside Deliver, in the order the calls were handed over.
    void RunOnMainThread(std::function<void()> call) override {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
    }
    void PopupQueued() override { inner_.PopupQueued(); }
    void OpenProgressDisplay() override { inner_.OpenProgressDisplay(); }
    void CloseProgressDisplay() override { inner_.CloseProgressDisplay(); }
    void PauseStateChanged(bool paused) override { inner_.PauseStateChanged(paused); }
    void RunCommandsEnabledChanged(bool enabled) override {
        inner_.RunCommandsEnabledChanged(enabled);
    }
    void HistoryAppended(bool selectNewRow) override { inner_.HistoryAppended(selectNewRow); }
    void HistoryChanged() override { inner_.HistoryChanged(); }
    void TaskListChanged() override { inner_.TaskListChanged(); }
    bool MainWindowVisible() override { return inner_.MainWindowVisible(); }

    // Main thread: runs the calls handed over so far.
    void Deliver() {
        // Swapping the queue out under the lock and running the calls after releasing it means the
        // helper can keep queueing while they run. A delivered call that itself hands over another
        // call does not block; that call waits for the next Deliver.
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls.swap(calls_);
        }
        for (auto& call : calls) call();
    }

  private:
    UserInterface& inner_;
    std::mutex mutex_;
    std::vector<std::function<void()>> calls_;
};

}  // namespace

void WorkKeepingWindowAlive(const EngineContext& ctx,
                            const std::function<void(const EngineContext&)>& work) {
    // Already on a worker: the work runs here with the given context, and no second helper is
    // started.
    if (ctx.onWorker) {
        work(ctx);
        return;
    }
    RelayedUserInterface relay(ctx.ui);
    // The helper gets a worker's context whose user-interface calls go through the relay.
    const EngineContext helperCtx = ctx.ForWorker(relay);
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // The helper stores its exception before setting done under the lock. It is read only after
    // join, so the main thread sees the stored value.
    std::exception_ptr failure;
    std::thread helper;
    try {
        // The lambda captures this frame's locals by reference. That is sound only because the
        // function does not return until the helper is joined, or until it turns out the helper
        // never started.
        helper = std::thread([&] {
            try {
                work(helperCtx);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            finished.notify_one();
        });
    } catch (const std::system_error&) {
        // The std::thread constructor throws system_error when no thread can be started. The work
        // then runs here with the original context, and events wait until it ends.
        work(ctx);  // no thread to be had: the window waits this once
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    // wait_for with a predicate returns false when a round of kReliefRoundMs (20 ms) passes with
    // done still false. Each such round drops the lock so the helper can set done, delivers the
    // queued calls and processes window events.
    while (!finished.wait_for(lock, std::chrono::milliseconds(kReliefRoundMs),
                              [&done] { return done; })) {
        lock.unlock();
        relay.Deliver();
        ctx.ui.ProcessPendingEvents();
        lock.lock();
    }
    lock.unlock();
    // Once done is set, the helper's only remaining step is leaving its lambda, so join returns
    // promptly.
    helper.join();
    // Calls queued after the last round would otherwise never run, because the relay goes away
    // with this frame.
    relay.Deliver();
    // The helper's exception surfaces on the caller's thread, after every queued call has run.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace twinfold

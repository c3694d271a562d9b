/*
 * Stands in for the user interface in tests by recording each call into public vectors and
 * counters that tests then inspect. Every recording call first runs CheckThread, which counts
 * calls made off the constructing thread in offThreadCalls. RunOnMainThread, which runs no thread
 * check, queues calls under a mutex. ProcessPendingEvents or RunQueuedCalls later runs them on the
 * caller's thread. Tests steer the logic through confirmAnswer, onConfirm and onPendingEvents.
 */
#include "support/recording_ui.h"

namespace twinfold::testing {

// The thread that builds the object is the one every later recorded call is expected on.
RecordingUserInterface::RecordingUserInterface() : mainThread_(std::this_thread::get_id()) {}

void RecordingUserInterface::CheckThread() {
    if (std::this_thread::get_id() != mainThread_) ++offThreadCalls;
}

void RecordingUserInterface::WarningBox(const std::string& text, bool suppressible,
                                        BoxPicture picture) {
    CheckThread();
    boxes.push_back({text, suppressible, picture});
}

bool RecordingUserInterface::ConfirmBox(const std::string& text, bool) {
    CheckThread();
    confirmations.push_back(text);
    // onConfirm runs before the answer is returned, so a test can change state while the box is
    // notionally open.
    if (onConfirm) onConfirm();
    return confirmAnswer;
}

void RecordingUserInterface::AckBeep() {
    CheckThread();
    ++beeps;
}

void RecordingUserInterface::ShowCurrentEntry(const std::string&, const std::string& name) {
    CheckThread();
    currentNames.push_back(name);
}

void RecordingUserInterface::ShowProgress(int percent, int64_t, int64_t) {
    CheckThread();
    percents.push_back(percent);
}

void RecordingUserInterface::FolderCreated(const std::string& path) {
    CheckThread();
    createdFolders.push_back(path);
}

void RecordingUserInterface::EntryFailed(FailedAction action, const std::string& path,
                                         const std::string& reason) {
    CheckThread();
    failures.push_back({action, path, reason});
}

void RecordingUserInterface::ProcessPendingEvents() {
    CheckThread();
    ++pendingEventRounds;
    // Queued calls run before onPendingEvents, so the hook sees their effects.
    RunQueuedCalls();
    if (onPendingEvents) onPendingEvents();
}

void RecordingUserInterface::RunOnMainThread(std::function<void()> call) {
    // Only the queue is locked, so any thread may hand over calls.
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(call));
}

int RecordingUserInterface::RunQueuedCalls() {
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(queueMutex_);
        // Swapping the queue out under the lock and running it unlocked lets a call queue another
        // one; that one waits for the next round instead of running now.
        calls.swap(queue_);
    }
    for (auto& call : calls) call();
    return static_cast<int>(calls.size());
}

std::vector<std::string> RecordingUserInterface::FailedPaths() const {
    std::vector<std::string> paths;
    // Paths come out in the order the failures were reported.
    for (const RecordedFailure& failure : failures) paths.push_back(failure.path);
    return paths;
}

}  // namespace twinfold::testing

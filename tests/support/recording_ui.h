#pragma once
// A UserInterface that records what the logic tells the user, for tests:
//
//     RecordingUserInterface ui;
//     ui.confirmAnswer = false;
//     ui.onPendingEvents = [&] { state.Paused = false; };  // runs on each event round
//     ... run the logic ...
//     EXPECT_THAT(ui.FailedPaths(), ElementsAre("/m/locked.txt"));
//
// Calls handed over with RunOnMainThread wait in a queue until ProcessPendingEvents or
// RunQueuedCalls runs them on the test's thread. Every other call is expected on the thread
// that made the object; calls from elsewhere are counted in `offThreadCalls`.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/user_interface.h"

namespace twinfold::testing {

struct RecordedBox {
    std::string text;
    bool suppressible = false;
    BoxPicture picture = BoxPicture::Neutral;
};

struct RecordedFailure {
    FailedAction action = FailedAction::Copy;
    std::string path;
    std::string reason;
};

class RecordingUserInterface : public UserInterface {
  public:
    RecordingUserInterface();

    void WarningBox(const std::string& text, bool suppressible, BoxPicture picture) override;
    bool ConfirmBox(const std::string& text, bool warningTone) override;
    bool AskDefaultNo(const std::string& text) override {
        defaultNoQuestions.push_back(text);
        return defaultNoAnswer;
    }
    void AckBeep() override;
    bool ProgressShown() override { return progressShown.load(); }
    void ShowCurrentEntry(const std::string& folder, const std::string& name) override;
    void ShowProgress(int percent, int64_t done, int64_t total) override;
    void FolderCreated(const std::string& path) override;
    void EntryFailed(FailedAction action, const std::string& path,
                     const std::string& reason) override;
    void EntryLeftOut(const std::string& path, const std::string& reason) override {
        CheckThread();
        leftOut.push_back(path + ": " + reason);
    }
    void ProcessPendingEvents() override;
    void RunOnMainThread(std::function<void()> call) override;

    // Runs the queued main-thread calls; returns how many ran.
    int RunQueuedCalls();
    std::vector<std::string> FailedPaths() const;

    // What to answer ConfirmBox, and what happens while its box is open.
    bool confirmAnswer = true;
    std::function<void()> onConfirm;
    // Questions whose safe answer is No, and what to answer them.
    std::vector<std::string> defaultNoQuestions;
    bool defaultNoAnswer = false;
    std::atomic<bool> progressShown{false};
    // Runs on every ProcessPendingEvents, after the queued calls.
    std::function<void()> onPendingEvents;

    std::vector<RecordedBox> boxes;
    std::vector<std::string> leftOut;  // "path: reason"
    std::vector<std::string> confirmations;
    int beeps = 0;
    std::vector<std::string> currentNames;
    std::vector<int> percents;
    std::vector<std::string> createdFolders;
    std::vector<RecordedFailure> failures;
    int pendingEventRounds = 0;
    std::atomic<int> offThreadCalls{0};

  private:
    void CheckThread();

    std::thread::id mainThread_;
    mutable std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace twinfold::testing

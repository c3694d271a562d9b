#pragma once
// The engine's user interface on a terminal: boxes and failures on stderr, a progress bar
// drawn at most ten times a second, and a queue of calls handed over by worker threads.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "common/user_interface.h"

namespace twinfold::cli {

class TerminalUserInterface : public UserInterface {
  public:
    // `showProgress`: draw the bar on `err` (a terminal, and not --quiet).
    TerminalUserInterface(ProgramState& state, std::FILE* err, bool showProgress);

    void WarningBox(const std::string& text, bool suppressible, BoxPicture picture) override;
    // Asks on the terminal; false when no answer comes (end of input, or an abort).
    bool ConfirmBox(const std::string& text, bool warningTone) override;
    void AckBeep() override {}

    bool ProgressShown() override { return showProgress_; }
    void ShowCurrentEntry(const std::string& folder, const std::string& name) override;
    void ShowProgress(int percent, int64_t done, int64_t total) override;
    void FolderCreated(const std::string&) override {}
    void EntryFailed(FailedAction action, const std::string& path,
                     const std::string& reason) override;

    void ProcessPendingEvents() override;
    void RunOnMainThread(std::function<void()> call) override;

    // Draws the final state of the bar and ends its line.
    void FinishProgress();
    int Failures() const { return failures_; }

  private:
    void Draw();
    void ClearBar();

    ProgramState& state_;
    std::FILE* err_;
    const bool showProgress_;
    bool barShown_ = false;
    std::string currentName_;
    int percent_ = 0;
    int64_t done_ = 0;
    int64_t total_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
    int failures_ = 0;

    std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;
    std::atomic<bool> queued_{false};
};

}  // namespace twinfold::cli

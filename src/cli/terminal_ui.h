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

// "cannot copy" and so on: what failed for an entry, as a failure's line starts.
std::string ActionWords(const LanguageTable& language, FailedAction action);

class TerminalUserInterface : public UserInterface {
  public:
    // `showProgress`: draw the bar on `err` (a terminal, and not --quiet).
    TerminalUserInterface(ProgramState& state, std::FILE* err, bool showProgress);

    void WarningBox(const std::string& text, bool suppressible, BoxPicture picture) override;
    // Asks once on `err`, the text before "[y/N]"; false when no answer comes (end of input,
    // or an abort).
    bool ConfirmBox(const std::string& text, bool warningTone) override;
    // The same question, which is No by default here too.
    bool AskDefaultNo(const std::string& text) override {
        return TerminalUserInterface::ConfirmBox(text, true);
    }
    // A terminal answers y or n: the action named stands before "[y/N]".
    bool AskWithActions(const std::string& text, const std::string& yes,
                        const std::string&) override {
        return TerminalUserInterface::ConfirmBox(text + "\r\r" + yes + "?", true);
    }
    // The list's first hundred entries, and all of them when the answer is "all".
    bool AskBigDeletion(const DeletionQuestion& question) override;
    void AckBeep() override {}

    bool ProgressShown() override { return showProgress_; }
    void ShowCurrentEntry(const std::string& folder, const std::string& name) override;
    void ShowProgress(int percent, int64_t done, int64_t total) override;
    void FolderCreated(const std::string&) override {}
    void EntryFailed(FailedAction action, const std::string& path,
                     const std::string& reason) override;
    void EntryWarning(const std::string& path, const std::string& text) override;
    void EntryLeftOut(const std::string& path, const std::string& reason) override;

    void ProcessPendingEvents() override;
    void RunOnMainThread(std::function<void()> call) override;

    // Clears the bar's line, so what follows starts on a line of its own.
    void FinishProgress() { ClearBar(); }

  protected:
    // Erases the progress line (when drawn) so that other output starts at a clean line.
    void ClearBar();
    // Reads one line from standard input: true for a yes ("y", "yes", "д", "да", "т", "так").
    // `ended` is set when input ended or the run was aborted before a line came.
    bool ReadAnswer(bool& ended);
    // One line of standard input, its trailing spaces cut; `ended` as for ReadAnswer.
    std::string ReadLine(bool& ended);

  private:
    void Draw();

    ProgramState& state_;
    std::FILE* err_;
    const bool showProgress_;
    bool barShown_ = false;
    std::string currentName_;
    int percent_ = 0;
    int64_t done_ = 0;
    int64_t total_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};

    std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;
    std::atomic<bool> queued_{false};
};

}  // namespace twinfold::cli

#pragma once
// The terminal interface of the commands that run tasks from the data file: it prints each
// history record once it is finished and each pop-up report as plain text, and answers the
// questions with --yes or on the terminal. `twinfold sync` uses it too.

#include <set>
#include <string>

#include "cli/terminal_ui.h"

namespace twinfold::cli {

struct ReportingOptions {
    bool answerYes = false;      // every question is answered Yes (--yes, or the daemon)
    bool showProgress = false;   // the progress bar on stderr
    bool pairOnly = false;       // records print only their text, as the result of `sync`
    bool echoQuestions = false;  // questions are also printed on stdout, answered or not
};

class ReportingUserInterface : public TerminalUserInterface {
  public:
    ReportingUserInterface(ProgramState& state, const ReportingOptions& options);

    bool ConfirmBox(const std::string& text, bool warningTone) override;
    void HistoryAppended(bool selectNewRow) override;
    void HistoryChanged() override;
    void PopupQueued() override;

    // True when a question could not be asked (no terminal) and was taken as No.
    bool QuestionRefused() const { return questionRefused_; }

  private:
    void PrintFinishedRecords();

    ProgramState& state_;
    const ReportingOptions options_;
    bool questionRefused_ = false;
    std::set<const AListZadany*> printed_;
};

// "<b>a<br>b</b>" -> "a\nb": the pop-up markup as plain lines.
std::string PlainPopupText(const std::string& html);

}  // namespace twinfold::cli

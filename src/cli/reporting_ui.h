#pragma once
// The terminal interface of the commands that run tasks from the data file: it prints each
// history record once it is finished and each pop-up report as plain text, and answers the
// questions with --yes or on the terminal. `twinfold sync` uses it too.
//
// Results and the plan go to standard output; refusals, failures and progress to standard error.

#include <set>
#include <string>

#include "cli/terminal_ui.h"

namespace twinfold::cli {

struct ReportingOptions {
    bool answerYes = false;     // every question is answered Yes (--yes, or the daemon)
    bool showProgress = false;  // the progress bar on stderr
    bool pairOnly = false;      // records print only their text, as the result of `sync`
    // What a refusal of an empty source suggests to run it anyway, the part of
    // kAllowEmptySourceRow (0 for sync, 1 for the daemon); -1: nothing.
    int allowEmptySourceHint = -1;
};

class ReportingUserInterface : public TerminalUserInterface {
  public:
    ReportingUserInterface(ProgramState& state, const ReportingOptions& options);

    // The plan (the counts, and where each source is mirrored) is printed on stdout, then asked
    // about once; a No prints that nothing was done.
    bool ConfirmBox(const std::string& text, bool warningTone) override;
    void HistoryAppended(bool selectNewRow) override;
    void HistoryChanged() override;
    void PopupQueued() override;

    // True when a question could not be asked (no terminal) and was taken as No.
    bool QuestionRefused() const { return questionRefused_; }

  private:
    void PrintFinishedRecords();
    void PrintRefusalHint(const AListZadany& record);

    ProgramState& state_;
    const ReportingOptions options_;
    bool questionRefused_ = false;
    std::set<const AListZadany*> printed_;
};

// The plan of the queued run: the question's counts, then where each queued source goes
// ("mirror SOURCE into DEST/<name>"). The box's own question in words is left to the terminal's.
std::string PlanText(const ProgramState& state, const std::string& question);

// "mirror SOURCE into FOLDER" (or "copy the files of SOURCE into FOLDER"), FOLDER being the one
// the run of `entry` writes into.
std::string MirrorIntoText(const ProgramState& state, const std::string& source,
                           const AListZadan& entry);

// True when the record tells of a task the checks refused.
bool RecordRefused(const AListZadany& record);

// "<b>a<br>b</b>" -> "a\nb": the pop-up markup as plain lines.
std::string PlainPopupText(const std::string& html);

}  // namespace twinfold::cli

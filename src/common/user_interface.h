#pragma once
// How the program's logic talks to the user. The window implements it with Qt, the command
// line on the terminal, and tests with a recording fake. Logic never talks to the user otherwise.
//
// Threads: everything here is called on the main thread, except RunOnMainThread and
// ProgressShown, which any thread may call. Workers hand every other call to the main thread
// through RunOnMainThread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace twinfold {

struct FailedEntry;

// The picture of a message box.
enum class BoxPicture {
    Neutral = 0,   // questions and ordinary notices
    Alarmed = 1,   // failures and interrupted synchronisations
    Laughing = 2,  // synchronisations completed
};

// What the engine tried when an entry failed.
enum class FailedAction {
    Delete,        // an extra entry of the mirror
    Copy,          // a new file
    Replace,       // a changed file
    CreateFolder,  // a folder of the mirror
    ReadFolder,    // a source folder that could not be listed (its mirror is left alone)
};

// What a big deletion's question holds, its texts already in the language in force.
struct DeletionQuestion {
    static constexpr size_t kShownAtOnce = 100;

    std::string text;                // what the run would do and the likely cause
    std::string listTitle;           // "Будут удалены"
    std::vector<std::string> paths;  // every entry that would go, top-most, full paths
    std::string andMore;             // "и ещё N" after the first kShownAtOnce, or empty
    std::string showAll;             // the caption of the way to see all of them
    std::string yes, no;  // the answers: "Всё равно удалить их", "Отмена"

    // The text, the title and the first kShownAtOnce entries, then `andMore`: carriage returns
    // between lines, as the boxes take them.
    std::string ShortText() const {
        std::string all = text + "\r\r" + listTitle + ":";
        for (size_t i = 0; i < paths.size() && i < kShownAtOnce; ++i) all += "\r" + paths[i];
        if (paths.size() > kShownAtOnce) all += "\r" + andMore;
        return all;
    }
};

class UserInterface {
  public:
    virtual ~UserInterface() = default;

    // A message box with one OK button. A suppressible box shows nothing while warnings are off.
    virtual void WarningBox(const std::string& text, bool suppressible, BoxPicture picture) = 0;
    // A Yes/No question; true for Yes (also when warnings are off and the box is skipped).
    virtual bool ConfirmBox(const std::string& text, bool warningTone) = 0;
    // The short sound after a command.
    virtual void AckBeep() = 0;
    // The box at the end of a run with failures: suppressible, with the warning picture and,
    // where the front end can, a button that lists the failures with their reasons.
    virtual void FailuresBox(const std::string& text, const std::vector<FailedEntry>& failures) {
        (void)failures;
        WarningBox(text, true, BoxPicture::Alarmed);
    }
    // A Yes/No question whose safe answer is No (writing onto a drive that may be missing):
    // shown whatever the warning setting, No the default. A front end that cannot ask says No.
    virtual bool AskDefaultNo(const std::string& text) {
        (void)text;
        return false;
    }
    // The same question with its answers named for what they do ("Run anyway" / "Cancel").
    virtual bool AskWithActions(const std::string& text, const std::string& yes,
                                const std::string& no) {
        (void)yes;
        (void)no;
        return AskDefaultNo(text);
    }

    // The question of a run whose plan would delete most of a mirror: shown whatever the
    // warning setting, No the default. The front end shows the first entries of the list at
    // once and all of them on request. A front end that cannot ask says No.
    virtual bool AskBigDeletion(const DeletionQuestion& question) {
        return AskWithActions(question.ShortText(), question.yes, question.no);
    }

    // True while a progress display (progress window or status gauge) is shown. Any thread.
    virtual bool ProgressShown() = 0;
    // The folder pair or folder being worked on and the name of the entry being processed.
    virtual void ShowCurrentEntry(const std::string& folder, const std::string& name) = 0;
    // Progress after each file: percent 0..100 and the bytes behind it.
    virtual void ShowProgress(int percent, int64_t done, int64_t total) = 0;
    // A folder the engine created, so the folder panes can show it.
    virtual void FolderCreated(const std::string& path) = 0;
    // An entry the engine could not process, with the system's reason. The counts only show
    // successes; this is how the user learns what failed.
    virtual void EntryFailed(FailedAction action, const std::string& path,
                             const std::string& reason) = 0;
    // An entry that was processed with something left out (an extended attribute its drive
    // refused): not a failure, but the user learns what is missing.
    virtual void EntryWarning(const std::string& path, const std::string& text) {
        (void)path;
        (void)text;
    }
    // An entry the engine left out on purpose, with the reason: no failure, but the user hears
    // of it once.
    virtual void EntryLeftOut(const std::string& path, const std::string& reason) {
        (void)path;
        (void)reason;
    }

    // Keeps the window alive during long work on the main thread.
    virtual void ProcessPendingEvents() = 0;
    // Runs the call on the main thread, without waiting for it (from any thread).
    virtual void RunOnMainThread(std::function<void()> call) = 0;

    // Displays that only the window has; other front ends may leave them alone. Main thread.
    // A report was appended to PopupQueue: the window starts showing the queue.
    virtual void PopupQueued() {}
    // Opens the progress display of a run (the progress window, or the status bar's gauge).
    virtual void OpenProgressDisplay() {}
    // Hides the progress window when a main-thread run is done.
    virtual void CloseProgressDisplay() {}
    // The pause of all synchronisations changed: captions, hints and pictures follow it.
    virtual void PauseStateChanged(bool paused) { (void)paused; }
    // The run commands were enabled or disabled (ProgramState::RunCommandsEnabled).
    virtual void RunCommandsEnabledChanged(bool enabled) { (void)enabled; }
    // A record was appended to HistoryList; with `selectNewRow` the view selects it.
    virtual void HistoryAppended(bool selectNewRow) { (void)selectNewRow; }
    // Records of HistoryList changed: the view repaints.
    virtual void HistoryChanged() {}
    // Tasks of TaskList changed (sizes, order, count): the task list repaints.
    virtual void TaskListChanged() {}
    // Whether the main window is shown (not hidden in the tray); false without a window.
    virtual bool MainWindowVisible() { return false; }
};

}  // namespace twinfold

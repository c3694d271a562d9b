#pragma once
// How the program's logic talks to the user. The window implements it with Qt, the command
// line on the terminal, and tests with a recording fake. Logic never talks to the user otherwise.

#include <functional>
#include <string>

namespace twinfold {

enum class BoxPicture { Warning, Information, Question };

class UserInterface {
public:
    virtual ~UserInterface() = default;

    // A message box with one OK button.
    virtual void WarningBox(const std::string& text, BoxPicture picture) = 0;
    // A Yes/No question; true for Yes.
    virtual bool ConfirmBox(const std::string& text) = 0;
    // The short sound after a command.
    virtual void AckBeep() = 0;

    // Keeps the window alive during long work on the main thread.
    virtual void ProcessPendingEvents() = 0;
    // Runs the call on the main thread, without waiting for it (from any thread).
    virtual void RunOnMainThread(std::function<void()> call) = 0;
};

}  // namespace twinfold

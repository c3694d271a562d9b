/*
 * Implements every UserInterface call as doing nothing, except that ConfirmBox always answers no,
 * ProgressShown always reports false, and RunOnMainThread runs its call at once.
 */
#pragma once
// A user interface that says nothing: the benchmark asks no questions.
#include "common/user_interface.h"

namespace twinfold::bench {

class QuietUi final : public UserInterface {
  public:
    void WarningBox(const std::string&, bool, BoxPicture) override {}
    bool ConfirmBox(const std::string&, bool) override { return false; }
    void AckBeep() override {}
    bool ProgressShown() override { return false; }
    void ShowCurrentEntry(const std::string&, const std::string&) override {}
    void ShowProgress(int, int64_t, int64_t) override {}
    void FolderCreated(const std::string&) override {}
    void EntryFailed(FailedAction, const std::string&, const std::string&) override {}
    void ProcessPendingEvents() override {}
    // The call runs synchronously on whichever thread asks, before this returns.
    void RunOnMainThread(std::function<void()> call) override { call(); }
};

}  // namespace twinfold::bench

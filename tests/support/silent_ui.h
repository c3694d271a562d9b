#pragma once
// A user interface that shows nothing and answers every question the same way, for the window's
// tests and benchmarks that only need the engine quiet.

#include "common/user_interface.h"

namespace twinfold::testing {

class SilentUserInterface final : public UserInterface {
  public:
    explicit SilentUserInterface(bool confirm = true) : confirm_(confirm) {}
    void WarningBox(const std::string&, bool, BoxPicture) override {}
    bool ConfirmBox(const std::string&, bool) override { return confirm_; }
    void AckBeep() override {}
    bool ProgressShown() override { return false; }
    void ShowCurrentEntry(const std::string&, const std::string&) override {}
    void ShowProgress(int, int64_t, int64_t) override {}
    void FolderCreated(const std::string&) override {}
    void EntryFailed(FailedAction, const std::string&, const std::string&) override {}
    void ProcessPendingEvents() override {}
    void RunOnMainThread(std::function<void()> call) override { call(); }

  private:
    bool confirm_;
};

}  // namespace twinfold::testing

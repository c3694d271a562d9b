#pragma once
// Keeps the window's changes and ends it cleanly: the data file is saved after each command
// that changed something, and a SIGTERM, a SIGHUP or the end of the desktop session saves and
// closes the window without a question nobody would answer.

#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <memory>

#include "common/program_state.h"
#include "platform/termination_signals.h"
#include "store/change_keeper.h"

class QSessionManager;
class QSocketNotifier;

namespace twinfold::ui {

class SessionKeeper : public QObject {
    Q_OBJECT
  public:
    static constexpr int kFallbackMs = 200;
    // `save` is the window's save; `writeRecovery` keeps the unsaved state beside the data file
    // when the end of the session cannot save it; `closeNow` closes the window without asking.
    // `terminationSignals`: caught since the program started (a logout during the start must not
    // kill it); empty: caught from now.
    SessionKeeper(ProgramState& state, ChangeKeeper::Save save, std::function<bool()> writeRecovery,
                  std::function<void()> closeNow,
                  std::shared_ptr<platform::TerminationSignals> terminationSignals = nullptr,
                  QObject* parent = nullptr);
    ~SessionKeeper() override;

    // Saves what is unsaved now (also what the event loop would save when it next goes idle).
    bool KeepChanges() { return keeper_.KeepChanges(state_); }
    // The last save before the program ends unasked: tried whatever failed before, and what
    // still cannot be saved goes to the recovery file.
    bool FinalSave() { return keeper_.FinalSave(state_); }
    // The signal or session end: saves (FinalSave) and closes.
    void EndSession();

  private:
    void ScheduleKeep();
    void OnSignal();
    void OnCommitData(QSessionManager& manager);

    ProgramState& state_;
    QElapsedTimer clock_;
    ChangeKeeper keeper_;
    std::function<void()> closeNow_;
    bool scheduled_ = false;
    bool ending_ = false;
    std::shared_ptr<platform::TerminationSignals> signals_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace twinfold::ui

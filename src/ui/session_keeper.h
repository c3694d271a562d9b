#pragma once
// Keeps the window's changes and ends it cleanly: the data file is saved after each command
// that changed something, and a SIGTERM, a SIGHUP or the end of the desktop session saves and
// closes the window without a question nobody would answer.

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
    // `save` is the window's save; `closeNow` closes it without asking. `terminationSignals`:
    // caught since the program started (a logout during the start must not kill it); empty: caught
    // from now.
    SessionKeeper(ProgramState& state, std::function<bool()> save, std::function<void()> closeNow,
                  std::shared_ptr<platform::TerminationSignals> terminationSignals = nullptr,
                  QObject* parent = nullptr);
    ~SessionKeeper() override;

    // Saves what is unsaved now (also what the event loop would save when it next goes idle).
    bool KeepChanges() { return keeper_.KeepChanges(state_); }
    // The signal or session end: saves and closes.
    void EndSession();

  private:
    void ScheduleKeep();
    void OnSignal();
    void OnCommitData(QSessionManager& manager);

    ProgramState& state_;
    ChangeKeeper keeper_;
    std::function<void()> closeNow_;
    bool scheduled_ = false;
    bool ending_ = false;
    std::shared_ptr<platform::TerminationSignals> signals_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace twinfold::ui

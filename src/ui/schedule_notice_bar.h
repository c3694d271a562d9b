#pragma once
// The notice that scheduled tasks run only while the program runs, as a message bar at the top
// of the tasks page: it waits there, stopping nothing, with a button that starts the program with
// the session and one that dismisses it for good. Closing it hides it for this session.

#include <QFrame>
#include <functional>
#include <string>

#include "common/program_state.h"
#include "notify/schedule_notice.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace twinfold::ui {

class ScheduleNoticeBar : public QFrame {
    Q_OBJECT
  public:
    ScheduleNoticeBar(ProgramState& state, const std::string& stateDir,
                      std::function<bool()> serviceEnabled, std::function<void()> turnAutoStartOn,
                      QWidget* parent = nullptr);

    // Shows the bar while a run is to come that nothing would start, unless dismissed (for good,
    // or for this session); hides it otherwise. Texts follow the language in force.
    void Check(TDateTime now);

    QPushButton& AutoStartButton() { return *autoStart_; }
    QPushButton& DismissButton() { return *dismiss_; }
    QToolButton& CloseButton() { return *close_; }
    QLabel& Text() { return *text_; }

  private:
    void ShowTexts();

    ProgramState& state_;
    NoticeDismissal dismissal_;
    std::function<bool()> serviceEnabled_;
    std::function<void()> turnAutoStartOn_;
    bool closed_ = false;  // for this session
    QLabel* text_ = nullptr;
    QPushButton* autoStart_ = nullptr;
    QPushButton* dismiss_ = nullptr;
    QToolButton* close_ = nullptr;
};

}  // namespace twinfold::ui

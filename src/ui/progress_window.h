#pragma once
// The progress window of a run: the folder pair, the entry being processed, a percent bar and
// the pause button. Created hidden at start, shown per run, hidden or closed at its end.

#include <QDialog>
#include <QTimer>
#include <functional>

#include "common/program_state.h"

class QLabel;
class QProgressBar;
class QToolButton;

namespace twinfold::ui {

class ProgressWindow : public QDialog {
    Q_OBJECT
  public:
    explicit ProgressWindow(ProgramState& state, QWidget* parent = nullptr);

    // What the window's buttons and events ask of the rest of the program.
    std::function<void()> AckBeep;
    std::function<void()> TogglePauseAll;

    void SetGauge(int percent);
    int Gauge() const;
    void SetPairText(const QString& text);
    void SetEntryText(const QString& text);
    QString PairText() const;
    QString EntryText() const;
    // The pause button's picture and hint, and the caption, follow the pause state.
    void SetPausedLook(bool paused, const QString& hint);

    // Timer_OtkSlash: runs only while the window is shown.
    bool CloseTimerRunning() const { return closeTimer_.isActive(); }
    void CloseTimerTick();

  signals:
    // After the window was hidden (also after a close): the status bar and the taskbar follow.
    void Hidden();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    // Shows the path in the label, cut in its middle when too long (the whole as its hint).
    void ShowPath(QLabel& label, const QString& text);
    ProgramState& state_;
    QTimer closeTimer_;
    QLabel* labelOK_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QString pairText_;  // whole, however the label cuts them
    QString entryText_;
    QProgressBar* gauge_ = nullptr;
    QToolButton* pause_ = nullptr;
};

}  // namespace twinfold::ui

#pragma once
// End aborts and Home pauses or resumes every run while the window is active, whichever control
// has the focus, except a text field, where the keys move the cursor.

#include <QObject>
#include <functional>

class QWidget;

namespace twinfold::ui {

class RunKeys : public QObject {
    Q_OBJECT
  public:
    RunKeys(const QWidget& window, std::function<void()> togglePauseAll,
            std::function<void()> abortAll, QObject* parent = nullptr);

    // Watch the keys of the whole application.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    const QWidget& window_;
    std::function<void()> togglePauseAll_;
    std::function<void()> abortAll_;
};

}  // namespace twinfold::ui

#pragma once
// The tray icon's menu PopupMenu_Tray: when the next run is, open the window, run all, pause or
// resume all, abort all, exit.

#include <QMenu>
#include <functional>
#include <string>
#include <vector>

#include "common/language_steps.h"
#include "ui/language_targets.h"

class QAction;

namespace twinfold::ui {

class TrayPopupMenu : public QMenu {
    Q_OBJECT
  public:
    struct Hooks {
        std::function<void()> open;
        std::function<void()> runAll;  // empty: "Синхронизировать все" stays disabled
        std::function<void()> togglePauseAll;
        std::function<void()> abortAll;
        std::function<void()> exit;
    };
    // The language steps whose texts name the entries.
    struct Steps {
        LanguageStep open;
        LanguageStep exit;
        LanguageStep runAll;
        LanguageStep abortAll;
    };

    explicit TrayPopupMenu(Hooks hooks, QWidget* parent = nullptr);

    void ShowPauseState(bool paused, const QString& text);
    void SetRunCommandsEnabled(bool enabled);
    // "Следующая синхронизация: 15.12.2026 02:00" at the top; empty hides it.
    void ShowNextRun(const QString& text);
    void AddLanguageTargets(std::vector<LanguageTarget>& targets, const Steps& steps);

  private:
    bool canRunAll_ = false;
    QAction* nextRun_ = nullptr;
    QAction* nextRunSeparator_ = nullptr;
    QAction* open_ = nullptr;
    QAction* runAll_ = nullptr;
    QAction* pause_ = nullptr;
    QAction* abort_ = nullptr;
    QAction* exit_ = nullptr;
};

}  // namespace twinfold::ui

/*
 * Builds every tray entry once in the constructor, each wired to an optional hook, and then only
 * updates them. ShowPauseState changes the pause entry's text and picture, ShowNextRun shows or
 * hides the info line at the top, and SetRunCommandsEnabled gates "run all". AddLanguageTargets
 * registers caption setters for four entries; the pause entry gets its text only from
 * ShowPauseState.
 */
#include "ui/tray_popup_menu.h"

#include "ui/pictures.h"

namespace twinfold::ui {

TrayPopupMenu::TrayPopupMenu(Hooks hooks, QWidget* parent) : QMenu(parent) {
    setObjectName("PopupMenu_Tray");
    // Actions start with an empty text and get captions later. An empty hook leaves the action
    // disabled, and the triggered lambda checks the hook again, so an empty function is never
    // called.
    auto add = [this](MenuPicture picture, const char* name, const std::function<void()>& hook) {
        QAction* action = addAction(MenuIcon(picture), QString());
        action->setObjectName(name);
        action->setEnabled(static_cast<bool>(hook));
        connect(action, &QAction::triggered, this, [hook] {
            if (hook) hook();
        });
        return action;
    };
    // Remembered so that SetRunCommandsEnabled(true) cannot enable "run all" when no hook was
    // given.
    canRunAll_ = static_cast<bool>(hooks.runAll);
    // Not a command: it says when the schedule runs next, where a tray shows no hint.
    nextRun_ = addAction(QString());
    nextRun_->setObjectName("Tray_NextRun");
    nextRun_->setEnabled(false);
    nextRun_->setVisible(false);
    nextRunSeparator_ = addSeparator();
    nextRunSeparator_->setVisible(false);
    open_ = add(MenuPicture::Open, "Tray_OtkrProg", hooks.open);
    addSeparator();
    runAll_ = add(MenuPicture::RunAll, "Tray_ZapuskZadanVse", hooks.runAll);
    pause_ = add(MenuPicture::Pause, "Tray_PauseZadanVse", hooks.togglePauseAll);
    abort_ = add(MenuPicture::Abort, "Tray_PrervZadanVse", hooks.abortAll);
    addSeparator();
    exit_ = add(MenuPicture::Exit, "Tray_Vihod", hooks.exit);
}

void TrayPopupMenu::ShowPauseState(bool paused, const QString& text) {
    pause_->setText(text);
    pause_->setIcon(MenuIcon(paused ? MenuPicture::Resume : MenuPicture::Pause));
}

void TrayPopupMenu::ShowNextRun(const QString& text) {
    // Repeating the same text does nothing. An empty text hides both the line and its separator,
    // and a non-empty one shows both.
    if (nextRun_->text() == text) return;
    nextRun_->setText(text);
    nextRun_->setVisible(!text.isEmpty());
    nextRunSeparator_->setVisible(!text.isEmpty());
}

void TrayPopupMenu::SetRunCommandsEnabled(bool enabled) {
    // Both conditions must hold: the caller allows running, and a runAll hook exists.
    runAll_->setEnabled(enabled && canRunAll_);
}

void TrayPopupMenu::AddLanguageTargets(std::vector<LanguageTarget>& targets, const Steps& steps) {
    auto caption = [&targets](LanguageStep step, QAction* action) {
        AddCaption(targets, step, [action](const QString& text) { action->setText(text); });
    };
    caption(steps.open, open_);
    caption(steps.exit, exit_);
    caption(steps.runAll, runAll_);
    caption(steps.abortAll, abort_);
}

}  // namespace twinfold::ui

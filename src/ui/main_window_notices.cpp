// The main window's notices: its sounds and boxes (the failures box with its list), the tray's
// hint with the next run, and turning autostart on from the notice about the schedule.

#include <QCheckBox>

#include "common/display_name.h"
#include "common/run_outcome.h"
#include "engine/deletion_guard.h"
#include "engine/file_ops.h"
#include "engine/run_texts.h"
#include "tasks/next_run.h"
#include "ui/deletion_list_dialog.h"
#include "ui/history_view.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/settings_page.h"

namespace twinfold::ui {

// ---- sounds and boxes ------------------------------------------------------------------------

void MainWindow::Sound(SoundKind kind) {
    // No setting is checked here: AckBeep tests UseSound before calling, while the other callers
    // in this file call it unconditionally.
    sounds_->Play(kind);
}

void MainWindow::AckBeep() {
    if (state_.settings.UseSound) Sound(SoundKind::Asterisk);
}

void MainWindow::WarningBox(const std::string& text, bool suppressible, BoxPicture picture) {
    // Only suppressible warnings obey ShowWarnings; a non-suppressible one always shows, and it
    // gets the Asterisk tone rather than Exclamation.
    if (suppressible && !state_.settings.ShowWarnings) return;
    Sound(suppressible ? SoundKind::Exclamation : SoundKind::Asterisk);
    boxes_->Show(BoxRequest{Q(state_.Language.AttentionCaption), PaddedBoxText(Q(text)), picture,
                            BoxButtons::Ok});
}

bool MainWindow::ConfirmBox(const std::string& text, bool warningTone) {
    // With warnings turned off the question is not asked and the result is true, so callers go
    // ahead as if the user had said Yes.
    if (!state_.settings.ShowWarnings) return true;
    Sound(warningTone ? SoundKind::Exclamation : SoundKind::Asterisk);
    // Closing the box without a button keeps the dialog's preset No for a YesNo box, so only an
    // explicit Yes returns true.
    return boxes_->Show(BoxRequest{Q(state_.Language.AttentionCaption), PaddedBoxText(Q(text)),
                                   BoxPicture::Neutral, BoxButtons::YesNo}) == BoxAnswer::Yes;
}

bool MainWindow::AskDefaultNo(const std::string& text) {
    // Unlike ConfirmBox, this ignores ShowWarnings: the question is always asked, and Enter lands
    // on No.
    Sound(SoundKind::Exclamation);
    BoxRequest request{Q(state_.Language.AttentionCaption), PaddedBoxText(Q(text)),
                       BoxPicture::Alarmed, BoxButtons::YesNo};
    request.defaultNo = true;
    return boxes_->Show(request) == BoxAnswer::Yes;
}

bool MainWindow::AskWithActions(const std::string& text, const std::string& yes,
                                const std::string& no) {
    Sound(SoundKind::Exclamation);
    BoxRequest request{Q(state_.Language.AttentionCaption), PaddedBoxText(Q(text)),
                       BoxPicture::Alarmed, BoxButtons::YesNo};
    request.defaultNo = true;
    // Empty captions fall back to the language's Yes and No texts inside the dialog.
    request.yesCaption = Q(yes);
    request.noCaption = Q(no);
    return boxes_->Show(request) == BoxAnswer::Yes;
}

void MainWindow::FailuresBox(const std::string& text, const std::vector<FailedEntry>& failures) {
    // With ShowWarnings off, neither the box nor the failures list appears.
    if (!state_.settings.ShowWarnings) return;
    Sound(SoundKind::Exclamation);
    BoxRequest request{Q(state_.Language.AttentionCaption), PaddedBoxText(Q(text)),
                       BoxPicture::Alarmed, BoxButtons::Ok};
    request.extraButton = Text(kShowFailuresRow);
    // Only the extra button goes on to open the list; Ok or closing the box ends here.
    if (boxes_->Show(request) != BoxAnswer::Extra) return;
    // The list stays open beside the window, so the user can work through it.
    if (failuresList_) failuresList_->close();
    auto* list = new FailuresDialog(Text(kShowFailuresRow), failures, this, Text(kCloseRow));
    // The dialog is not modal and has no other owner here, so it is deleted when the user closes
    // it; closing the previous list above also frees it.
    list->setAttribute(Qt::WA_DeleteOnClose);
    failuresList_ = list;
    list->show();
}

bool MainWindow::AskBigDeletion(const DeletionQuestion& question) {
    // A box as tall as a hundred names would leave the screen: it shows the first few, and the
    // whole list opens beside it, as often as asked, while the question waits.
    constexpr size_t kInTheBox = 10;
    // Example: 25 paths put the first 10 in the text, then one and-more line carrying the grouped
    // count 15.
    std::string text = question.text + "\r\r" + question.listTitle + ":";
    for (size_t i = 0; i < question.paths.size() && i < kInTheBox; ++i)
        text += "\r" + EscapeForDisplay(question.paths[i]);
    if (question.paths.size() > kInTheBox) {
        text += "\r" + FillIn(state_.Language.LangText(kAndMoreRow),
                              {GroupedCount(static_cast<int64_t>(question.paths.size() - kInTheBox),
                                            state_.Formats)});
    }
    BoxRequest request{Q(state_.Language.AttentionCaption), PaddedBoxText(Q(text)),
                       BoxPicture::Alarmed, BoxButtons::YesNo};
    request.defaultNo = true;
    request.yesCaption = Q(question.yes);
    request.noCaption = Q(question.no);
    // The show-all button appears only when the list in the text was cut short.
    if (question.paths.size() > kInTheBox) request.extraButton = Q(question.showAll);
    Sound(SoundKind::Exclamation);
    // The extra button accepts and closes the box, so the loop shows it again after the modal list
    // closes; the sound plays only once, before the loop.
    while (true) {
        const BoxAnswer answer = boxes_->Show(request);
        if (answer != BoxAnswer::Extra) return answer == BoxAnswer::Yes;
        DeletionListDialog list(Q(question.listTitle), question.paths, this, Text(kCloseRow));
        list.exec();
    }
}

// ---- tray -----------------------------------------------------------------------------------

void MainWindow::UpdateTrayHint(TDateTime now) {
    // The hint always begins with the program's name; the next-run line and the task's pair are
    // added only when FindNextRun finds a run.
    QString hint = "Velmor Twinfold";
    QString nextRun;
    if (const std::optional<NextRun> next = FindNextRun(state_.TaskList, now)) {
        nextRun = Text(kNextRunRow) + ": " + Q(DateText(next->when, state_.Formats)) + " " +
                  Q(ShortTimeText(next->when, state_.Formats));
        hint += "\n" + nextRun + "\n" + Q(PairText(next->task->Otkuda, next->task->Kuda, true));
    }
    // The tooltip is set only when its text changed.
    if (tray_.toolTip() != hint) tray_.setToolTip(hint);
    // When no run is found the menu gets an empty string.
    trayMenu_->ShowNextRun(nextRun);
}

void MainWindow::TurnAutoStartOn() {
    state_.settings.AutoStart = true;
    // The checkbox is looked up by object name; if it is not found, the setting is still turned on
    // and the shortcut updated.
    if (auto* box = settingsPage_->findChild<QCheckBox*>("Check_AutoZagr")) box->setChecked(true);
    UpdateAutoStartShortcut();
    // Marks the state as changed, so the new setting is saved along with the rest.
    state_.MarkModified();
}

}  // namespace twinfold::ui

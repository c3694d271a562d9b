// The main window's start when something is wrong: a step of its creation that failed, a data
// file that is there but did not load, and the changes a session's end had to keep beside it.

#include <QTimer>
#include <exception>

#include "common/language_table.h"
#include "platform/clock.h"
#include "store/data_file.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"

namespace twinfold::ui {

namespace {

const std::string kFifteenSpaces(15, ' ');

}  // namespace

void MainWindow::StartStep(int failedRow, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& failure) {
        WarningBox(state_.Language.LangText(failedRow) + ":\r\r" + kFifteenSpaces + failure.what(),
                   false, BoxPicture::Alarmed);
    }
}

void MainWindow::DataFileNotLoaded(DataFileResult result, const std::string& path) {
    // Until the user decides, nothing is written over the file: its tasks are not in memory.
    state_.UnreadDataFile = path;
    const LanguageTable& language = state_.Language;
    const int reasonRow = result == DataFileResult::OtherVersion ? kDataFileOtherVersionRow
                                                                 : kDataFileDamagedReasonRow;
    std::string keptAs;
    BoxRequest request;
    request.caption = Q(language.AttentionCaption);
    request.picture = BoxPicture::Alarmed;
    request.buttons = BoxButtons::YesNo;
    request.defaultNo = true;  // ending the program leaves everything as it is
    request.yesCaption = Q(language.LangText(kStartAnewRow));
    request.noCaption = Q(language.LangText(kExitRow));
    request.text = PaddedBoxText(Q(language.LangText(kDataFileNotLoadedRow) + " " + path + ":\r\r" +
                                   kFifteenSpaces + language.LangText(reasonRow) + ".\r\r" +
                                   kFifteenSpaces + language.LangText(kDamagedKeptAsRow) + " " +
                                   AsideFileName(path, "damaged", Now()) + "."));
    // Not a warning the settings may silence: the user's tasks are at stake.
    Sound(SoundKind::Exclamation);
    if (boxes_->Show(request) != BoxAnswer::Yes) {
        // The event loop is not running yet: the program ends as soon as it does.
        closingWithoutPrompt_ = true;
        QTimer::singleShot(0, this, [this] { Terminate(); });
        return;
    }
    const platform::Status moved = SetFileAside(path, "damaged", Now(), keptAs);
    if (!moved) {
        WarningBox(language.LangText(kCannotRenameRow) + " " + path + ":\r\r" + kFifteenSpaces +
                       moved.Message(),
                   false, BoxPicture::Alarmed);
        return;  // still never written: the changes of this session go to the recovery file
    }
    state_.UnreadDataFile.clear();
}

void MainWindow::OfferRecovery(const std::string& path) {
    const std::string recovery = RecoveryFilePath(path);
    const DataFilePlace place = FindDataFile(recovery);
    if (!place.exists) return;
    const LanguageTable& language = state_.Language;
    BoxRequest request;
    request.caption = Q(language.AttentionCaption);
    request.picture = BoxPicture::Neutral;
    request.buttons = BoxButtons::YesNo;
    request.text =
        PaddedBoxText(Q(language.LangText(kRecoveryFoundRow) + ":\r\r" + kFifteenSpaces + recovery +
                        "\r\r" + kFifteenSpaces + language.LangText(kRecoveryTakeRow) + "?"));
    Sound(SoundKind::Exclamation);
    std::string keptAs;
    if (boxes_->Show(request) != BoxAnswer::Yes) {
        // Asked once: the file stays beside the data file under a dated name.
        SetFileAside(recovery, "declined", Now(), keptAs);
        return;
    }
    ProgramState taken;
    if (LoadDataFile(taken, *this, recovery) != DataFileResult::Loaded) return;
    state_.settings = taken.settings;
    state_.window = taken.window;
    state_.TaskList = std::move(taken.TaskList);
    state_.MarkModified();
    // Once the data file holds them, the recovery file has done its work.
    if (SaveData()) SetFileAside(recovery, "taken", Now(), keptAs);
}

}  // namespace twinfold::ui

// The main window's language: the start-up language byte, the targets of every step, applying
// a language (the program's tables and the toolkit's own texts), choosing a language file and
// opening the help in the language in force.

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <type_traits>

#include "common/language_choice.h"
#include "common/language_file.h"
#include "common/language_steps.h"
#include "common/language_table.h"
#include "common/text_helpers.h"
#include "platform/places.h"
#include "ui/alert_window.h"
#include "ui/folder_panes.h"
#include "ui/main_window.h"
#include "ui/programs_page.h"
#include "ui/qt_text.h"
#include "ui/settings_page.h"
#include "ui/status_panels.h"
#include "ui/tasks_page.h"
#include "ui/tray_popup_menu.h"

namespace twinfold::ui {

namespace {

constexpr int kRowOpenLanguageFile = 26;
constexpr int kTabCaptionWidth = 25;
constexpr int kLanguageNameRow = 0;

}  // namespace

void MainWindow::ReadLanguageByte() {
    QFile file(QDir(env_.currentDir).filePath("yazik.txt"));
    if (!file.open(QIODevice::ReadOnly)) return;
    languageByteRead_ = true;
    char byte = 0;
    if (file.read(&byte, 1) != 1) return;
    startupLanguageIndex_ = static_cast<uint8_t>(byte);
    if (startupLanguageIndex_ <= 2) state_.settings.LanguageIndex = startupLanguageIndex_;
}

void MainWindow::BuildLanguageTargets() {
    languageTargets_.assign(kLanguageApplySteps.size(), nullptr);
    auto target = [this](LanguageStep step, std::function<void(const QString&)> put) {
        AddCaption(languageTargets_, step, std::move(put));
    };
    auto tab = [this](int index) {
        return [this, index](const QString& text) {
            pages_->setTabText(index, Q(CenterPad(text.toStdString(), kTabCaptionWidth)));
            // The padding is for the eye; a screen reader says the caption alone.
            pages_->tabBar()->setAccessibleTabName(index, text.trimmed());
        };
    };
    auto hint = [this](int which) {
        return [this, which](const QString& text) {
            alertHints_[static_cast<size_t>(which)] = Q(SpacePad(text.toStdString()));
            alert_->SetHints(alertHints_[0], alertHints_[1], alertHints_[2], alertHints_[3]);
        };
    };
    auto caption = [](auto* control) {
        return [control](const QString& text) {
            control->setText(text);
            if constexpr (std::is_base_of_v<QWidget, std::remove_pointer_t<decltype(control)>>)
                control->setAccessibleName(text);
        };
    };
    target(LanguageStep::ChooseSkin, caption(skinButton_));
    target(LanguageStep::PopupClose, hint(0));
    target(LanguageStep::PopupNext, hint(1));
    target(LanguageStep::PopupPrevious, hint(2));
    target(LanguageStep::DeleteTask, hint(3));
    target(LanguageStep::PopupOf,
           [this](const QString& text) { alert_->SetPositionFormat("%d " + text + " %d"); });
    target(LanguageStep::SyncPage, tab(0));
    target(LanguageStep::TasksPage, tab(1));
    target(LanguageStep::SettingsPage, tab(2));
    target(LanguageStep::ProgramsPage, [this, tabText = tab(3)](const QString& text) {
        tabText(text);
        programsPage_->SetHeading(text);
    });
    target(LanguageStep::PauseAll, [this](const QString&) { PauseStateChanged(pausedLook_); });
    target(LanguageStep::Help, caption(helpButton_));
    target(LanguageStep::Thanks, caption(thanksButton_));
    target(LanguageStep::Site, caption(siteButton_));
    trayMenu_->AddLanguageTargets(languageTargets_, {LanguageStep::TrayOpen, LanguageStep::TrayExit,
                                                     LanguageStep::RunAll, LanguageStep::AbortAll});
    programsPage_->AddLanguageTargets(languageTargets_, LanguageStep::FirstProgram,
                                      LanguageStep::OtherPrograms);
    settingsPage_->AddLanguageTargets(languageTargets_);
    tasksPage_->AddLanguageTargets(languageTargets_);
    panes_->AddLanguageTargets(languageTargets_);  // after the others: it keeps theirs
}

std::string MainWindow::ResolveLanguageFile(const std::string& name) const {
    // Tests give the window a program folder of its own; the program looks in its folders.
    if (env_.programDir.empty()) return LanguageFilePath(name);
    if (name.find_first_not_of(' ') == std::string::npos) return {};
    return name.find('/') != std::string::npos ? name : state_.ProgramDir + "/" + name;
}

void MainWindow::ApplyLanguage() {
    ++languageApplications_;
    const LanguageLoad load = LoadLanguageAndFormats(
        state_.settings, state_.Language, state_.Formats, systemFormats_,
        [this](const std::string& name) { return ResolveLanguageFile(name); });
    // A language file speaks its own language; the boxes' buttons then keep the toolkit's.
    buttonTexts_ = ButtonTextsFor(!load.fromFile);
    boxes_->SetButtonTexts(buttonTexts_);
    toolkitTexts_.Apply(ToolkitLanguage(state_.settings.LanguageIndex, load.fromFile));
    if (load.errorLine != 0) WarningBox(LanguageLoadErrorText(load), true, BoxPicture::Alarmed);
    status_->SetCredit(Text(kCreditRow));
    settingsPage_->ShowFileLanguage(load.fromFile ? Text(kLanguageNameRow) : QString());
    settingsPage_->ShowLaterCaptions(state_.Language);
    tasksPage_->ShowLaterCaptions(state_.Language);
    const int failedLine = ApplyLanguageSteps(
        state_.Language, [this](size_t step, const std::vector<std::string>& texts) {
            if (languageTargets_[step]) languageTargets_[step](texts);
        });
    if (failedLine != 0) WarningBox(LanguageAccessErrorText(failedLine), true, BoxPicture::Alarmed);
    settingsPage_->ShowVersionTexts(state_.Language);
    // The tab bar's scroll buttons, shown only when the tabs do not fit, speak the language in
    // force too (the toolkit names them in its own).
    for (QToolButton* scroll : pages_->tabBar()->findChildren<QToolButton*>()) {
        if (scroll->objectName() == "ScrollLeftButton")
            scroll->setAccessibleName(Text(kScrollTabsLeftRow));
        else if (scroll->objectName() == "ScrollRightButton")
            scroll->setAccessibleName(Text(kScrollTabsRightRow));
    }
    UpdateStatusClock();
}

void MainWindow::ChooseLanguageFile() {
    const QString current = Q(settingsPage_->ChosenLanguageFile());
    const QFileInfo info(current);
    const QString programDir = Q(state_.ProgramDir);
    const QString folder = current.contains('/') ? info.path() : programDir;
    AckBeep();
    const QString picked =
        env_.pickLanguageFile
            ? env_.pickLanguageFile(Text(kRowOpenLanguageFile), folder, info.fileName())
            : QFileDialog::getOpenFileName(this, Text(kRowOpenLanguageFile),
                                           QDir(folder).filePath(info.fileName()),
                                           "Language (*.lng);;All files (*)");
    AckBeep();
    if (picked.isEmpty() || !QFileInfo::exists(picked)) return;
    const QFileInfo chosen(picked);
    // A file among the program's own (beside it, or installed with it) is kept by its bare
    // name, so a moved copy still finds it. Folder names differ by case here.
    const QString folderPicked = QDir(chosen.absolutePath()).absolutePath();
    const bool programFile = folderPicked == QDir(programDir).absolutePath() ||
                             folderPicked == QDir(Q(platform::InstalledDataDir())).absolutePath();
    settingsPage_->ShowLanguageFile((programFile ? chosen.fileName() : picked).toStdString());
}

void MainWindow::ShowHelp() {
    OpenHelp(this, env_.currentDir, env_.openUrl ? env_.openUrl : UrlOpener([](const QUrl& u) {
                 return QDesktopServices::openUrl(u);
             }),
             toolkitTexts_.Language());
    AckBeep();
}

void MainWindow::BuildHelpKey() {
    // F1 opens the help from every page, as the settings page's button does.
    auto* key = new QShortcut(QKeySequence::HelpContents, this);
    key->setObjectName("Shortcut_Help");
    connect(key, &QShortcut::activated, this, &MainWindow::ShowHelp);
}

}  // namespace twinfold::ui

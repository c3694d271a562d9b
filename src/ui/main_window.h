#pragma once
// The main window TAAForm1: the four pages, the status bar, the tray icon, the start-up and
// closing sequence, and the program's boxes, sounds, pop-ups and progress displays (it is the
// logic's UserInterface).

#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "common/user_interface.h"
#include "notify/popup_queue.h"
#include "panes/file_system_monitor.h"
#include "platform/termination_signals.h"
#include "store/data_file.h"
#include "ui/help.h"
#include "ui/language_targets.h"
#include "ui/message_box.h"
#include "ui/settings_page.h"
#include "ui/sounds.h"
#include "ui/status_panels.h"
#include "ui/taskbar_progress.h"
#include "ui/tasks_page.h"
#include "ui/toolkit_translations.h"
#include "ui/tray_popup_menu.h"
#include "ui/versions_dialog.h"

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace twinfold::ui {

class AlertWindow;
class FolderPanes;
class MainThreadPump;
class ProgramsPage;
class ProgressWindow;
class RunKeys;
class ScheduleNoticeBar;
class SessionKeeper;

// Where the run driver, the run commands, the scheduler and the folder panes plug in. An empty
// hook leaves its command disabled.
struct WindowHooks {
    std::function<void()> SchedulerTick;   // once a second, after the clock and the remaining times
    std::function<void()> RunAll;          // "Синхронизировать все"
    std::function<void()> TogglePauseAll;  // Home, the tray menu, the progress window's button
    std::function<void()> AbortAll;        // End, the tray menu
    // The directory-change monitor, at creation, handing its calls to the queue; empty: the
    // system's. A failure (an exception, or none made) leaves the panes without live updates.
    std::function<std::unique_ptr<panes::IFileSystemMonitor>(panes::MainThreadQueue)> CreateMonitor;
    std::function<void()> FillPanes;  // both folder panes, last step of creation
    std::function<void(const std::string&)> FolderCreated;  // a folder the engine made
    // The tasks page's commands (see TasksPageHooks); RunAll, pause and abort come from above.
    TasksPageHooks tasks;
};

// What the window takes from outside; tests replace the parts that would reach the desktop.
struct MainWindowEnvironment {
    std::string programDir;  // empty: the platform's program folder
    QString currentDir;  // where yazik.txt and the help file are looked up; empty: the process's
    std::optional<bool> trayAvailable;      // empty: ask the desktop
    std::optional<std::string> localeName;  // chooses the first language; empty: the session's
    std::shared_ptr<BoxPresenter> boxes;
    std::shared_ptr<SoundPlayer> sounds;
    UrlOpener openUrl;  // empty: the desktop's
    // The open dialog of Button_lang (title, folder, file name) → the path picked, empty when
    // cancelled; empty: the toolkit's dialog.
    std::function<QString(const QString&, const QString&, const QString&)> pickLanguageFile;
    std::string executablePath;      // the autostart entry starts this; empty: the running program
    std::function<TDateTime()> now;  // empty: the system clock
    int statusTickMs = 0;            // the period of the status tick; 0: once a second
    // The program's state folder: the history starts with the run log's last week, and the
    // notice about the schedule remembers there that it was dismissed. Empty: neither.
    std::optional<std::string> stateDir;
    std::function<bool()> serviceEnabled;  // the background service; empty: the system's
    // SIGTERM and SIGHUP caught since the program started; empty: from the window's creation.
    std::shared_ptr<platform::TerminationSignals> terminationSignals;
    std::function<void()> terminate;  // ends the program; empty: leaves the event loop
    WindowHooks hooks;
};

class MainWindow : public QMainWindow, public UserInterface {
    Q_OBJECT
  public:
    static constexpr int kStatusPanel3Width = StatusPanels::kClockWidth;
    static constexpr int kStatusTickMs = 1000;
    static constexpr int kCloseProgramMs = 60 * 1000;

    // Runs the creation sequence: language, data file, skin, pop-up style.
    MainWindow(ProgramState& state, ProgressWindow& progress, MainWindowEnvironment environment);
    ~MainWindow() override;

    // The program entry's show: the window, or with StartInTray only the first-paint work,
    // which puts the program in the tray.
    void ShowAtStart();
    // The one-time work of the first paint; later calls do nothing.
    void FirstPaint();
    bool FirstPaintPending() const { return firstPaintPending_; }
    uint8_t StartupLanguageIndex() const { return startupLanguageIndex_; }
    int LanguageApplications() const { return languageApplications_; }

    // UserInterface
    void WarningBox(const std::string& text, bool suppressible, BoxPicture picture) override;
    bool ConfirmBox(const std::string& text, bool warningTone) override;
    bool AskDefaultNo(const std::string& text) override;
    bool AskWithActions(const std::string& text, const std::string& yes,
                        const std::string& no) override;
    void FailuresBox(const std::string& text, const std::vector<FailedEntry>& failures) override;
    // The first entries in the box, all of them in a list behind "Показать все"; No the default.
    bool AskBigDeletion(const DeletionQuestion& question) override;
    void AckBeep() override;
    bool ProgressShown() override { return progressShown_; }
    bool MainWindowVisible() override { return isVisible() && !isMinimized(); }
    void ShowCurrentEntry(const std::string& folder, const std::string& name) override;
    void ShowProgress(int percent, int64_t done, int64_t total) override;
    void FolderCreated(const std::string& path) override;
    void EntryWarning(const std::string& path, const std::string& text) override;
    void EntryFailed(FailedAction action, const std::string& path,
                     const std::string& reason) override;
    void ProcessPendingEvents() override;
    void RunOnMainThread(std::function<void()> call) override;
    void PopupQueued() override;
    void OpenProgressDisplay() override;
    void CloseProgressDisplay() override;
    void PauseStateChanged(bool paused) override;
    void RunCommandsEnabledChanged(bool enabled) override;
    void HistoryAppended(bool selectNewRow) override;
    void HistoryChanged() override;
    void TaskListChanged() override;

    // Displays of the status bar.
    void HideStatusProgress();
    void UpdateStatusClock();
    // Adds one message to the pop-up window and shows it.
    void DisplayPopup(const QString& html);

    // Writes the data file (SaveDataFile). A file that was there but could not be read at start
    // is never written: the user is told why and the changes stay unsaved.
    bool SaveData();
    // The same without a box; false when not saved.
    bool SaveDataQuietly();
    // The unsaved state to the recovery file beside the data file; true when written.
    bool SaveRecovery();
    // Saves what is unsaved now; true when nothing is left unsaved.
    bool KeepChanges();
    // A SIGTERM, a SIGHUP or the session's end: saves and closes without asking.
    void EndSession();

    // The language, the skin and the pop-up style.
    void ApplyLanguage();
    // The help in the language in force ("Инструкция" and F1 on every page).
    void ShowHelp();
    // Button_PrimNastrClick: the page's values applied and saved.
    void ApplySettings();
    // The autostart entry written or removed as AutoStart says.
    void UpdateAutoStartShortcut();
    // Button_langClick: a language file picked into Edit_lang, applied only by ApplySettings.
    void ChooseLanguageFile();
    // The handler of a check-mark menu item that changes a setting at once (the menus of the
    // task list and the folder panes): the page follows and the data are marked modified.
    void SettingMenuToggled(SettingsPage::MenuSetting which, bool on);
    void ApplyAlertStyle(int skinIndex);
    void ChooseSkin();

    // The tray.
    void HideToTray();
    void RestoreFromTray();
    bool TrayAvailable() const { return trayAvailable_; }

    // Timer_CloseProg: the program ends a minute later without asking (armed by the scheduler
    // once the start-up synchronisations are done).
    void StartCloseTimer();

    // One tick of Timer_Status.
    void StatusTick();
    // One tick of the pop-up timer.
    void PopupTick();

    // Parts the tests look at.
    AlertWindow& Alert() { return *alert_; }
    ProgressWindow& Progress() { return progress_; }
    QSystemTrayIcon& Tray() { return tray_; }
    QTabWidget& Pages() { return *pages_; }
    SettingsPage& SettingsTab() { return *settingsPage_; }
    TasksPage& TasksTab() { return *tasksPage_; }
    QSplitter& PaneSplitter() { return *splitter_; }
    QWidget& LeftPane() { return *leftPane_; }
    FolderPanes& Panes() { return *panes_; }
    panes::IFileSystemMonitor* Monitor() { return monitor_.get(); }
    QLabel& StatusPanel1() { return *status_->panel1; }
    QLabel& StatusPanel2() { return *status_->panel2; }
    QLabel& StatusPanel3() { return *status_->panel3; }
    QProgressBar& Gauge1() { return *status_->gauge; }
    QMenu& TrayMenu() { return *trayMenu_; }
    // The notice that the schedule runs only while the program does; null without a state
    // folder.
    ScheduleNoticeBar* ScheduleNotice() { return scheduleNotice_; }
    // The failures list opened from the run's closing box, while it is open.
    QDialog* FailuresList() { return failuresList_; }
    const QTimer& StatusTimer() const { return statusTimer_; }
    const QTimer& PopupTimer() const { return popupTimer_; }
    const QTimer& CloseTimer() const { return closeTimer_; }
    TaskbarProgress& Taskbar() { return taskbar_; }
    // "Версии" of a pair (none: the first the tasks or the history know); the dialog stays
    // open beside the window until closed.
    void OpenVersions(const std::string& source, const std::string& destination);
    VersionsDialog* Versions() { return versionsDialog_; }
    // What SplitterEx_CopyMoved does after a drag of the pane splitter.
    void SplitterMoved();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // A step of the window's creation: a failure is told with its reason, and the window goes
    // on with what it has.
    void StartStep(int failedRow, const std::function<void()>& step);
    // A data file that is there but did not load is never replaced: the user starts anew
    // (the file kept under another name) or ends the program.
    void DataFileNotLoaded(DataFileResult result, const std::string& path);
    // Changes a session's end could not save, taken instead of the data file if the user wants.
    void OfferRecovery(const std::string& path);
    void BuildPages();
    void BuildStatusBar();
    void BuildTray();
    void BuildHelpKey();
    SettingsPage* BuildSettingsPage();
    void BuildLanguageTargets();
    void CreateMonitor();
    std::string ResolveLanguageFile(const std::string& name) const;
    void ReadLanguageByte();
    void SetLeftPaneWidth(int width);
    bool FormCloseQuery();
    void FormClose();
    void Terminate();
    void OnProgressHidden();
    void Sound(SoundKind kind);
    // The tray's hint: the program and its next scheduled run.
    void UpdateTrayHint(TDateTime now);
    void TurnAutoStartOn();
    void OpenWebPage(const QUrl& url);
    QString Text(int row) const;
    TDateTime Now() const;

    ProgramState& state_;
    ProgressWindow& progress_;
    MainWindowEnvironment env_;
    std::shared_ptr<BoxPresenter> boxes_;
    std::shared_ptr<SoundPlayer> sounds_;
    std::unique_ptr<AlertWindow> alert_;
    TaskbarProgress taskbar_;
    PopupPacer pacer_;
    // FFileSystemMonitor: released before the trees and the handler it calls; its queue outlives
    // it.
    std::unique_ptr<MainThreadPump> pump_;
    std::unique_ptr<panes::IFileSystemMonitor> monitor_;

    bool firstPaintPending_ = false;
    uint8_t startupLanguageIndex_ = 0;
    bool languageByteRead_ = false;  // yazik.txt was there
    // What each step of applying a language puts its texts on; empty: nothing shown yet.
    std::vector<LanguageTarget> languageTargets_;
    std::array<QString, 4> alertHints_;  // close, next, previous, delete
    int languageApplications_ = 0;
    bool trayAvailable_ = false;
    bool closingWithoutPrompt_ = false;
    std::atomic<bool> progressShown_{false};

    QTimer statusTimer_;
    QTimer popupTimer_;
    QTimer closeTimer_;

    QTabWidget* pages_ = nullptr;
    QWidget* syncPage_ = nullptr;
    TasksPage* tasksPage_ = nullptr;
    SettingsPage* settingsPage_ = nullptr;
    ProgramsPage* programsPage_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* leftPane_ = nullptr;
    QWidget* rightPane_ = nullptr;
    FolderPanes* panes_ = nullptr;
    std::unique_ptr<StatusPanels> status_;
    QPushButton* skinButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QPushButton* thanksButton_ = nullptr;
    QPushButton* siteButton_ = nullptr;

    QSystemTrayIcon tray_;
    TrayPopupMenu* trayMenu_ = nullptr;
    RunKeys* runKeys_ = nullptr;
    std::unique_ptr<SessionKeeper> session_;
    ScheduleNoticeBar* scheduleNotice_ = nullptr;  // on the tasks page
    QPointer<QDialog> failuresList_;
    QPointer<VersionsDialog> versionsDialog_;
    bool pausedLook_ = false;
    int runFailures_ = 0;  // entries failed in the run going on, shown in the status bar
    ButtonTexts buttonTexts_;
    ToolkitTranslations toolkitTexts_;
    TextFormats systemFormats_;  // the locale's forms, which an English window takes
};

}  // namespace twinfold::ui

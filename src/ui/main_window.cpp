#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/language_choice.h"
#include "common/language_file.h"
#include "common/language_steps.h"
#include "common/language_table.h"
#include "common/run_outcome.h"
#include "common/text_helpers.h"
#include "engine/file_ops.h"
#include "engine/run_logging.h"
#include "notify/alert_style.h"
#include "platform/autostart.h"
#include "platform/clock.h"
#include "platform/places.h"
#include "platform/system_locale.h"
#include "platform/user_service.h"
#include "store/data_file.h"
#include "tasks/schedule.h"
#include "ui/alert_window.h"
#include "ui/folder_panes.h"
#include "ui/main_thread_pump.h"
#include "ui/pictures.h"
#include "ui/programs_page.h"
#include "ui/progress_window.h"
#include "ui/qt_text.h"
#include "ui/run_keys.h"
#include "ui/schedule_notice_bar.h"
#include "ui/session_keeper.h"
#include "ui/settings_page.h"
#include "ui/skins.h"
#include "ui/status_panels.h"
#include "ui/tray_popup_menu.h"
#include "ui/versions_dialog.h"

namespace twinfold::ui {

namespace {

// Rows of the language table used by the frame.
constexpr int kRowChooseSkin = 21;
constexpr int kRowSavePrompt = 117;

constexpr int kDesignWidth = 1047;
constexpr int kDesignHeight = 714;
constexpr int kDesignLeftPane = 500;
constexpr int kSplitterWidth = 5;
constexpr int kMinimumLeftPane = 260;
constexpr int kLeftPaneSnapEdge = 250;

}  // namespace

MainWindow::MainWindow(ProgramState& state, ProgressWindow& progress,
                       MainWindowEnvironment environment)
    : state_(state),
      progress_(progress),
      env_(std::move(environment)),
      boxes_(env_.boxes ? env_.boxes : std::make_shared<DialogBoxPresenter>(this)),
      sounds_(env_.sounds ? env_.sounds : std::make_shared<DesktopSoundPlayer>()),
      alert_(std::make_unique<AlertWindow>()),
      systemFormats_(state.Formats) {
    EnsureUiResources();
    setObjectName("TAAForm1");
    setWindowTitle("Velmor Twinfold");
    setWindowIcon(ProgramIcon());
    trayAvailable_ = env_.trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable());
    if (env_.currentDir.isEmpty()) env_.currentDir = QDir::currentPath();

    BuildPages();
    BuildStatusBar();
    BuildTray();
    BuildHelpKey();
    BuildLanguageTargets();
    setMinimumSize(kDesignWidth, kDesignHeight);
    resize(kDesignWidth, kDesignHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }

    statusTimer_.setInterval(env_.statusTickMs > 0 ? env_.statusTickMs : kStatusTickMs);
    // A timer never fires again while its own handler runs, and the tick may open a box or run a
    // task (both turn the events in a loop of their own): the tick is posted, so the timer keeps
    // firing under any box, question or run, and the clock, the schedule and the pop-ups go on.
    connect(&statusTimer_, &QTimer::timeout, this, &MainWindow::StatusTick, Qt::QueuedConnection);
    popupTimer_.setInterval(kPopupIntervalMs);
    connect(&popupTimer_, &QTimer::timeout, this, &MainWindow::PopupTick);
    closeTimer_.setInterval(kCloseProgramMs);
    closeTimer_.setSingleShot(true);
    connect(&closeTimer_, &QTimer::timeout, this, [this] {
        state_.AbortRequested = true;
        state_.SyncRunning = false;
        if (session_) session_->FinalSave();  // nobody is asked: what is unsaved is kept
        closingWithoutPrompt_ = true;
        Terminate();
    });

    progress_.AckBeep = [this] { AckBeep(); };
    progress_.TogglePauseAll = env_.hooks.TogglePauseAll;
    connect(&progress_, &ProgressWindow::Hidden, this, &MainWindow::OnProgressHidden);

    // The creation sequence; the order matters: the language before any text is shown, the
    // data file before the skin and the language it names.
    firstPaintPending_ = true;
    pages_->setCurrentIndex(1);
    state_.ProgramDir = env_.programDir.empty() ? platform::ProgramDir() : env_.programDir;
    runKeys_ = new RunKeys(*this, env_.hooks.TogglePauseAll, env_.hooks.AbortAll, this);
    qApp->installEventFilter(runKeys_);
    CreateMonitor();
    ReadLanguageByte();
    StartStep(kLanguageNotAppliedRow, [this] { ApplyLanguage(); });
    const std::string dataPath = DataFilePath(state_.ProgramDir);
    DataFileResult loaded = DataFileResult::Missing;
    try {
        loaded = LoadDataFile(state_, *this, dataPath, /*tellDamaged=*/false);
    } catch (const std::exception& failure) {
        // A load that broke off is a file that is there but unread: it is never written over,
        // and the desktop's language is not taken as on a first start.
        state_.UnreadDataFile = dataPath;
        WarningBox(state_.Language.LangText(kDataFileUnreadableRow) + " " + dataPath + ":\r\r" +
                       std::string(15, ' ') + failure.what(),
                   false, BoxPicture::Alarmed);
        loaded = DataFileResult::Unreadable;
    }
    if (loaded == DataFileResult::Damaged || loaded == DataFileResult::OtherVersion)
        DataFileNotLoaded(loaded, dataPath);
    else
        OfferRecovery(dataPath);
    if (loaded == DataFileResult::Missing && !languageByteRead_) {
        // The very first start: nobody chose a language yet, so the desktop's decides.
        const LanguageChoice choice =
            LanguageForLocale(env_.localeName.value_or(platform::MessagesLocaleName()));
        state_.settings.LanguageIndex = choice.LanguageIndex;
        state_.settings.LanguageFile = choice.LanguageFile;
    }
    SetLeftPaneWidth(state_.window.PanelCopy1Width);
    StartStep(kSkinNotAppliedRow, [this] { ApplySkin(state_.settings.SkinIndex); });
    ApplyAlertStyle(state_.settings.SkinIndex);
    // A language file named by the data file (or the locale) is applied too, not only a
    // built-in table other than the one yazik.txt chose.
    if (state_.settings.LanguageIndex != startupLanguageIndex_ ||
        state_.settings.LanguageFile.find_first_not_of(' ') != std::string::npos)
        StartStep(kLanguageNotAppliedRow, [this] { ApplyLanguage(); });
    panes_->FillDrives();
    panes_->WatchVolumes();
    if (env_.hooks.FillPanes) env_.hooks.FillPanes();

    statusTimer_.start();
    UpdateStatusClock();
    if (env_.stateDir) {
        // "Did last night's backup work?": the runs of the last week, the daemon's too.
        LoadRecentHistory(state_, RunLog(*env_.stateDir), Now());
        tasksPage_->HistoryChanged();
        scheduleNotice_ = new ScheduleNoticeBar(
            state_, *env_.stateDir,
            env_.serviceEnabled ? env_.serviceEnabled
                                : [] { return platform::UserServiceEnabled(); },
            [this] { TurnAutoStartOn(); });
        tasksPage_->ShowNoticeBar(scheduleNotice_);
    }
    UpdateTrayHint(Now());
    session_ = std::make_unique<SessionKeeper>(
        state_,
        [this](ChangeKeeper::Tell tell) {
            return tell == ChangeKeeper::Tell::User ? SaveData() : SaveDataQuietly();
        },
        [this] { return SaveRecovery(); },
        [this] {
            closingWithoutPrompt_ = true;
            close();
        },
        env_.terminationSignals);
}

MainWindow::~MainWindow() {
    session_.reset();
    qApp->removeEventFilter(runKeys_);
    tray_.hide();
    // No change may reach the trees once they start to go.
    panes_->UseMonitor(nullptr);
    pump_->Close();
    monitor_.reset();
}

void MainWindow::CreateMonitor() {
    pump_ = std::make_unique<MainThreadPump>();
    try {
        monitor_ = env_.hooks.CreateMonitor ? env_.hooks.CreateMonitor(pump_->Queue())
                                            : panes::CreateFileSystemMonitor(pump_->Queue());
    } catch (const std::exception&) {
        monitor_.reset();  // the system refused a change queue: the trees just do not follow
    }
    panes_->UseMonitor(monitor_.get());
}

TDateTime MainWindow::Now() const {
    return env_.now ? env_.now() : platform::SystemClock().Now();
}

QString MainWindow::Text(int row) const {
    return Q(state_.Language.LangText(row));
}

// ---- building the frame ----------------------------------------------------------------------

void MainWindow::BuildPages() {
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl");
    pages_->setDocumentMode(true);

    syncPage_ = new QWidget;
    syncPage_->setObjectName("TabSheet_Sync");
    splitter_ = new QSplitter(Qt::Horizontal, syncPage_);
    splitter_->setObjectName("SplitterEx_Copy");
    splitter_->setHandleWidth(kSplitterWidth);
    splitter_->setChildrenCollapsible(false);
    // The correction below runs once the drag ends, as the splitter of the program always did.
    splitter_->setOpaqueResize(false);
    panes_ = new FolderPanes(state_, *this, this);
    leftPane_ = &panes_->Left();
    rightPane_ = &panes_->Right();
    panes_->menuHooks = {
        env_.hooks.TogglePauseAll, env_.hooks.AbortAll,
        [this](SettingsPage::MenuSetting which, bool on) { SettingMenuToggled(which, on); },
        [this](const std::string& source, const std::string& destination) {
            OpenVersions(source, destination);
        }};
    splitter_->addWidget(leftPane_);
    splitter_->addWidget(rightPane_);
    splitter_->setStretchFactor(1, 1);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });
    auto* syncLayout = new QVBoxLayout(syncPage_);
    syncLayout->setContentsMargins(6, 6, 6, 6);
    syncLayout->addWidget(splitter_);

    TasksPageHooks tasks = env_.hooks.tasks;
    tasks.RunAll = env_.hooks.RunAll;
    tasks.TogglePauseAll = env_.hooks.TogglePauseAll;
    tasks.AbortAll = env_.hooks.AbortAll;
    tasks.ClearHistory = [this, clear = env_.hooks.tasks.ClearHistory] {
        if (clear) clear();
        alert_->CloseAlert();  // the messages waiting in the pop-up go with the history
    };
    tasksPage_ = new TasksPage(
        state_, *this, std::move(tasks), [this] { return Now(); },
        [this](QLineEdit& field) { panes_->ChooseFolder(field); });
    connect(tasksPage_, &TasksPage::MenuSettingToggled, this, &MainWindow::SettingMenuToggled);
    connect(tasksPage_, &TasksPage::VersionsRequested, this, &MainWindow::OpenVersions);
    connect(&tasksPage_->ApplyButton(), &QPushButton::clicked, this, &MainWindow::ApplySettings);
    settingsPage_ = BuildSettingsPage();
    programsPage_ = new ProgramsPage([this](int number) { OpenWebPage(OtherProgramPage(number)); },
                                     [this] { return siteButton_->text(); });

    pages_->addTab(syncPage_, QString());
    pages_->addTab(tasksPage_, QString());
    pages_->addTab(settingsPage_, QString());
    pages_->addTab(programsPage_, QString());
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0) state_.window.ActivePageIndex = static_cast<uint8_t>(index);
    });
    setCentralWidget(pages_);
    pages_->installEventFilter(this);
}

void MainWindow::OpenVersions(const std::string& source, const std::string& destination) {
    if (versionsDialog_) versionsDialog_->close();
    VersionsDialogEnvironment environment;
    environment.ui = this;
    environment.stateDir = env_.stateDir;
    environment.now = [this] { return Now(); };
    environment.pickFolder = [this](const QString&, const QString& start) {
        return panes_->PickFolder(versionsDialog_ ? static_cast<QWidget*>(versionsDialog_) : this,
                                  start);
    };
    auto* dialog = new VersionsDialog(state_, std::move(environment), source, destination, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    versionsDialog_ = dialog;
    AckBeep();
    dialog->show();
}

SettingsPage* MainWindow::BuildSettingsPage() {
    auto* page = new SettingsPage(state_.settings);
    page->SetDeletionLimits(state_.deletionLimits);
    page->SetVersionsSizeSources(
        [this] {
            std::vector<std::string> destinations;
            for (const TaskPtr& task : state_.TaskList) destinations.push_back(task->Kuda);
            return destinations;
        },
        [this](int64_t bytes) { return Q(SizeText(bytes, state_.Language, state_.Formats)); });
    skinButton_ = page->SkinButton();
    helpButton_ = page->HelpButton();
    thanksButton_ = page->ThanksButton();
    siteButton_ = page->SiteButton();
    connect(skinButton_, &QPushButton::clicked, this, &MainWindow::ChooseSkin);
    connect(helpButton_, &QPushButton::clicked, this, &MainWindow::ShowHelp);
    connect(thanksButton_, &QPushButton::clicked, this, [this] { OpenWebPage(QUrl(kThanksPage)); });
    connect(siteButton_, &QPushButton::clicked, this, [this] { OpenWebPage(QUrl(kMakerSite)); });
    connect(page->ApplyButton(), &QPushButton::clicked, this, &MainWindow::ApplySettings);
    connect(page->LanguageFileButton(), &QPushButton::clicked, this,
            &MainWindow::ChooseLanguageFile);
    return page;
}

void MainWindow::BuildStatusBar() {
    status_ = std::make_unique<StatusPanels>(*statusBar());
}

void MainWindow::BuildTray() {
    trayMenu_ =
        new TrayPopupMenu({[this] { RestoreFromTray(); }, env_.hooks.RunAll,
                           env_.hooks.TogglePauseAll, env_.hooks.AbortAll, [this] { close(); }},
                          this);
    tray_.setIcon(ProgramIcon());
    tray_.setToolTip("Velmor Twinfold");
    tray_.setContextMenu(trayMenu_);
    connect(&tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Desktops here mostly open tray programs with one click; both bring it back.
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                    RestoreFromTray();
            });
}

// ---- language, skin, pop-up style ------------------------------------------------------------

void MainWindow::ApplySettings() {
    Settings& s = state_.settings;
    const std::string chosenFile = settingsPage_->ChosenLanguageFile();
    const uint8_t chosenIndex = settingsPage_->ChosenLanguageIndex();
    if (chosenFile != s.LanguageFile || chosenIndex != s.LanguageIndex) {
        s.LanguageIndex = chosenIndex;
        s.LanguageFile = chosenFile;
        ApplyLanguage();
        syncPage_->update();
        // A file that failed is forgotten; the field says so rather than retrying it each time.
        settingsPage_->ShowLanguageFile(s.LanguageFile);
    }
    settingsPage_->TakeSettings();
    ApplyAlertStyle(s.SkinIndex);
    UpdateAutoStartShortcut();
    SaveDataFile(state_, *this, DataFilePath(state_.ProgramDir));
    alert_->SetDisplaySeconds(s.PopupSeconds);
    AckBeep();
}

void MainWindow::UpdateAutoStartShortcut() {
    const std::string path = platform::AutoStartEntryPath();
    std::string executable = env_.executablePath;
    if (executable.empty()) executable = platform::ExecutablePath();
    const platform::Status status =
        state_.settings.AutoStart
            ? platform::WriteAutoStartEntry(path, executable, state_.ProgramDir)
            : platform::RemoveAutoStartEntry(path);
    // The user asked for it just now: a failure is told, whatever the warning setting.
    if (!status.ok()) WarningBox(path + "\r" + status.Message(), false, BoxPicture::Alarmed);
}

void MainWindow::SettingMenuToggled(SettingsPage::MenuSetting which, bool on) {
    settingsPage_->TakeFromMenu(which, on);
    state_.MarkModified();
}

void MainWindow::ApplyAlertStyle(int skinIndex) {
    AlertSize size{550, 160};
    // The screen the window is on, which need not be the primary one.
    QScreen* screen = this->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen != nullptr)
        size = AlertSizeForScreen(screen->geometry().width(), screen->geometry().height());
    alert_->SetAlertStyle(AlertStyleForSkin(skinIndex), size);
}

void MainWindow::ChooseSkin() {
    AckBeep();
    SkinChooserDialog dialog(state_.settings.SkinIndex, Text(kRowChooseSkin), buttonTexts_, this);
    if (dialog.exec() == QDialog::Accepted && ApplySkin(dialog.SelectedIndex())) {
        state_.settings.SkinIndex = static_cast<uint8_t>(dialog.SelectedIndex());
        state_.MarkModified();
    }
    AckBeep();
}

// ---- start -----------------------------------------------------------------------------------

void MainWindow::ShowAtStart() {
    if (state_.settings.StartInTray)
        FirstPaint();
    else
        show();
}

void MainWindow::FirstPaint() {
    if (!firstPaintPending_) return;
    firstPaintPending_ = false;
    pages_->setCurrentIndex(1);
    const TDateTime now = Now();
    for (const TaskPtr& task : state_.TaskList) RecalcRemaining(*task, now);
    settingsPage_->ShowSettings();
    alert_->SetDisplaySeconds(state_.settings.PopupSeconds);
    if (state_.settings.StartInTray) {
        if (trayAvailable_)
            HideToTray();
        else
            showMinimized();  // no tray to come back from: the taskbar button stays
    }
    state_.StartupRunPending = state_.settings.RunAllAtStart;
    const int saved = state_.window.SavedPageIndex;
    pages_->setCurrentIndex(saved < pages_->count() ? saved : 1);
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::Paint && firstPaintPending_) FirstPaint();
    return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The page control covers the window; whichever paints first starts the first-paint work.
    if (firstPaintPending_)
        QTimer::singleShot(0, this, [this] {
            if (firstPaintPending_) FirstPaint();
        });
}

// ---- keys, closing ---------------------------------------------------------------------------

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched == pages_ && firstPaintPending_) FirstPaint();
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::FormCloseQuery() {
    state_.AbortRequested = true;
    state_.SyncRunning = false;
    if (!state_.Modified) return true;
    Sound(SoundKind::Exclamation);
    BoxRequest request;
    request.caption = Q(state_.Language.AttentionCaption);
    request.text = PaddedBoxText(Text(kRowSavePrompt) + "?");
    request.picture = BoxPicture::Neutral;
    request.buttons = BoxButtons::YesNoCancel;
    switch (boxes_->Show(request)) {
        case BoxAnswer::Yes:
            // A save that fails has told the user why; closing then would lose the changes.
            return SaveData();
        case BoxAnswer::No:
            return true;
        case BoxAnswer::Cancel:
        case BoxAnswer::Ok:
        case BoxAnswer::Extra:
        case BoxAnswer::SecondExtra:
            break;
    }
    return false;
}

bool MainWindow::SaveData() {
    return SaveDataFile(state_, *this, DataFilePath(state_.ProgramDir));
}

bool MainWindow::SaveDataQuietly() {
    std::string reason;
    return SaveDataFileQuietly(state_, DataFilePath(state_.ProgramDir), reason);
}

bool MainWindow::SaveRecovery() {
    // Nobody may be there to read a box: the next start offers the file.
    return SaveRecoveryFile(state_, DataFilePath(state_.ProgramDir)).ok();
}

bool MainWindow::KeepChanges() {
    return session_->KeepChanges();
}

void MainWindow::EndSession() {
    session_->EndSession();
}

void MainWindow::FormClose() {
    state_.AbortRequested = true;
    state_.SyncRunning = false;
    Terminate();
}

void MainWindow::Terminate() {
    tray_.hide();
    alert_->hide();
    if (env_.terminate)
        env_.terminate();
    else
        QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!closingWithoutPrompt_ && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    FormClose();
}

// ---- layout, tray ----------------------------------------------------------------------------

void MainWindow::SetLeftPaneWidth(int width) {
    const int total = splitter_->width() > 0 ? splitter_->width() : width * 2;
    splitter_->setSizes({width, std::max(1, total - width - kSplitterWidth)});
    state_.window.PanelCopy1Width = width;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    SetLeftPaneWidth(width() / 2);
    status_->panel1->setFixedWidth(std::max(0, (width() - kStatusPanel3Width) / 3));
}

void MainWindow::SplitterMoved() {
    const int left = rightPane_->mapTo(this, QPoint(0, 0)).x();
    const int window = width();
    splitter_->setEnabled(false);
    const int twoThirds = static_cast<int>(window * 0.66);
    if (left > twoThirds + 10)
        SetLeftPaneWidth(twoThirds);
    else if (left < kLeftPaneSnapEdge)
        SetLeftPaneWidth(kMinimumLeftPane);
    else
        state_.window.PanelCopy1Width = leftPane_->width();
    state_.MarkModified();
    splitter_->setEnabled(true);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
        trayAvailable_) {
        // Hiding inside the state change confuses some window managers; do it right after.
        QTimer::singleShot(0, this, [this] {
            if (windowState() & Qt::WindowMinimized) HideToTray();
        });
    }
}

void MainWindow::HideToTray() {
    if (!trayAvailable_) {
        showMinimized();
        return;
    }
    hide();
    tray_.show();
}

void MainWindow::RestoreFromTray() {
    tray_.hide();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::StartCloseTimer() {
    closeTimer_.start();
}

void MainWindow::OpenWebPage(const QUrl& url) {
    if (env_.openUrl)
        env_.openUrl(url);
    else
        QDesktopServices::openUrl(url);
    AckBeep();
}

// ---- progress --------------------------------------------------------------------------------

void MainWindow::OpenProgressDisplay() {
    state_.SyncInterrupted = false;
    if (!status_->gauge->isVisible() && !progress_.isVisible())
        state_.progress.Reset(state_.progress.Total());
    progressShown_ = true;
    if (state_.settings.ShowWarnings) {
        progress_.setWindowFlag(Qt::WindowStaysOnTopHint, state_.settings.MainThreadCopy);
        progress_.SetGauge(0);
        taskbar_.SetValue(0);
        progress_.show();
        progress_.repaint();
        return;
    }
    const int percent = state_.progress.Percent();
    status_->gauge->setValue(percent);
    taskbar_.SetValue(percent);
    status_->ShowGauge();
}

void MainWindow::CloseProgressDisplay() {
    progress_.hide();
}

void MainWindow::ShowProgress(int percent, int64_t, int64_t) {
    const bool window = progress_.isVisible();
    const bool gauge = status_->gauge->isVisible();
    if (window) progress_.SetGauge(percent);
    if (gauge) status_->gauge->setValue(std::clamp(percent, 0, 100));
    if (window || gauge) taskbar_.SetValue(percent);
    ProcessPendingEvents();
}

void MainWindow::ShowCurrentEntry(const std::string& folder, const std::string& name) {
    if (progress_.isVisible()) {
        // A replaced file comes without its folder: the label keeps the folder pair.
        if (!folder.empty()) progress_.SetPairText(Q(folder));
        progress_.SetEntryText(Q(name));
    }
    if (status_->gauge->isVisible()) status_->panel1->setText(Q(name));
}

void MainWindow::OnProgressHidden() {
    taskbar_.SetValue(100);
    status_->gauge->setValue(100);
    ProcessPendingEvents();
    HideStatusProgress();
    taskbar_.SetValue(0);
    status_->gauge->setValue(0);
    ProcessPendingEvents();
}

void MainWindow::HideStatusProgress() {
    status_->HideGauge();
    // The count of the run's failures stays until the next run starts.
    if (runFailures_ > 0)
        status_->panel1->setText(Text(kFailedCountRow) + " = " + QString::number(runFailures_));
    taskbar_.SetValue(0);
    progressShown_ = progress_.isVisible();
    ProcessPendingEvents();
}

void MainWindow::UpdateStatusClock() {
    status_->SetClock(Now(), state_.Language, state_.Formats);
}

void MainWindow::PauseStateChanged(bool paused) {
    pausedLook_ = paused;
    trayMenu_->ShowPauseState(paused, Text(paused ? kPausedAllRow : kRunningAllRow));
    // The hint names the state the runs are in, as the caption beside it does.
    progress_.SetPausedLook(
        paused, Q(SpacePad(state_.Language.LangText(paused ? kPausedAllRow : kRunningAllRow))));
    tasksPage_->ShowPauseState(paused);
}

void MainWindow::RunCommandsEnabledChanged(bool enabled) {
    if (!enabled) runFailures_ = 0;  // a new run counts its own failures
    tasksPage_->SetRunCommandsEnabled(enabled);
    trayMenu_->SetRunCommandsEnabled(enabled);
}

void MainWindow::HistoryAppended(bool selectNewRow) {
    tasksPage_->HistoryAppended(selectNewRow);
    // A run that did not happen says so where the eye goes first, until the next run.
    if (state_.HistoryList.empty()) return;
    const HistoryPtr& latest = state_.HistoryList.back();
    if (latest->outcome.result == RunResult::Refused) {
        const QString text = Text(kNotRunRow) + ": " + Q(latest->Puti);
        status_->panel1->setText(text);
        status_->panel1->setToolTip(text);
    }
}

void MainWindow::HistoryChanged() {
    tasksPage_->HistoryChanged();
}

void MainWindow::TaskListChanged() {
    tasksPage_->TaskListChanged();
}

// ---- the rest of the user interface ----------------------------------------------------------

void MainWindow::FolderCreated(const std::string& path) {
    panes_->FolderCreated(path);
    if (env_.hooks.FolderCreated) env_.hooks.FolderCreated(path);
}

void MainWindow::EntryFailed(FailedAction, const std::string& path, const std::string& reason) {
    // The run's own report lists the failures; the status bar counts them meanwhile, with the
    // latest one whole in its hint.
    ++runFailures_;
    status_->panel1->setText(Text(kFailedCountRow) + " = " + QString::number(runFailures_));
    status_->panel1->setToolTip(Q(path) + " — " + Q(reason));
}

void MainWindow::EntryWarning(const std::string& path, const std::string& text) {
    // No failure to count: the latest warning is shown whole in the status bar's hint.
    status_->panel1->setToolTip(Q(path) + " — " + Q(text));
}

void MainWindow::ProcessPendingEvents() {
    QCoreApplication::processEvents();
}

void MainWindow::RunOnMainThread(std::function<void()> call) {
    QMetaObject::invokeMethod(
        this, [call = std::move(call)] { call(); }, Qt::QueuedConnection);
}

// ---- timers ----------------------------------------------------------------------------------

void MainWindow::StatusTick() {
    UpdateStatusClock();
    // The scheduler's tick recomputes the remaining times itself.
    if (!env_.hooks.SchedulerTick) {
        for (const TaskPtr& task : state_.TaskList) RecalcRemaining(*task, Now());
    }
    if (status_->gauge->isVisible() && (status_->gauge->value() > 98 || state_.SyncInterrupted))
        HideStatusProgress();
    if (isVisible() && progress_.isVisible() && isActiveWindow()) {
        progress_.raise();
        progress_.activateWindow();
    }
    PopupQueued();  // reports queued without a word still come
    if (env_.hooks.SchedulerTick) env_.hooks.SchedulerTick();
    tasksPage_->Tick();
    const TDateTime now = Now();
    UpdateTrayHint(now);
    // A bar on the tasks page, which waits there without stopping anything.
    if (scheduleNotice_) scheduleNotice_->Check(now);
}

void MainWindow::PopupQueued() {
    pacer_.Wake(state_.PopupQueue);
    if (pacer_.Running() && !popupTimer_.isActive()) popupTimer_.start();
}

void MainWindow::PopupTick() {
    pacer_.Tick(state_.PopupQueue,
                [this](const std::string& html) { DisplayPopup(QString::fromStdString(html)); });
    if (!pacer_.Running()) popupTimer_.stop();
}

void MainWindow::DisplayPopup(const QString& html) {
    alert_->AddMessage(html);
}

}  // namespace twinfold::ui

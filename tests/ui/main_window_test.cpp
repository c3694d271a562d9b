// The window program on the offscreen platform: start, first paint, closing, keys, tray, pop-ups,
// progress displays, boxes and the frame's layout rules.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <memory>

#include "common/date_time.h"
#include "common/language_file.h"
#include "common/language_table.h"
#include "platform/status.h"
#include "store/data_file.h"
#include "store/data_file_locks.h"
#include "support/silent_ui.h"
#include "support/silent_window.h"
#include "ui/alert_window.h"
#include "ui/help.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/progress_window.h"
#include "ui/settings_page.h"
#include "ui/single_window.h"
#include "ui/skins.h"
#include "ui/task_list_view.h"
#include "ui/tasks_page.h"

using namespace twinfold;
using namespace twinfold::ui;

namespace {

using testing::RecordingBoxes;
using testing::RecordingSounds;

// 2024-03-05 12:00, a Tuesday.
const TDateTime kNow = EncodeDate(2024, 3, 5) + EncodeTime(12, 0, 0);

// Gives each test its own temporary folder and program state, plus recorders and counters that
// take the place of boxes, sounds, URL opening, process termination and the run hooks. Create
// wires all of these into the window's environment. Members are destroyed in reverse order of
// declaration, so the window goes before the progress window it holds a reference to, and the
// folder goes last.
struct Harness {
    // The folder serves as both the program directory and the current directory unless Create is
    // given another program directory, and QTemporaryDir removes it when the harness is destroyed.
    QTemporaryDir dir;
    ProgramState state;
    // The recorder is shared with the window's environment, so after a call the test can read each
    // box that was shown and preload the answers the next boxes return.
    std::shared_ptr<RecordingBoxes> boxes = std::make_shared<RecordingBoxes>();
    std::shared_ptr<RecordingSounds> sounds = std::make_shared<RecordingSounds>();
    // Collects every URL the window asks to open. The callback always reports success, so no open
    // ever fails here.
    std::vector<QUrl> opened;
    // Each counter is raised by the callback Create installs: terminate, AbortAll, TogglePauseAll
    // and SchedulerTick. Tests compare them to count those calls.
    int terminated = 0;
    int aborts = 0;
    int pauses = 0;
    int ticks = 0;
    // Created inside Create from the same state before the window, because the window is built
    // with a reference to it.
    std::unique_ptr<ProgressWindow> progress;
    std::unique_ptr<MainWindow> window;

    // Passed as the environment's locale name. startLanguage replaces it per row before Create,
    // and later changes have no effect on a window already built.
    std::string locale = "ru_RU.UTF-8";
    // Copied into the environment when Create runs, so it must be set before then.
    // chooseLanguageFile sets it to a lambda that captures its own variable by reference, so later
    // changes to that variable are still seen.
    std::function<QString(const QString&, const QString&, const QString&)> pick;

    // Resolves the data file inside the temporary folder. That folder is also the default program
    // directory, so a file written here is the one the window loads at start.
    std::string DataPath() const { return DataFilePath(dir.path().toStdString()); }

    // Writes yazik.txt as exactly one raw byte. If the open fails, QVERIFY records the failure and
    // returns from this helper only, and the calling test continues.
    void WriteLanguageByte(char byte) {
        QFile file(dir.filePath("yazik.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(&byte, 1);
    }

    // Builds a fresh ProgramState, lets the caller set only the fields it cares about, and saves
    // it through a silent UI. Every other field keeps its default when the window loads it.
    void WriteDataFile(const std::function<void(ProgramState&)>& fill) {
        ProgramState saved;
        fill(saved);
        testing::SilentUserInterface ui;
        QVERIFY(SaveDataFile(saved, ui, DataPath()));
    }

    // Assembles the environment and constructs the window. An empty programDir means the temporary
    // folder, and closingKeepsChangesWhenTheSaveFails passes a folder that does not exist. The
    // clock is pinned to kNow so that clock text and due times are fixed.
    MainWindow& Create(bool trayAvailable = true, std::string programDir = {}) {
        MainWindowEnvironment env;
        env.programDir = programDir.empty() ? dir.path().toStdString() : programDir;
        env.currentDir = dir.path();
        env.trayAvailable = trayAvailable;
        env.localeName = locale;
        env.pickLanguageFile = pick;
        // A fixed executable path. autoStartEntry expects exactly this path, quoted, on the Exec
        // line of the autostart entry.
        env.executablePath = "/usr/bin/velmor-twinfold";
        env.boxes = boxes;
        env.sounds = sounds;
        // Captures this, which holds because the window it is given to is a member of the same
        // harness and is destroyed with it.
        env.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        env.now = [] { return kNow; };
        // Counts terminations instead of ending the test process, so a close that would quit can
        // still be checked.
        env.terminate = [this] { ++terminated; };
        env.hooks.AbortAll = [this] { ++aborts; };
        env.hooks.TogglePauseAll = [this] { ++pauses; };
        env.hooks.SchedulerTick = [this] { ++ticks; };
        progress = std::make_unique<ProgressWindow>(state);
        window = std::make_unique<MainWindow>(state, *progress, std::move(env));
        return *window;
    }

    // Shows and activates the window for tests that need real visibility, focus or minimising. On
    // the offscreen platform a failed exposure wait only logs a warning and does not fail the
    // test.
    MainWindow& CreateShown(bool trayAvailable = true) {
        MainWindow& w = Create(trayAvailable);
        w.show();
        w.activateWindow();
        if (!QTest::qWaitForWindowExposed(&w)) qWarning("window not exposed");
        return w;
    }
};

// Shorthand used by the settings-page tests.
SettingsPage& Page(MainWindow& w) {
    return w.SettingsTab();
}

// Takes row 23 of a built-in table as the caption expected on the first tab. The length is passed
// explicitly, so the conversion does not depend on a terminator.
QString SyncTabCaption(const BuiltInTable& table) {
    return QString::fromUtf8(table[23].data(), static_cast<int>(table[23].size()));
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Each row describes the start-up inputs (a yazik.txt byte, a data file's index and file, the
    // locale) and the expected outcome. The value -1 means that input is absent, and an empty
    // syncTab means the caption is taken from the final language's built-in table.
    void startLanguage_data() {
        QTest::addColumn<int>("languageByte");  // -1: no yazik.txt
        QTest::addColumn<int>("dataLanguage");  // -1: no data file
        QTest::addColumn<QString>("dataFile");  // the data file's LanguageFile
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("applications");
        QTest::addColumn<int>("finalLanguage");
        QTest::addColumn<QString>("finalFile");
        QTest::addColumn<QString>("syncTab");
        // Expected captions are read from the tables themselves, so the rows carry no copies of
        // table text.
        const QString russian = SyncTabCaption(kRussianTable);
        const QString ukrainian = SyncTabCaption(kUkrainianTable);
        const QString english = "Synchronisation";
        const QString en = "en_GB.UTF-8";
        const QString ru = "ru_RU.UTF-8";
        // For example, with no byte, no data file and an English locale, the row expects two
        // applications, index 0 and English.lng in force, with the English caption.
        QTest::newRow("nothing, Russian locale") << -1 << -1 << "" << ru << 1 << 0 << "" << russian;
        QTest::newRow("nothing, Ukrainian locale") << -1 << -1 << ""
                                                   << "uk_UA.UTF-8" << 2 << 2 << "" << ukrainian;
        QTest::newRow("nothing, English locale")
            << -1 << -1 << "" << en << 2 << 0 << "English.lng" << english;
        QTest::newRow("nothing, no locale") << -1 << -1 << ""
                                            << "" << 2 << 0 << "English.lng" << english;
        // This row leaves syncTab empty, so the test derives it from built-in language 1, the
        // expected final index.
        QTest::newRow("byte 1, English locale") << 1 << -1 << "" << en << 1 << 1 << ""
                                                << "";
        QTest::newRow("byte 1, data file 2") << 1 << 2 << "" << en << 2 << 2 << "" << ukrainian;
        QTest::newRow("both 2") << 2 << 2 << "" << ru << 1 << 2 << "" << ukrainian;
        // A byte of 7 is out of range for this row's expectations: index 0 and the Russian caption
        // with a Russian locale.
        QTest::newRow("byte above 2") << 7 << -1 << "" << ru << 2 << 0 << "" << russian;
        QTest::newRow("saved Russian wins over the locale")
            << -1 << 0 << "" << en << 1 << 0 << "" << russian;
        // A saved language file applies even where the index matches the byte.
        QTest::newRow("saved English.lng")
            << -1 << 0 << "English.lng" << ru << 2 << 0 << "English.lng" << english;
        // Gone.lng is never written, so the saved name points at nothing. The row expects the name
        // dropped and the saved index 2 used.
        QTest::newRow("saved file that is gone")
            << -1 << 2 << "Gone.lng" << en << 2 << 2 << "" << ukrainian;
    }
    // Runs one start-up scenario per row and checks how many applications happened, which language
    // index and file ended in the settings, and the first tab's caption.
    void startLanguage() {
        QFETCH(int, languageByte);
        QFETCH(int, dataLanguage);
        QFETCH(QString, dataFile);
        QFETCH(QString, locale);
        QFETCH(int, applications);
        QFETCH(int, finalLanguage);
        QFETCH(QString, finalFile);
        QFETCH(QString, syncTab);
        Harness h;
        h.locale = locale.toStdString();
        // English.lng is present in every row. Whether it is used depends only on the other
        // inputs.
        QVERIFY(QFile::copy(QString(TWINFOLD_SOURCE_DIR) + "/lang/English.lng",
                            h.dir.filePath("English.lng")));
        if (languageByte >= 0) h.WriteLanguageByte(static_cast<char>(languageByte));
        if (dataLanguage >= 0)
            h.WriteDataFile([&](ProgramState& s) {
                s.settings.LanguageIndex = static_cast<uint8_t>(dataLanguage);
                s.settings.LanguageFile = dataFile.toStdString();
            });
        MainWindow& w = h.Create();
        QCOMPARE(w.LanguageApplications(), applications);
        QCOMPARE(int(h.state.settings.LanguageIndex), finalLanguage);
        QCOMPARE(QString::fromStdString(h.state.settings.LanguageFile), finalFile);
        // Only rows that expect a built-in language leave syncTab empty, so dereferencing
        // BuiltInLanguage for finalLanguage is expected to find a table.
        if (syncTab.isEmpty()) syncTab = SyncTabCaption(*BuiltInLanguage(finalLanguage));
        // Tab captions are compared trimmed because the tab text carries padding.
        QCOMPARE(w.Pages().tabText(0).trimmed(), syncTab);
        QCOMPARE(h.state.ProgramDir, h.dir.path().toStdString());
        // The window has not been shown yet, so its first paint is still pending.
        QVERIFY(w.FirstPaintPending());
        // The boxes speak the table's language: Russian buttons, or the toolkit's own.
        QCOMPARE(h.boxes->texts.yes, finalFile.isEmpty() ? QString::fromUtf8("&Да") : QString());
        // Across all rows, including the missing Gone.lng, no box is expected at start.
        QVERIFY(h.boxes->shown.empty());
    }

    // A file that fails the checks: the access error names the line, the built-in table takes
    // over, and the file is forgotten; a row too long for its control stops the apply there.
    void languageFileFailures_data() {
        // Each row supplies the bytes of a language file and the one-based line the access error
        // should name. It also gives the file name expected to remain in the settings, the tab
        // caption and the first day name.
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("finalFile");
        QTest::addColumn<QString>("syncTab");
        QTest::addColumn<QString>("monday");
        // Builds a variant of English.lng: it drops the first two bytes, decodes the rest as
        // UTF-16 and splits it on CRLF. The line at zero-based index i is handed to the edit
        // callback.
        auto file = [](const std::function<void(int, QString&)>& edit) {
            QFile english(QString(TWINFOLD_SOURCE_DIR) + "/lang/English.lng");
            english.open(QIODevice::ReadOnly);
            const QByteArray bytes = english.readAll().mid(2);
            QStringList lines = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()),
                                                   bytes.size() / 2)
                                    .split("\r\n");
            // The file ends with CRLF, so splitting leaves an empty last element. Removing it
            // keeps the rejoined text ending in a single CRLF.
            lines.removeLast();
            for (int i = 0; i < lines.size(); ++i) edit(i, lines[i]);
            const QString text = lines.join("\r\n") + "\r\n";
            // The edited text goes back out as raw UTF-16 code units in the host's byte order, two
            // bytes per character, with the two dropped bytes left out.
            return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        };
        const QString russianTab = SyncTabCaption(kRussianTable);
        // Row 56 of the Russian table is the Monday name the tests expect in DayNames[0] once the
        // built-in table takes over.
        const QString russianMonday = QString::fromUtf8(kRussianTable[56].data());
        QTest::newRow("empty line 10") << file([](int i, QString& l) {
            if (i == 9) l.clear();
        }) << 10 << "" << russianTab << russianMonday;
        QTest::newRow("181 characters on line 3") << file([](int i, QString& l) {
            if (i == 2) l = QString(181, 'x');
        }) << 3 << "" << russianTab << russianMonday;
        // Line 57 fits a file but not a weekday: the apply stops before any caption changes.
        QTest::newRow("line 57 of 16 characters") << file([](int i, QString& l) {
            if (i == 56) l = QString(16, 'd');
        }) << 57 << "Mine.lng" << russianTab << "";
    }
    // Puts the crafted file beside a data file that names it and expects exactly one box. Its text
    // must equal the padded access error for the row's line.
    void languageFileFailures() {
        QFETCH(QByteArray, contents);
        QFETCH(int, line);
        QFETCH(QString, finalFile);
        QFETCH(QString, syncTab);
        QFETCH(QString, monday);
        Harness h;
        QFile file(h.dir.filePath("Mine.lng"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        h.WriteDataFile([](ProgramState& s) { s.settings.LanguageFile = "Mine.lng"; });
        MainWindow& w = h.Create();
        QCOMPARE(int(h.boxes->shown.size()), 1);
        QCOMPARE(h.boxes->shown[0].text,
                 PaddedBoxText(QString::fromStdString(LanguageAccessErrorText(line))));
        QCOMPARE(QString::fromStdString(h.state.settings.LanguageFile), finalFile);
        QCOMPARE(w.Pages().tabText(0).trimmed(), syncTab);
        QCOMPARE(QString::fromStdString(h.state.Language.DayNames[0]), monday);
    }

    // yazik.txt decides the language of the loading messages.
    void damagedDataFileSpeaksTheLanguageOfTheByte() {
        Harness h;
        h.WriteLanguageByte(1);
        QFile file(QString::fromStdString(h.DataPath()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a data file at all");
        file.close();
        h.Create();
        QCOMPARE(int(h.boxes->shown.size()), 1);
        QCOMPARE(h.boxes->shown[0].caption.toStdString(), std::string((*BuiltInLanguage(1))[1]));
        QCOMPARE(h.boxes->shown[0].picture, BoxPicture::Alarmed);
        QCOMPARE(h.sounds->played, std::vector<SoundKind>{SoundKind::Exclamation});
    }

    // Saves page index 2, a pane width, RunAllAtStart and a seven-second pop-up time, together
    // with one task due at the same clock time one day after kNow.
    void firstPaint() {
        Harness h;
        h.WriteDataFile([](ProgramState& s) {
            s.window.ActivePageIndex = 2;
            s.window.PanelCopy1Width = 333;
            s.settings.RunAllAtStart = true;
            s.settings.PopupSeconds = 7;
            auto task = std::make_shared<AListZadan>();
            task->Otkuda = "/a";
            task->Kuda = "/b";
            task->Date = EncodeDate(2024, 3, 6);
            task->Time = EncodeTime(12, 0, 0);
            s.TaskList.push_back(task);
        });
        MainWindow& w = h.Create();
        // Before the first paint, the tasks page shows and the start-up run is not yet pending.
        QCOMPARE(w.Pages().currentIndex(), 1);  // the tasks page until the first paint
        QVERIFY(!h.state.StartupRunPending);
        w.show();
        QTRY_VERIFY(!w.FirstPaintPending());
        QCOMPARE(w.Pages().currentIndex(), 2);  // the page saved last time
        QVERIFY(h.state.StartupRunPending);
        // Seven seconds from the settings become 7000 ms of display time.
        QCOMPARE(w.Alert().DisplayMs(), 7000);
        QCOMPARE(int(h.state.TaskList.size()), 1);
        // The task is due exactly one day after kNow, and the test expects Ostal to hold that gap
        // as 1.0.
        QCOMPARE(h.state.TaskList[0]->Ostal, 1.0);
        // Only once.
        w.Pages().setCurrentIndex(0);
        // A second FirstPaint must leave alone the page the user has since picked, which proves
        // the first-paint work runs once.
        w.FirstPaint();
        QCOMPARE(w.Pages().currentIndex(), 0);
    }

    void startInTray_data() {
        QTest::addColumn<bool>("trayAvailable");
        QTest::newRow("tray") << true;
        QTest::newRow("no tray") << false;
    }
    // StartInTray is saved in the data file. ShowAtStart must clear the pending first paint in
    // both rows, then either hide to the tray or, with no tray, show minimised.
    void startInTray() {
        QFETCH(bool, trayAvailable);
        Harness h;
        h.WriteDataFile([](ProgramState& s) { s.settings.StartInTray = true; });
        MainWindow& w = h.Create(trayAvailable);
        w.ShowAtStart();
        QVERIFY(!w.FirstPaintPending());
        if (trayAvailable) {
            QVERIFY(!w.isVisible());
            QVERIFY(w.Tray().isVisible());
        } else {
            // Hidden with no tray icon it could never be reached again: it starts minimised.
            QVERIFY(w.isVisible());
            QVERIFY(w.isMinimized());
            QVERIFY(!w.Tray().isVisible());
        }
    }

    // Minimising with a tray hides the window and shows the icon. The tray menu's open action,
    // found by object name, brings it back unminimised and hides the icon again.
    void minimiseHidesToTrayAndComesBack() {
        Harness h;
        MainWindow& w = h.CreateShown(true);
        w.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(w.Tray().isVisible());
        w.TrayMenu().findChild<QAction*>("Tray_OtkrProg")->trigger();  // "Открыть"
        QVERIFY(w.isVisible());
        QVERIFY(!w.isMinimized());
        QVERIFY(!w.Tray().isVisible());
    }

    // A fixed wait is used because nothing should change. Without a tray the window must stay
    // visible and the icon must stay hidden.
    void minimiseWithoutTrayStaysReachable() {
        Harness h;
        MainWindow& w = h.CreateShown(false);
        w.setWindowState(Qt::WindowMinimized);
        QTest::qWait(50);
        QVERIFY(w.isVisible());
        QVERIFY(!w.Tray().isVisible());
    }

    // Only visible, non-separator actions are collected, so the hidden next-run line does not
    // appear in the expected captions.
    void trayMenu() {
        Harness h;
        MainWindow& w = h.Create();
        QStringList captions;
        // With no task to run, the line that says when the next one runs is not shown.
        for (QAction* action : w.TrayMenu().actions())
            if (!action->isSeparator() && action->isVisible()) captions << action->text();
        QCOMPARE(captions, (QStringList{"Открыть", "Синхронизировать все", "В работе все",
                                        "Прервать все", "Выход"}));
        auto find = [&](const char* name) { return w.TrayMenu().findChild<QAction*>(name); };
        // The run-all action stays disabled because the environment sets no run hooks beyond
        // abort, pause and scheduler tick.
        QVERIFY(!find("Tray_ZapuskZadanVse")->isEnabled());  // no run driver plugged in
        find("Tray_PauseZadanVse")->trigger();
        find("Tray_PrervZadanVse")->trigger();
        // Each trigger must reach its hook exactly once.
        QCOMPARE(h.pauses, 1);
        QCOMPARE(h.aborts, 1);
        // Reporting a paused state must switch the pause action's caption.
        w.PauseStateChanged(true);
        QCOMPARE(find("Tray_PauseZadanVse")->text(), QString("На паузе все"));
    }

    // Each row gives whether the data is modified and the answer queued for the save prompt. It
    // also gives whether the close succeeds and whether the data file is written.
    void closing_data() {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");  // BoxAnswer
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("written");
        QTest::newRow("unmodified") << false << int(BoxAnswer::Yes) << true << false;
        QTest::newRow("yes") << true << int(BoxAnswer::Yes) << true << true;
        QTest::newRow("no") << true << int(BoxAnswer::No) << true << false;
        QTest::newRow("cancel") << true << int(BoxAnswer::Cancel) << false << false;
    }
    // A running synchronisation is faked before the close. The answer queue holds one answer,
    // which only the save prompt consumes, and only when the data is modified.
    void closing() {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, written);
        Harness h;
        MainWindow& w = h.CreateShown();
        h.state.Modified = modified;
        h.state.SyncRunning = true;
        h.boxes->answers = {BoxAnswer(answer)};
        // close() reports whether the window accepted the close. Termination is expected exactly
        // when it did.
        QCOMPARE(w.close(), closes);
        QCOMPARE(h.terminated, closes ? 1 : 0);
        QVERIFY(h.state.AbortRequested);  // a running synchronisation stops even on Cancel
        QVERIFY(!h.state.SyncRunning);
        // The temporary folder starts with no data file, so its presence afterwards means the
        // close wrote one.
        QCOMPARE(QFile::exists(QString::fromStdString(h.DataPath())), written);
        QCOMPARE(int(h.boxes->shown.size()), modified ? 1 : 0);
        if (modified) {
            QCOMPARE(h.boxes->shown[0].buttons, BoxButtons::YesNoCancel);
            QCOMPARE(h.boxes->shown[0].text.trimmed(),
                     QString("Сохранить изменения до закрытия программы?"));
            QCOMPARE(h.sounds->played.front(), SoundKind::Exclamation);
        }
    }

    // Answering Yes when the file cannot be written keeps the program open with its changes.
    void closingKeepsChangesWhenTheSaveFails() {
        // The program directory points at a folder that does not exist, so the save after Yes
        // cannot succeed.
        Harness h;
        MainWindow& w = h.Create(true, h.dir.filePath("missing/folder").toStdString());
        h.state.Modified = true;
        h.boxes->answers = {BoxAnswer::Yes};
        QVERIFY(!w.close());
        QCOMPARE(h.terminated, 0);
        QVERIFY(h.state.Modified);
        // Two boxes are expected: the save prompt and then the failure report.
        QCOMPARE(int(h.boxes->shown.size()), 2);  // the prompt and the failure
    }

    // A data file that is there but could not be read at start is never saved over: reading
    // the start of the process's own memory fails with EIO, as a bad disk would.
    void aDataFileThatCouldNotBeReadIsNeverSaved() {
        // The data file path is a symbolic link to /proc/self/mem, so the window finds a file it
        // cannot read at start.
        Harness h;
        const QString path = QString::fromStdString(h.DataPath());
        QVERIFY(QFile::link("/proc/self/mem", path));
        MainWindow& w = h.Create();
        // The one start-up box must contain the unreadable-file text, the path and the system
        // message for EIO.
        QCOMPARE(int(h.boxes->shown.size()), 1);
        QVERIFY(h.boxes->shown[0].text.contains(
            QString::fromStdString(LanguageTable().LangText(kDataFileUnreadableRow))));
        QVERIFY(h.boxes->shown[0].text.contains(path));
        QVERIFY(h.boxes->shown[0].text.contains(QString::fromUtf8(std::strerror(EIO))));
        // "Применить / Сохранить" saves through the same guard.
        w.FirstPaint();
        // The apply button takes the same save path, and a second box with the kept-unread text is
        // expected.
        Page(w).findChild<QPushButton*>("Button_PrimNastr")->click();
        QCOMPARE(int(h.boxes->shown.size()), 2);
        QVERIFY(h.boxes->shown[1].text.contains(
            QString::fromStdString(LanguageTable().LangText(kDataFileKeptUnreadRow))));
        // The apply box is removed so that the close's boxes land at indexes 1 and 2.
        h.boxes->shown.erase(h.boxes->shown.begin() + 1);
        h.state.Modified = true;
        h.boxes->answers = {BoxAnswer::Yes};
        QVERIFY(!w.close());
        QVERIFY(h.state.Modified);
        QCOMPARE(int(h.boxes->shown.size()), 3);  // the prompt and the refusal
        QVERIFY(h.boxes->shown[2].text.contains(
            QString::fromStdString(LanguageTable().LangText(kDataFileKeptUnreadRow))));
        // The link still points at the same target, so neither the apply nor the close replaced
        // the file.
        QCOMPARE(QFileInfo(path).symLinkTarget(), QString("/proc/self/mem"));
    }

    // One window per data file: the second asks the first to come forward and ends; once the
    // first is gone the file is free again.
    void aSecondWindowOnTheSameFileBringsTheFirstForward() {
        // These checks use SingleWindow directly, without a harness or a main window.
        QTemporaryDir dir;
        const std::string data = DataFilePath(dir.path().toStdString());
        auto first = std::make_unique<SingleWindow>();
        // The spy counts ComeForward signals on the first owner.
        QSignalSpy forward(first.get(), &SingleWindow::ComeForward);
        QCOMPARE(first->Claim(data), SingleWindow::Start::First);
        QVERIFY(WindowHasDataFile(data));

        SingleWindow second;
        // The second claim waits up to 2000 ms. QTRY_COMPARE then waits for the first owner's
        // signal, which arrives through the event loop.
        QCOMPARE(second.Claim(data, 2000), SingleWindow::Start::Second);
        QTRY_COMPARE(forward.count(), 1);

        // A data file in a different folder is claimed independently of the first.
        QTemporaryDir otherDir;
        SingleWindow other;
        QCOMPARE(other.Claim(DataFilePath(otherDir.path().toStdString())),
                 SingleWindow::Start::First);

        // Destroying the first owner releases the file, so a later claim becomes First again.
        first.reset();
        QVERIFY(!WindowHasDataFile(data));
        SingleWindow third;
        QCOMPARE(third.Claim(data), SingleWindow::Start::First);
    }

    // The close timer's interval is shortened to 10 ms through a const_cast, because CloseTimer
    // hands out a const reference.
    void closeTimerEndsWithoutAsking() {
        Harness h;
        MainWindow& w = h.CreateShown();
        h.state.Modified = true;
        const_cast<QTimer&>(w.CloseTimer()).setInterval(10);
        w.StartCloseTimer();
        QTRY_COMPARE(h.terminated, 1);
        // Even with modified data, the timed close shows no prompt and requests an abort.
        QVERIFY(h.boxes->shown.empty());
        QVERIFY(h.state.AbortRequested);
        // The change was kept when it was made, not at the close.
        QVERIFY(QFile::exists(QString::fromStdString(h.DataPath())));
    }

    void endAndHomeKeys() {
        Harness h;
        MainWindow& w = h.CreateShown();
        w.Pages().setCurrentIndex(2);
        // A line edit is added to page 2 so that key handling can be compared between a text field
        // and another control.
        auto* edit = new QLineEdit(w.Pages().widget(2));
        edit->show();
        edit->setText("abc");
        edit->setCursorPosition(1);
        edit->setFocus();
        // The window must be active for QTest key clicks to reach the focused widget.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // In a text field the keys move the cursor; elsewhere they abort and pause.
        QTest::keyClick(edit, Qt::Key_End);
        // The cursor starts at 1 in "abc". End must move it to 3 and Home to 0, with neither hook
        // called.
        QCOMPARE(edit->cursorPosition(), 3);
        QTest::keyClick(edit, Qt::Key_Home);
        QCOMPARE(edit->cursorPosition(), 0);
        QCOMPARE(h.aborts + h.pauses, 0);
        auto* button = new QPushButton("b", w.Pages().widget(2));
        button->show();
        button->setFocus();
        // On a push button End must call the abort hook and Home the pause hook.
        QTest::keyClick(button, Qt::Key_End);
        QCOMPARE(h.aborts, 1);
        QTest::keyClick(button, Qt::Key_Home);
        QCOMPARE(h.pauses, 1);
        QTest::keyClick(edit, Qt::Key_X);  // every other key passes
        // Home left the cursor at 0, so typing x prepends it and gives "xabc".
        QCOMPARE(edit->text(), QString("xabc"));
    }

    // Three reports are queued and handed over with one call. A 200 ms timer drains the queue into
    // the alert and stops once the queue is empty.
    void queuedReportsBecomePopupMessages() {
        Harness h;
        MainWindow& w = h.Create();
        for (const char* text : {"first", "second", "third  ->  /b"})
            h.state.PopupQueue.push_back(text);
        w.PopupQueued();
        QVERIFY(w.PopupTimer().isActive());
        QCOMPARE(w.PopupTimer().interval(), 200);
        QTRY_COMPARE(w.Alert().MessageCount(), 3);
        QTRY_VERIFY(!w.PopupTimer().isActive());
        QVERIFY(h.state.PopupQueue.empty());
        QVERIFY(w.Alert().isVisible());
        // The last message shown is the active one, so the position reads 3 of 3.
        QCOMPARE(w.Alert().PositionText(), QString("3 из 3"));
        QVERIFY(w.Alert().ActiveMessage().contains("third"));
        QVERIFY(w.Alert().ActiveMessage().startsWith("<div width=\"100%\"><p align=\"center\">"));
        // The pair's runs of spaces survive the rich text; the scroll buttons stay hidden.
        auto* body = w.Alert().findChild<QLabel*>("AlertText");
        QVERIFY(body != nullptr);
        QTextDocument shown;
        // The label's rich text is parsed back into plain text to check that the double spaces
        // around the arrow are not collapsed.
        shown.setHtml(body->text());
        QVERIFY2(shown.toPlainText().contains("third  ->  /b"), qPrintable(shown.toPlainText()));
        QVERIFY(!w.Alert().findChild<QToolButton*>("AlertPrevious")->isVisible());
        QVERIFY(!w.Alert().findChild<QToolButton*>("AlertNext")->isVisible());
        // Stepping back gives 2 of 3. Deleting that message leaves the third one active at 2 of 2.
        w.Alert().ShowPrevious();
        QCOMPARE(w.Alert().PositionText(), QString("2 из 3"));
        w.Alert().DeleteActive();
        QCOMPARE(w.Alert().PositionText(), QString("2 из 2"));
        QVERIFY(w.Alert().ActiveMessage().contains("third"));
        // Once closed, the messages are gone and the next report is 1 of 1.
        w.Alert().CloseAlert();
        QTRY_VERIFY(!w.Alert().isVisible());
        QCOMPARE(w.Alert().MessageCount(), 0);
        h.state.PopupQueue.push_back("fourth");
        w.PopupQueued();
        QTRY_COMPARE(w.Alert().MessageCount(), 1);
        QCOMPARE(w.Alert().PositionText(), QString("1 из 1"));
    }

    void popupStyleFollowsTheSkin() {
        Harness h;
        // Skin index 45 in the data file is expected to select the Office2010Black alert style and
        // at least a 550 by 160 size.
        h.WriteDataFile([](ProgramState& s) { s.settings.SkinIndex = 45; });
        MainWindow& w = h.Create();
        QCOMPARE(w.Alert().Style(), AlertStyle::Office2010Black);
        QVERIFY(w.Alert().width() >= 550);
        QVERIFY(w.Alert().height() >= 160);
    }

    void progressWindowEvents_data() {
        QTest::addColumn<bool>("mainThread");
        QTest::newRow("main thread") << true;
        QTest::newRow("multi-threaded") << false;
    }
    // Opening the progress display must mark the sync as running, clear a leftover interruption,
    // fix the size at 590 by 122 and start the close timer. It must also show the run pair with
    // the surrounding spaces and CRLF trimmed away.
    void progressWindowEvents() {
        QFETCH(bool, mainThread);
        Harness h;
        MainWindow& w = h.CreateShown();
        h.state.settings.MainThreadCopy = mainThread;
        h.state.RunPairsText = "  /src  ->  /dst\r\n";
        h.state.SyncInterrupted = true;
        w.OpenProgressDisplay();
        ProgressWindow& p = w.Progress();
        QVERIFY(p.isVisible());
        QCOMPARE(p.size(), QSize(590, 122));
        QVERIFY(h.state.SyncRunning);
        QVERIFY(!h.state.SyncInterrupted);
        QVERIFY(w.ProgressShown());
        QCOMPARE(p.PairText(), QString("/src  ->  /dst"));
        QVERIFY(p.CloseTimerRunning());

        w.ShowCurrentEntry("/src", "photo.jpg");
        // With 100 as the first value, both the window gauge and the taskbar value are expected to
        // read 100.
        w.ShowProgress(100, 10, 10);
        QCOMPARE(p.EntryText(), QString("photo.jpg"));
        QCOMPARE(p.Gauge(), 100);
        QCOMPARE(w.Taskbar().Value(), 100);

        // At 100 % the timer closes the window only in the multi-threaded mode.
        p.CloseTimerTick();
        QCOMPARE(p.isVisible(), mainThread);
        if (mainThread) {
            h.state.SyncInterrupted = true;  // an abort was asked for
            p.CloseTimerTick();
            QVERIFY(!p.isVisible());
        }
        QVERIFY(h.state.SyncInterrupted);
        QVERIFY(!h.state.SyncRunning);
        // An abort is requested only in the multi-threaded row. Both rows must end with the sync
        // interrupted and not running, the taskbar back at 0 and one asterisk sound.
        QCOMPARE(bool(h.state.AbortRequested), !mainThread);
        QVERIFY(!p.CloseTimerRunning());
        QCOMPARE(w.Taskbar().Value(), 0);
        QVERIFY(!w.ProgressShown());
        QCOMPARE(h.sounds->played, std::vector<SoundKind>{SoundKind::Asterisk});  // AckBeep
    }

    // Closing through CloseProgressDisplay must stop the run without marking an interruption or
    // playing a sound.
    void progressHiddenByTheDriverIsNotAnInterruption() {
        Harness h;
        MainWindow& w = h.CreateShown();
        w.OpenProgressDisplay();
        w.CloseProgressDisplay();
        QVERIFY(!w.Progress().isVisible());
        QVERIFY(!h.state.SyncInterrupted);
        QVERIFY(!h.state.SyncRunning);
        QVERIFY(h.sounds->played.empty());
    }

    // With warnings off the progress window stays hidden. Progress goes instead to the status bar
    // gauge, which replaces the second status panel.
    void statusGaugeWhenWarningsAreOff() {
        Harness h;
        MainWindow& w = h.CreateShown();
        h.state.settings.ShowWarnings = false;
        w.OpenProgressDisplay();
        QVERIFY(!w.Progress().isVisible());
        QVERIFY(w.Gauge1().isVisible());
        QVERIFY(!w.StatusPanel2().isVisible());
        w.ShowCurrentEntry("/src", "big.iso");
        w.ShowProgress(42, 42, 100);
        QCOMPARE(w.Gauge1().value(), 42);
        QCOMPARE(w.StatusPanel1().text(), QString("big.iso"));
        w.StatusTick();
        QVERIFY(w.Gauge1().isVisible());
        w.ShowProgress(99, 99, 100);
        // A value of 42 keeps the gauge on the tick, while 99 is above the 98 limit and restores
        // panel 2 and clears panel 1.
        w.StatusTick();  // above 98 the tick puts the status bar back
        QVERIFY(!w.Gauge1().isVisible());
        QVERIFY(w.StatusPanel2().isVisible());
        QVERIFY(w.StatusPanel1().text().isEmpty());
        // Each of the two StatusTick calls is expected to run the scheduler tick hook once.
        QCOMPARE(h.ticks, 2);
    }

    void statusClock() {
        Harness h;
        MainWindow& w = h.Create();
        // The clock panel is filled at construction from the pinned clock, so its text is fixed.
        // The status timer runs every 1000 ms.
        QCOMPARE(w.StatusPanel3().text(), QString(" Сегодня  вторник  05.03.2024  12:00:00"));
        QVERIFY(w.StatusTimer().isActive());
        QCOMPARE(w.StatusTimer().interval(), 1000);
    }

    void boxes() {
        Harness h;
        MainWindow& w = h.Create();
        // A warning box pads its text with 15 spaces on each side and takes the warning caption.
        w.WarningBox("Готово", true, BoxPicture::Laughing);
        QCOMPARE(int(h.boxes->shown.size()), 1);
        QCOMPARE(h.boxes->shown[0].text, QString(15, ' ') + "Готово" + QString(15, ' '));
        QCOMPARE(h.boxes->shown[0].caption, QString("Внимание"));
        QCOMPARE(h.boxes->shown[0].picture, BoxPicture::Laughing);
        h.boxes->answers = {BoxAnswer::No};
        // The queued No makes the confirmation return false. Both boxes so far played an
        // exclamation.
        QVERIFY(!w.ConfirmBox("Начать?", true));
        QCOMPARE(h.boxes->shown[1].buttons, BoxButtons::YesNo);
        QCOMPARE(h.sounds->played,
                 (std::vector<SoundKind>{SoundKind::Exclamation, SoundKind::Exclamation}));

        // Warnings off: suppressible boxes vanish silently, confirmations are Yes, answers stay.
        h.state.settings.ShowWarnings = false;
        h.state.settings.UseSound = false;
        // With warnings off, a suppressible warning is dropped and a suppressible confirmation
        // returns true without a box, so the count stays at 2.
        w.WarningBox("скрыто", true, BoxPicture::Neutral);
        QVERIFY(w.ConfirmBox("?", true));
        QCOMPARE(int(h.boxes->shown.size()), 2);
        // A warning passed false for suppression is still shown. Its sound is an asterisk even
        // though UseSound is off.
        w.WarningBox("12 Мб", false, BoxPicture::Neutral);
        QCOMPARE(int(h.boxes->shown.size()), 3);
        QCOMPARE(h.sounds->played.back(), SoundKind::Asterisk);
        w.AckBeep();
        // With UseSound off, AckBeep adds nothing, so the count stays at 3.
        QCOMPARE(int(h.sounds->played.size()), 3);  // UseSound off: commands are silent
    }

    void messageBoxButtons() {
        // Builds a Yes/No/Cancel dialog with the given texts and returns its button captions
        // sorted, so the order of creation does not matter.
        auto captions = [](const ButtonTexts& texts) {
            MessageBoxDialog dialog(
                BoxRequest{"Внимание", "?", BoxPicture::Neutral, BoxButtons::YesNoCancel}, texts);
            QStringList result;
            for (QPushButton* b : dialog.findChildren<QPushButton*>()) result << b->text();
            result.sort();
            return result;
        };
        QCOMPARE(captions(ButtonTextsFor(true)), (QStringList{"&Да", "&Нет", "Отмена"}));
        // With a language file the toolkit's own captions apply.
        const QStringList own = captions(ButtonTextsFor(false));
        // Without the built-in texts, only the toolkit's Yes and No captions are checked.
        QVERIFY(own.contains("&Yes") && own.contains("&No"));
    }

    void resizeAndSplitter() {
        Harness h;
        MainWindow& w = h.CreateShown();
        // The panes are laid out only while their page shows, so page 0 is selected first.
        w.Pages().setCurrentIndex(0);  // the panes are laid out while their page shows
        w.resize(1200, 760);
        // At 1200 wide the left pane is expected at half the width, 600, and resizing does not
        // count as a change.
        QTRY_COMPARE(w.LeftPane().width(), 600);
        QVERIFY(!h.state.Modified);

        // For example, at 1200 wide the cap is int(792.0), which is 792, so far is 852. The moved
        // splitter must clamp the pane back to 792 and mark the data modified.
        const int far = int(w.width() * 0.66) + 60;
        w.PaneSplitter().setSizes({far, w.PaneSplitter().width() - far});
        w.SplitterMoved();
        QCOMPARE(w.LeftPane().width(), int(w.width() * 0.66));
        QVERIFY(h.state.Modified);

        // Dragging to 120 is below the lower limit. The pane must come back to 260, and 260 is
        // stored as PanelCopy1Width.
        w.PaneSplitter().setSizes({120, w.PaneSplitter().width() - 120});
        w.SplitterMoved();
        QCOMPARE(w.LeftPane().width(), 260);
        QCOMPARE(h.state.window.PanelCopy1Width, 260);
        QVERIFY(w.PaneSplitter().isEnabled());
    }

    // ---- the settings page ----

    // Applying re-applies the language only when the page's choice differs from the settings.
    void applySettingsLanguage_data() {
        // Each row sets the page's language combo and file field before applying. It also gives
        // how many more applications are expected, the resulting caption and the file name that
        // should be saved.
        QTest::addColumn<int>("comboIndex");
        QTest::addColumn<QString>("fileText");
        QTest::addColumn<int>("extraApplications");
        QTest::addColumn<QString>("syncTab");
        QTest::addColumn<QString>("savedFile");
        const QString russian = SyncTabCaption(kRussianTable);
        QTest::newRow("unchanged") << 0 << "" << 0 << russian << "";
        QTest::newRow("only the file name") << 0 << "English.lng" << 1 << "Synchronisation"
                                            << "English.lng";
        QTest::newRow("only the combo") << 1 << "" << 1 << SyncTabCaption(kBelarusianTable) << "";
        // Nowhere.lng does not exist, so only the combo's choice, index 2, is expected to take
        // effect, with an empty saved file name.
        QTest::newRow("a file that is not there")
            << 2 << "Nowhere.lng" << 1 << SyncTabCaption(kUkrainianTable) << "";
    }
    void applySettingsLanguage() {
        QFETCH(int, comboIndex);
        QFETCH(QString, fileText);
        QFETCH(int, extraApplications);
        QFETCH(QString, syncTab);
        QFETCH(QString, savedFile);
        Harness h;
        QVERIFY(QFile::copy(QString(TWINFOLD_SOURCE_DIR) + "/lang/English.lng",
                            h.dir.filePath("English.lng")));
        MainWindow& w = h.Create();
        w.FirstPaint();
        const int before = w.LanguageApplications();
        Page(w).findChild<QComboBox*>("OfficeComboBox_lang")->setCurrentIndex(comboIndex);
        Page(w).findChild<QLineEdit*>("Edit_lang")->setText(fileText);
        // The data is marked modified before applying, so a cleared flag afterwards shows the
        // apply wrote the file.
        h.state.MarkModified();
        Page(w).findChild<QPushButton*>("Button_PrimNastr")->click();
        QCOMPARE(w.LanguageApplications(), before + extraApplications);
        QCOMPARE(w.Pages().tabText(0).trimmed(), syncTab);
        QCOMPARE(int(h.state.settings.LanguageIndex), comboIndex);
        QCOMPARE(QString::fromStdString(h.state.settings.LanguageFile), savedFile);
        QCOMPARE(Page(w).findChild<QLineEdit*>("Edit_lang")->text(), savedFile);
        QVERIFY(!h.state.Modified);  // written
        // Reloading the data file confirms the saved file name reached disk, not just the
        // in-memory settings.
        ProgramState saved;
        testing::SilentUserInterface ui;
        QCOMPARE(LoadDataFile(saved, ui, h.DataPath()), DataFileResult::Loaded);
        QCOMPARE(QString::fromStdString(saved.settings.LanguageFile), savedFile);
    }

    // The toolkit's own buttons and edit menus speak the language in force, and an open dialog
    // follows a switch: Russian, English (a language file), Ukrainian, Belarusian (which the
    // toolkit has no translation of: the program's own captions), English again.
    void toolkitTextsFollowTheLanguage() {
        Harness h;
        QVERIFY(QFile::copy(QString(TWINFOLD_SOURCE_DIR) + "/lang/English.lng",
                            h.dir.filePath("English.lng")));
        MainWindow& w = h.Create();
        w.FirstPaint();
        // The button box is created before any switch, to check that a dialog already open picks
        // up the new texts.
        QDialogButtonBox open(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                              QDialogButtonBox::Close);
        auto cancel = [&] { return open.button(QDialogButtonBox::Cancel)->text(); };
        // Builds a fresh line edit's standard context menu and returns its fourth non-separator
        // item, index 3, cut at the tab so that only the caption remains.
        auto copyItem = [] {
            QLineEdit field;
            std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
            QStringList items;  // undo, redo, cut, copy, paste, delete, select all
            for (QAction* action : menu->actions())
                if (!action->isSeparator()) items << action->text().section('\t', 0, 0);
            return items.value(3);
        };
        auto choose = [&](int combo, const QString& file) {
            Page(w).findChild<QComboBox*>("OfficeComboBox_lang")->setCurrentIndex(combo);
            Page(w).findChild<QLineEdit*>("Edit_lang")->setText(file);
            Page(w).findChild<QPushButton*>("Button_PrimNastr")->click();
            // The change reaches open windows through posted events, so they are delivered before
            // each check.
            QApplication::sendPostedEvents();  // the windows hear of the change through posts
        };
        QCOMPARE(cancel(), QString("Отмена"));
        QCOMPARE(open.button(QDialogButtonBox::Close)->text(), QString("Закрыть"));
        // The Russian caption is compared with ampersands removed, while the English one is
        // expected to carry its ampersand.
        QCOMPARE(copyItem().remove('&'), QString("Копировать"));
        choose(0, "English.lng");
        QCOMPARE(cancel(), QString("Cancel"));
        QCOMPARE(open.button(QDialogButtonBox::Close)->text(), QString("Close"));
        QCOMPARE(copyItem(), QString("&Copy"));
        // Combo index 2 is only expected to give a caption that is neither the English one nor
        // empty.
        choose(2, "");
        QVERIFY2(cancel() != "Cancel" && !cancel().isEmpty(), qPrintable(cancel()));
        // Combo index 1 with no file must fall back to the program's own Russian Cancel caption.
        choose(1, "");
        QCOMPARE(cancel(), QString("Отмена"));
        choose(1, "English.lng");
        QCOMPARE(cancel(), QString("Cancel"));
    }

    // At the default size no caption is cut, in any of the four languages: every button, box
    // and label on every page gets the width it asks for, and the task list's first column shows
    // its times whole. With TWINFOLD_SCREENSHOTS set, the pages are also written as pictures.
    void nothingCutOff_data() {
        // The rows cover the three built-in languages and English through English.lng on index 0.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("file");
        QTest::newRow("ru") << 0 << "";
        QTest::newRow("be") << 1 << "";
        QTest::newRow("uk") << 2 << "";
        QTest::newRow("en") << 0 << "English.lng";
    }
    void nothingCutOff() {
        QFETCH(int, language);
        QFETCH(QString, file);
        Harness h;
        QVERIFY(QFile::copy(QString(TWINFOLD_SOURCE_DIR) + "/lang/English.lng",
                            h.dir.filePath("English.lng")));
        // Three tasks with different weekday masks fill the task list, so its first column shows
        // several kinds of time text.
        h.WriteDataFile([&](ProgramState& s) {
            s.settings.LanguageIndex = static_cast<uint8_t>(language);
            s.settings.LanguageFile = file.toStdString();
            for (const char* days : {"1111111", "1111100", "0000011"}) {
                auto task = std::make_shared<AListZadan>();
                InitTask(*task, false);
                task->Otkuda = "/home/anna/Documents";
                task->Kuda = "/media/anna/STICK";
                task->Time = EncodeTime(2, 0, 0);
                // A '1' at position day marks DnNedel[day]. For example "1111100" sets days 0 to 4
                // and clears 5 and 6.
                for (int day = 0; day < 7; ++day) task->DnNedel[day] = days[day] == '1';
                s.TaskList.push_back(task);
            }
        });
        MainWindow& w = h.CreateShown();
        w.FirstPaint();
        // The task list is told its data changed so that its rows are built before the widths are
        // measured.
        w.TasksTab().TaskListChanged();
        QStringList cut;
        for (int page = 0; page < w.Pages().count(); ++page) {
            w.Pages().setCurrentIndex(page);
            // Events are processed after each page switch so that the page is laid out before
            // widths are read.
            QApplication::processEvents();
            for (QWidget* control : w.Pages().widget(page)->findChildren<QWidget*>()) {
                if (!control->isVisible()) continue;
                auto* label = qobject_cast<QLabel*>(control);
                auto* button = qobject_cast<QAbstractButton*>(control);
                // Only visible labels and buttons that carry text are measured. Word-wrapped
                // labels are skipped because they grow in height instead of needing their full
                // width.
                if ((label == nullptr || label->wordWrap() || label->text().isEmpty()) &&
                    (button == nullptr || button->text().isEmpty()))
                    continue;
                // A control narrower than its size hint counts as cut, and its name, text, width
                // and hint are recorded.
                if (control->width() < control->sizeHint().width())
                    cut << QString("%1 \"%2\" %3 < %4")
                               .arg(control->objectName(), label ? label->text() : button->text())
                               .arg(control->width())
                               .arg(control->sizeHint().width());
            }
            // Screenshots are written only when the variable is set and non-empty, one file per
            // page and data row.
            if (!qEnvironmentVariableIsEmpty("TWINFOLD_SCREENSHOTS"))
                w.grab().save(
                    QDir(qEnvironmentVariable("TWINFOLD_SCREENSHOTS"))
                        .filePath(QString("page%1_%2.png").arg(page).arg(QTest::currentDataTag())));
        }
        QTableView& list = w.TasksTab().TaskList();
        for (int row = 0; row < list.model()->rowCount(); ++row) {
            const QString when = list.model()->index(row, 0).data().toString();
            // A time in the first column needs its text advance plus 8 pixels of margin. For
            // example, a 60-pixel text needs a column of at least 68.
            const int needed = list.fontMetrics().horizontalAdvance(when) + 8;
            if (list.columnWidth(0) < needed)
                cut << QString("task list \"%1\" %2 < %3")
                           .arg(when)
                           .arg(list.columnWidth(0))
                           .arg(needed);
        }
        // All cut captions are reported at once, so a single run lists every failing control.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }

    // A click changes a setting only where it takes effect at once, and never marks the data.
    void settingsPageClicks_data() {
        // Each row names a check box and whether clicking it alone is expected to change one of
        // the five settings compared below.
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("changesAtOnce");
        QTest::newRow("Не удаляя") << "Check_NeUdal" << true;
        QTest::newRow("random order") << "Check_CopyRandonFiles" << true;
        QTest::newRow("files only") << "Check_CopyOnlyFiles" << false;
        QTest::newRow("hidden") << "Check_PokCopySkrytiPap" << false;
        QTest::newRow("sound") << "Check_IspZvuk" << false;
    }
    void settingsPageClicks() {
        QFETCH(QString, box);
        QFETCH(bool, changesAtOnce);
        Harness h;
        h.Create();
        h.window->FirstPaint();
        // The settings are copied before the click so that the five flags can be compared
        // afterwards.
        const Settings before = h.state.settings;
        QCheckBox* check = Page(*h.window).findChild<QCheckBox*>(box);
        QVERIFY(check != nullptr);
        check->click();
        const bool changed = h.state.settings.NoDelete != before.NoDelete ||
                             h.state.settings.CopyRandomly != before.CopyRandomly ||
                             h.state.settings.CopyOnlyFiles != before.CopyOnlyFiles ||
                             h.state.settings.IncludeHidden != before.IncludeHidden ||
                             h.state.settings.UseSound != before.UseSound;
        QCOMPARE(changed, changesAtOnce);
        // No click marks the data modified, including the ones that change a setting at once.
        QVERIFY(!h.state.Modified);
        // Applying takes every box as it stands.
        Page(*h.window).findChild<QPushButton*>("Button_PrimNastr")->click();
        // After applying, each of the three boxes read back must match its setting.
        QCOMPARE(h.state.settings.NoDelete,
                 Page(*h.window).findChild<QCheckBox*>("Check_NeUdal")->isChecked());
        QCOMPARE(h.state.settings.CopyOnlyFiles,
                 Page(*h.window).findChild<QCheckBox*>("Check_CopyOnlyFiles")->isChecked());
        QCOMPARE(h.state.settings.UseSound,
                 Page(*h.window).findChild<QCheckBox*>("Check_IspZvuk")->isChecked());
    }

    // The menus' items change their setting at once and mark the data; the page follows.
    void settingMenuItems_data() {
        // Each row pairs a menu setting with the page check box that must follow it.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("box");
        using M = SettingsPage::MenuSetting;
        QTest::newRow("Не удаляя") << int(M::NoDelete) << "Check_NeUdal";
        QTest::newRow("hidden") << int(M::IncludeHidden) << "Check_PokCopySkrytiPap";
        QTest::newRow("files only") << int(M::CopyOnlyFiles) << "Check_CopyOnlyFiles";
        QTest::newRow("random order") << int(M::CopyRandomly) << "Check_CopyRandonFiles";
    }
    void settingMenuItems() {
        QFETCH(int, which);
        QFETCH(QString, box);
        Harness h;
        h.Create();
        h.window->FirstPaint();
        // Toggling through the menu must tick the box, mark the data modified and set at least one
        // of the four flags.
        h.window->SettingMenuToggled(SettingsPage::MenuSetting(which), true);
        QVERIFY(Page(*h.window).findChild<QCheckBox*>(box)->isChecked());
        QVERIFY(h.state.Modified);
        const Settings& s = h.state.settings;
        QVERIFY(s.NoDelete || s.IncludeHidden || s.CopyOnlyFiles || s.CopyRandomly);
        // The folder variant of random copying must be enabled only while random copying is on.
        QCOMPARE(Page(*h.window).findChild<QCheckBox*>("Check_CopyRandonFilesPap")->isEnabled(),
                 s.CopyRandomly);
    }

    void settingsPageShowsAndTakesEverySetting() {
        Harness h;
        // Stores extreme values, 86400 seconds and 1048576 MB, to check that the spin boxes show
        // them and allow them as their range. It also turns off several enabling boxes.
        h.WriteDataFile([](ProgramState& s) {
            Settings& t = s.settings;
            t.UseSound = false;
            t.ShowPopups = false;
            t.PopupSeconds = 86400;
            t.RunAllAtStart = false;
            t.LimitFileSize = true;
            t.FileSizeLimitMb = 1048576;
            t.MainThreadCopy = false;
            t.CopyRandomly = true;
            t.RandomIncludesFolders = true;
            t.DeletePassedTasks = false;
        });
        h.Create();
        h.window->FirstPaint();
        SettingsPage& page = Page(*h.window);
        QCOMPARE(page.findChild<QSpinBox*>("Spin_VremPokVspOkn")->value(), 86400);
        QCOMPARE(page.findChild<QSpinBox*>("Spin_NoCopyZamenI")->value(), 1048576);
        QCOMPARE(page.findChild<QSpinBox*>("Spin_NoCopyZamenI")->maximum(), 1048576);
        QCOMPARE(page.findChild<QSpinBox*>("Spin_VremPokVspOkn")->minimum(), 1);
        // MainThreadCopy is false, so the second radio button is the one expected to be checked.
        QVERIFY(page.findChild<QRadioButton*>("Radio_VibPotokCopyAllFile2")->isChecked());
        QVERIFY(!page.findChild<QCheckBox*>("Check_IspZvuk")->isChecked());
        // The dependent controls follow the boxes that enable them.
        QVERIFY(!page.findChild<QSpinBox*>("Spin_VremPokVspOkn")->isEnabled());
        QVERIFY(!page.findChild<QCheckBox*>("Check_ZapuskSegodZadan")->isEnabled());
        QVERIFY(page.findChild<QSpinBox*>("Spin_NoCopyZamenI")->isEnabled());
        QVERIFY(page.findChild<QCheckBox*>("Check_CopyRandonFilesPap")->isEnabled());
        // Ticking the pop-up box must enable its time, and unticking random copying must disable
        // its folder option.
        page.findChild<QCheckBox*>("Check_PokVspOkn")->click();
        QVERIFY(page.findChild<QSpinBox*>("Spin_VremPokVspOkn")->isEnabled());
        page.findChild<QCheckBox*>("Check_CopyRandonFiles")->click();
        QVERIFY(!page.findChild<QCheckBox*>("Check_CopyRandonFilesPap")->isEnabled());

        const Settings shown = h.state.settings;
        // TakeSettings reads the page back. The pop-up box ticked above must now be on, and
        // untouched values must survive unchanged.
        page.TakeSettings();
        QCOMPARE(h.state.settings.PopupSeconds, 86400);
        QCOMPARE(h.state.settings.FileSizeLimitMb, 1048576);
        QVERIFY(!h.state.settings.MainThreadCopy);
        QVERIFY(h.state.settings.ShowPopups);  // ticked above, taken now
        QCOMPARE(h.state.settings.DeletePassedTasks, shown.DeletePassedTasks);
    }

    void autoStartEntry() {
        Harness h;
        const QString config = h.dir.filePath("config");
        // XDG_CONFIG_HOME is pointed into the temporary folder, so the autostart entry is written
        // there.
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        h.Create();
        h.window->FirstPaint();
        SettingsPage& page = Page(*h.window);
        const QString entry = config + "/autostart/Velmor Twinfold.desktop";
        page.findChild<QCheckBox*>("Check_AutoZagr")->setChecked(true);
        page.findChild<QPushButton*>("Button_PrimNastr")->click();
        QFile file(entry);
        // Applying with the box ticked must write an entry whose Exec line is the environment's
        // executable path and whose Path line is the program directory.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains("Exec=\"/usr/bin/velmor-twinfold\"\n"), qPrintable(text));
        QVERIFY(text.contains("Path=" + h.dir.path() + "\n"));
        file.close();

        page.findChild<QCheckBox*>("Check_AutoZagr")->setChecked(false);
        page.findChild<QPushButton*>("Button_PrimNastr")->click();
        QVERIFY(!QFile::exists(entry));
        // Applying again after the entry is gone must show no box.
        page.findChild<QPushButton*>("Button_PrimNastr")->click();  // nothing to remove
        QVERIFY(h.boxes->shown.empty());

        // A folder that cannot be written: the user is told where and why; the box stays ticked.
        QVERIFY(QDir(config).removeRecursively());
        QVERIFY(QDir().mkpath(config));
        QFile blocker(config + "/autostart");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Warnings are off and the warning box is unticked, yet exactly one box is expected, so
        // this failure is reported regardless of those settings.
        h.state.settings.ShowWarnings = false;
        page.findChild<QCheckBox*>("Check_PokPreduprOkn")->setChecked(false);
        page.findChild<QCheckBox*>("Check_AutoZagr")->setChecked(true);
        page.findChild<QPushButton*>("Button_PrimNastr")->click();
        QCOMPARE(int(h.boxes->shown.size()), 1);
        QVERIFY(h.boxes->shown[0].text.contains(entry));
        // The system's reason in the user's own language, whatever the locale.
        QVERIFY(h.boxes->shown[0].text.contains(
            QString::fromStdString(platform::Status::Fail(ENOTDIR).Message())));
        // The setting stays on after the failure.
        QVERIFY(h.state.settings.AutoStart);
        qunsetenv("XDG_CONFIG_HOME");
    }

    // One row per language. The English row uses English.lng on index 0.
    void everyControlOfThePageHasAName_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("englishFile");
        QTest::newRow("Russian") << 0 << false;
        QTest::newRow("Belarusian") << 1 << false;
        QTest::newRow("Ukrainian") << 2 << false;
        QTest::newRow("English") << 0 << true;
    }
    void everyControlOfThePageHasAName() {
        QFETCH(int, language);
        QFETCH(bool, englishFile);
        Harness h;
        QVERIFY(QFile::copy(QString(TWINFOLD_SOURCE_DIR) + "/lang/English.lng",
                            h.dir.filePath("English.lng")));
        h.WriteDataFile([&](ProgramState& s) {
            s.settings.LanguageIndex = static_cast<uint8_t>(language);
            if (englishFile) s.settings.LanguageFile = "English.lng";
        });
        h.Create();
        h.window->FirstPaint();
        QVERIFY(h.boxes->shown.empty());
        const QList<QWidget*> controls = Page(*h.window).findChildren<QWidget*>();
        int named = 0;
        for (QWidget* control : controls) {
            // Only buttons, spin boxes, combo boxes and line edits are examined.
            if (!qobject_cast<QAbstractButton*>(control) &&
                !qobject_cast<QAbstractSpinBox*>(control) && !qobject_cast<QComboBox*>(control) &&
                !qobject_cast<QLineEdit*>(control))
                continue;
            // Parts of composite controls (a spin box's editor) are named by their owner.
            if (control->objectName().isEmpty() || control->objectName().startsWith("qt_"))
                continue;
            QVERIFY2(!control->accessibleName().trimmed().isEmpty(),
                     qPrintable(control->objectName()));
            ++named;
        }
        // Exactly 38 named controls must carry a non-blank accessible name in every language.
        QCOMPARE(named, 38);
        // Tabs are named without their padding; the tab bar's scroll buttons and the pop-up's
        // buttons speak the language in force.
        QTabBar* tabs = h.window->Pages().tabBar();
        for (int tab = 0; tab < tabs->count(); ++tab) {
            QVERIFY(!tabs->accessibleTabName(tab).isEmpty());
            // A tab's accessible name must equal its caption without the padding.
            QCOMPARE(tabs->accessibleTabName(tab), tabs->tabText(tab).trimmed());
        }
        // Each scroll button's accessible name must be the text of its row in the language in
        // force.
        const std::pair<const char*, int> scrolls[] = {{"ScrollLeftButton", kScrollTabsLeftRow},
                                                       {"ScrollRightButton", kScrollTabsRightRow}};
        for (const auto& [name, row] : scrolls) {
            auto* scroll = tabs->findChild<QToolButton*>(name);
            QVERIFY2(scroll != nullptr, name);
            QCOMPARE(scroll->accessibleName(),
                     QString::fromStdString(h.state.Language.LangText(row)));
        }
        for (const char* name : {"AlertPrevious", "AlertNext", "AlertDelete", "AlertClose"}) {
            auto* button = h.window->Alert().findChild<QToolButton*>(name);
            QVERIFY2(button != nullptr && !button->accessibleName().isEmpty(), name);
            // The alert's buttons must have non-empty accessible names with no surrounding spaces.
            QCOMPARE(button->accessibleName(), button->accessibleName().trimmed());
        }
        // The two "if identical" boxes are told apart by the box each one belongs to.
        const auto* warnIfIdentical =
            Page(*h.window).findChild<QCheckBox*>("Check_PreduprOknEdintich");
        const auto* popupIfIdentical =
            Page(*h.window).findChild<QCheckBox*>("Check_VspOknEdintich");
        // The warning box's name ends with its own caption, and the two boxes' names must differ.
        QVERIFY(warnIfIdentical->accessibleName().endsWith(warnIfIdentical->text().trimmed()));
        QVERIFY(warnIfIdentical->accessibleName() != popupIfIdentical->accessibleName());
        // Only when the variable is set is the window shrunk to its minimum size, shown on page 2
        // and written as a picture.
        if (qEnvironmentVariableIsSet("TWINFOLD_SCREENSHOTS")) {
            h.window->resize(h.window->minimumSize());
            h.window->Pages().setCurrentIndex(2);
            h.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
            QTest::qWait(50);
            h.window->grab().save(qEnvironmentVariable("TWINFOLD_SCREENSHOTS") + "/settings-" +
                                  QTest::currentDataTag() + ".png");
        }
    }

    void chooseLanguageFile() {
        Harness h;
        QString picked;
        // Returns whatever picked holds when the button is clicked. An empty string stands for a
        // cancelled dialog.
        h.pick = [&](const QString&, const QString&, const QString&) { return picked; };
        h.Create();
        h.window->FirstPaint();
        QLineEdit* edit = Page(*h.window).findChild<QLineEdit*>("Edit_lang");
        const QString inProgramDir = h.dir.filePath("Mine.lng");
        // Each temporary QFile creates an empty file and closes it when it is destroyed.
        QFile(inProgramDir).open(QIODevice::WriteOnly);
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath("Other.lng");
        QFile(outside).open(QIODevice::WriteOnly);

        picked = inProgramDir;
        Page(*h.window).findChild<QPushButton*>("Button_lang")->click();
        // A file inside the program directory is shown by its bare name, while a file elsewhere
        // keeps its full path.
        QCOMPARE(edit->text(), QString("Mine.lng"));
        picked = outside;
        Page(*h.window).findChild<QPushButton*>("Button_lang")->click();
        QCOMPARE(edit->text(), outside);
        // Another folder whose name differs only by case is another folder.
        const QFileInfo own(h.dir.path());
        // The twin is a sibling folder whose name is the temporary folder's name in upper case.
        // The check that the paths differ guards against a name with no letters to change.
        const QString twin = own.dir().filePath(own.fileName().toUpper());
        QVERIFY(twin != h.dir.path() && QDir().mkpath(twin));
        QFile(twin + "/Mine.lng").open(QIODevice::WriteOnly);
        picked = twin + "/Mine.lng";
        Page(*h.window).findChild<QPushButton*>("Button_lang")->click();
        // The twin is removed before the comparison. The field was already filled by the click.
        QDir(twin).removeRecursively();
        QCOMPARE(edit->text(), picked);
        picked = outside;
        Page(*h.window).findChild<QPushButton*>("Button_lang")->click();
        // Both a cancelled pick and a file that does not exist must leave the previous full path
        // in the field.
        picked.clear();  // cancelled
        Page(*h.window).findChild<QPushButton*>("Button_lang")->click();
        QCOMPARE(edit->text(), outside);
        picked = elsewhere.filePath("gone.lng");
        Page(*h.window).findChild<QPushButton*>("Button_lang")->click();
        QCOMPARE(edit->text(), outside);
        QCOMPARE(h.state.settings.LanguageFile, std::string());  // applied only by the button
    }

    void skins() {
        // Skin indexes 0 to 86 have names, and 87 has none and cannot be applied.
        QCOMPARE(SkinName(0), QString("Air Remix"));
        QCOMPARE(SkinName(42), QString("Office 2007 Blue"));
        QCOMPARE(SkinName(81), QString("Windows 10"));
        QCOMPARE(SkinName(86), QString("XSystem"));
        QVERIFY(SkinName(87).isEmpty());
        QVERIFY(SkinColoursOf(83).dark);
        QVERIFY(!SkinColoursOf(81).dark);
        // Applying skin 83 must set the application palette's window colour to that skin's colour.
        // The default skin is then applied again, because the palette is shared by the tests that
        // follow.
        QVERIFY(ApplySkin(83));
        QCOMPARE(QApplication::palette().color(QPalette::Window), SkinColoursOf(83).window);
        QVERIFY(!ApplySkin(87));
        QVERIFY(ApplySkin(kDefaultSkinIndex));
        SkinChooserDialog chooser(55, "Выбор скина");
        // The chooser starts with the index it is given selected.
        QCOMPARE(chooser.SelectedIndex(), 55);
    }

    void help() {
        QTemporaryDir dir;
        std::vector<QUrl> opened;
        auto open = [&](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        // With no help file in the folder, the built-in help is shown and no URL is opened.
        QCOMPARE(OpenHelp(nullptr, dir.path(), open, "ru"), HelpShown::BuiltIn);
        QVERIFY(opened.empty());
        HelpDialog russian(true);
        QVERIFY(russian.findChild<QTextBrowser*>()->toPlainText().contains("Синхронизация"));
        QFile chm(dir.filePath(kHelpFileName));
        QVERIFY(chm.open(QIODevice::WriteOnly));
        chm.close();
        // Once an empty file named kHelpFileName exists, Russian help opens that file, as one URL
        // with its absolute path.
        QCOMPARE(OpenHelp(nullptr, dir.path(), open, "ru"), HelpShown::HelpFile);
        QCOMPARE(opened.size(), size_t(1));
        QCOMPARE(opened[0].toLocalFile(), QFileInfo(chm).absoluteFilePath());
        // The Russian help file is no help in another language: the built-in English one shows.
        QCOMPARE(OpenHelp(nullptr, dir.path(), open, "uk"), HelpShown::BuiltIn);
        QCOMPARE(opened.size(), size_t(1));
        CloseHelp();
    }

    // F1 opens the help of the language in force from every page; the help answers a
    // newcomer's questions in both languages.
    void helpKeyFollowsTheLanguage_data() {
        // Each row gives the language file in force and phrases its help must contain.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("Russian") << ""
                                 << QStringList{"Куда/<имя папки Откуда>", "Ежедневно",
                                                "пока работает программа", "Показать ошибки",
                                                "twinfold log"};
        QTest::newRow("English") << "English.lng"
                                 << QStringList{"To/<name of the From folder>", "Every day",
                                                "only while the program runs", "Show failures",
                                                "twinfold log"};
    }
    void helpKeyFollowsTheLanguage() {
        QFETCH(QString, file);
        QFETCH(QStringList, answers);
        Harness h;
        QVERIFY(QFile::copy(QString(TWINFOLD_SOURCE_DIR) + "/lang/English.lng",
                            h.dir.filePath("English.lng")));
        if (!file.isEmpty())
            h.WriteDataFile([&](ProgramState& s) { s.settings.LanguageFile = file.toStdString(); });
        MainWindow& w = h.Create();
        w.FirstPaint();
        // The shortcut is found by object name and must be bound to the platform's help-contents
        // key.
        auto* key = w.findChild<QShortcut*>("Shortcut_Help");
        QVERIFY(key != nullptr);
        QCOMPARE(key->key(), QKeySequence(QKeySequence::HelpContents));
        for (int page = 0; page < w.Pages().count(); ++page) {
            w.Pages().setCurrentIndex(page);
            // Emitting activated stands in for pressing the key while each page is current.
            emit key->activated();
            QTextBrowser* browser = nullptr;
            // A visible top-level widget named HelpDialog is taken as the open help.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == "HelpDialog" && top->isVisible())
                    browser = top->findChild<QTextBrowser*>();
            QVERIFY2(browser != nullptr, qPrintable(QString::number(page)));
            for (const QString& answer : answers)
                QVERIFY2(browser->toPlainText().contains(answer), qPrintable(answer));
            // Closing between pages ensures that the next lookup finds only the dialog this page
            // opened.
            CloseHelp();
        }
    }

  private:
    // Closes every help dialog and then delivers pending deferred deletions, so dialogs queued for
    // deletion are destroyed before the next check or test.
    static void CloseHelp() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "HelpDialog") top->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Generates main, which creates the application object and runs each private slot as a test, fed
// by its matching _data slot. The moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"

// Changes kept at once and the window ended by signals: a task added and a setting changed are
// in the data file before the window closes, a SIGTERM saves and closes without a question, and
// a real window process ends cleanly on SIGTERM.

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

#include "common/date_time.h"
#include "store/data_file.h"
#include "store/data_file_locks.h"
#include "support/silent_ui.h"
#include "support/silent_window.h"
#include "support/window_environment.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"
#include "ui/settings_page.h"
#include "ui/task_editor.h"
#include "ui/tasks_page.h"

using namespace twinfold;
using namespace twinfold::ui;

namespace {

struct Harness : testing::WindowHarness {
    int terminated = 0;

    std::string DataPath() const { return DataFilePath(dir.path().toStdString()); }

    MainWindow& Create(std::string programDir = {}) {
        MainWindowEnvironment env = testing::WindowEnvironment(dir.path(), boxes);
        if (!programDir.empty()) env.programDir = programDir;
        env.now = [] { return EncodeDate(2024, 3, 5) + EncodeTime(12, 0, 0); };
        env.terminate = [this] { ++terminated; };
        return Open(std::move(env));
    }

    // What the data file holds now; empty when it does not load.
    std::unique_ptr<ProgramState> OnDisk() const {
        auto saved = std::make_unique<ProgramState>();
        testing::SilentUserInterface ui;
        if (LoadDataFile(*saved, ui, DataPath()) != DataFileResult::Loaded) return nullptr;
        return saved;
    }
};

}  // namespace

class SessionTest : public QObject {
    Q_OBJECT
  private slots:
    void aTaskAndASettingAreOnDiskBeforeTheWindowCloses() {
        Harness h;
        MainWindow& w = h.Create();
        w.show();
        TaskEditor& editor = w.TasksTab().Editor();
        editor.Source().setText(h.dir.path());
        editor.Destination().setText("/media/backup");
        editor.TimeField().setText("02:00");
        for (int day = 0; day < 7; ++day) editor.Weekday(day).setChecked(true);
        editor.AddButton().click();
        QCOMPARE(int(h.state.TaskList.size()), 1);
        QTRY_VERIFY(h.OnDisk() && h.OnDisk()->TaskList.size() == 1);
        QCOMPARE(h.OnDisk()->TaskList[0]->Otkuda, h.dir.path().toStdString());

        w.SettingMenuToggled(SettingsPage::MenuSetting::NoDelete, true);
        QTRY_VERIFY(h.OnDisk()->settings.NoDelete);
        QVERIFY(!h.state.Modified);

        // Nothing is unsaved, so closing asks nothing.
        QVERIFY(w.close());
        QCOMPARE(h.terminated, 1);
        QVERIFY(h.boxes->shown.empty());
    }

    // A save that fails is told once; the next change tries again.
    void aFailingSaveIsToldOncePerChange() {
        Harness h;
        MainWindow& w = h.Create(h.dir.filePath("missing/folder").toStdString());
        w.show();
        h.state.MarkModified();
        QTRY_COMPARE(int(h.boxes->shown.size()), 1);
        QTest::qWait(50);
        QCOMPARE(int(h.boxes->shown.size()), 1);
        QVERIFY(h.state.Modified);
        h.state.MarkModified();
        QTRY_COMPARE(int(h.boxes->shown.size()), 2);
    }

    // SIGTERM (a logout) and SIGHUP save what is unsaved and close without a question, also
    // from the tray.
    void terminationSignalsSaveAndClose_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void terminationSignalsSaveAndClose() {
        QFETCH(int, signal);
        Harness h;
        MainWindow& w = h.Create();
        auto task = std::make_shared<AListZadan>();
        InitTask(*task, true);
        task->Otkuda = "/src";
        task->Kuda = "/dst";
        h.state.TaskList.push_back(task);
        h.state.MarkModified();
        ::raise(signal);
        QTRY_COMPARE(h.terminated, 1);
        QVERIFY(h.boxes->shown.empty());
        QVERIFY(h.state.AbortRequested);
        QVERIFY(h.OnDisk() && h.OnDisk()->TaskList.size() == 1);
        QVERIFY(!w.isVisible());
    }

    // The real program, started on its own data file: SIGTERM ends it at once with status 0,
    // its tasks intact and its claim on the file given up.
    void aRealWindowEndsCleanlyOnSigterm() {
        const QString program = QCoreApplication::applicationDirPath() + "/../bin/velmor-twinfold";
        if (!QFile::exists(program)) QSKIP("the window program is not built");
        QTemporaryDir dir;
        const QString copy = dir.filePath("velmor-twinfold");
        QVERIFY(QFile::copy(program, copy));
        const std::string data = DataFilePath(dir.path().toStdString());
        {
            ProgramState saved;
            auto task = std::make_shared<AListZadan>();
            InitTask(*task, true);
            task->Otkuda = "/src";
            task->Kuda = "/dst";
            saved.TaskList.push_back(task);
            testing::SilentUserInterface ui;
            QVERIFY(SaveDataFile(saved, ui, data));
        }
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_STATE_HOME", dir.filePath("state"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(copy, {});
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(WindowHasDataFile(data), 20000);
        QTest::qWait(300);  // into its event loop
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!WindowHasDataFile(data));
        ProgramState after;
        testing::SilentUserInterface ui;
        QCOMPARE(LoadDataFile(after, ui, data), DataFileResult::Loaded);
        QCOMPARE(int(after.TaskList.size()), 1);
    }
};

QTEST_MAIN(SessionTest)
#include "session_test.moc"

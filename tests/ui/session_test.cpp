// Changes kept at once and the window ended by signals: a task added and a setting changed are
// in the data file before the window closes, a SIGTERM saves and closes without a question, and
// a real window process ends cleanly on SIGTERM.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

#include "common/date_time.h"
#include "common/language_table.h"
#include "store/data_file.h"
#include "store/data_file_locks.h"
#include "store/lzss.h"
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

TaskPtr OneTask() {
    auto task = std::make_shared<AListZadan>();
    InitTask(*task, true);
    task->Otkuda = "/src";
    task->Kuda = "/dst";
    return task;
}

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

    // A save that failed (no room, here: no folder) is tried again at SIGTERM once there is room.
    void aFailedSaveIsTriedAgainAtTheEnd() {
        Harness h;
        const QString folder = h.dir.filePath("later");
        MainWindow& w = h.Create(folder.toStdString());
        w.show();
        h.state.TaskList.push_back(OneTask());
        h.state.MarkModified();
        QTRY_COMPARE(int(h.boxes->shown.size()), 1);  // told once
        QVERIFY(QDir().mkpath(folder));               // room is made
        ::raise(SIGTERM);
        QTRY_COMPARE(h.terminated, 1);
        QCOMPARE(int(h.boxes->shown.size()), 1);
        QVERIFY(QFile::exists(folder + "/Posl.ofs"));
        QVERIFY(!QFile::exists(folder + "/Posl.ofs.recovery"));
    }

    // A save that still fails at the end leaves the data file's place alone and keeps the unsaved
    // state in a recovery file beside it, which the next start offers and takes when asked.
    void whatTheEndCannotSaveIsOfferedAtTheNextStart() {
        Harness h;
        QVERIFY(QDir().mkpath(h.dir.filePath("Posl.ofs")));  // something in the file's place
        {
            MainWindow& w = h.Create();
            w.show();
            h.state.TaskList.push_back(OneTask());
            h.state.MarkModified();
            QTRY_COMPARE(int(h.boxes->shown.size()), 1);
            w.EndSession();
            QCOMPARE(h.terminated, 1);
        }
        QVERIFY(QFileInfo(h.dir.filePath("Posl.ofs")).isDir());
        const QString recovery = h.dir.filePath("Posl.ofs.recovery");
        QVERIFY(QFile::exists(recovery));

        // The user clears the way and starts again: the changes are offered and taken.
        QVERIFY(QDir(h.dir.filePath("Posl.ofs")).removeRecursively());
        h.window.reset();
        h.state.TaskList.clear();
        h.state.Modified = false;
        h.boxes->shown.clear();
        h.boxes->answers = {BoxAnswer::Yes};
        h.Create();
        QCOMPARE(int(h.boxes->shown.size()), 1);
        QVERIFY(h.boxes->shown[0].text.contains(
            QString::fromStdString(h.state.Language.LangText(kRecoveryFoundRow))));
        QCOMPARE(int(h.state.TaskList.size()), 1);
        QVERIFY(h.OnDisk() && h.OnDisk()->TaskList.size() == 1);
        QVERIFY(!QFile::exists(recovery));
        QVERIFY(QFile::exists(recovery + ".taken-2024-03-05"));
    }

    // A data file that is there but did not load (damaged, or of another version) is never
    // written over: the start says so in the language in force (not the desktop's, as on a
    // first start), and the user starts anew with the file kept aside, or ends the program.
    void aDataFileThatDidNotLoadIsNeverReplaced_data() {
        QTest::addColumn<bool>("otherVersion");
        QTest::addColumn<bool>("startAnew");
        QTest::newRow("damaged, quit") << false << false;
        QTest::newRow("damaged, start anew") << false << true;
        QTest::newRow("other version, quit") << true << false;
        QTest::newRow("other version, start anew") << true << true;
    }
    void aDataFileThatDidNotLoadIsNeverReplaced() {
        QFETCH(bool, otherVersion);
        QFETCH(bool, startAnew);
        Harness h;
        QByteArray bytes = "not a data file at all";
        if (otherVersion) {
            ProgramState other;
            other.TaskList.push_back(OneTask());
            std::vector<uint8_t> layout = BuildDataLayout(other);
            layout[5] = '5';  // "2.26a" becomes "2.25a"
            std::vector<uint8_t> packed;
            QCOMPARE(HS_LZSS_Compress::Compress(layout, packed, 4), 0);
            bytes = QByteArray(reinterpret_cast<const char*>(packed.data()), int(packed.size()));
        }
        {
            QFile file(QString::fromStdString(h.DataPath()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        auto contents = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        h.boxes->answers = {startAnew ? BoxAnswer::Yes : BoxAnswer::No};
        MainWindowEnvironment env =
            testing::WindowEnvironment(h.dir.path(), h.boxes, "en_US.UTF-8");
        env.now = [] { return EncodeDate(2024, 3, 5) + EncodeTime(12, 0, 0); };
        env.terminate = [&h] { ++h.terminated; };
        MainWindow& w = h.Open(std::move(env));
        QCOMPARE(int(h.boxes->shown.size()), 1);
        const BoxRequest& box = h.boxes->shown[0];
        QVERIFY(box.text.contains(QString::fromUtf8("Файл данных не загружен")));
        QVERIFY(box.text.contains(QString::fromStdString(h.DataPath())));
        QVERIFY(box.text.contains(QString::fromStdString(h.state.Language.LangText(
            otherVersion ? kDataFileOtherVersionRow : kDataFileDamagedReasonRow))));
        QCOMPARE(box.yesCaption, QString::fromStdString(h.state.Language.LangText(kStartAnewRow)));
        QVERIFY(box.defaultNo);
        const QString aside = QString::fromStdString(h.DataPath()) + ".damaged-2024-03-05";
        QVERIFY(box.text.contains(aside));

        w.show();
        h.state.TaskList.push_back(OneTask());
        h.state.MarkModified();
        QTest::qWait(50);
        if (!startAnew) {
            QCOMPARE(h.terminated, 1);
            QCOMPARE(contents(QString::fromStdString(h.DataPath())), bytes);
            return;
        }
        QCOMPARE(h.terminated, 0);
        QCOMPARE(contents(aside), bytes);
        QTRY_VERIFY(h.OnDisk() && h.OnDisk()->TaskList.size() == 1);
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

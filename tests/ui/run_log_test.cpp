// Last night's runs after a restart: a real `twinfold daemon` runs a task into the run log, a
// new window lists it in its history with its failures behind "Показать ошибки", and
// `twinfold log` lists it too. And the notice that the schedule runs only while the program
// runs, a bar on the tasks page with its button that turns autostart on and its dismissal
// for good.

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

#include "common/date_time.h"
#include "notify/run_log.h"
#include "notify/schedule_notice.h"
#include "platform/clock.h"
#include "store/data_file.h"
#include "support/silent_ui.h"
#include "support/silent_window.h"
#include "support/window_environment.h"
#include "ui/history_view.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"
#include "ui/schedule_notice_bar.h"
#include "ui/tasks_page.h"

using namespace twinfold;
using namespace twinfold::ui;

namespace {

QString Program(const char* name) {
    return QCoreApplication::applicationDirPath() + "/../bin/" + name;
}

struct Harness : testing::WindowHarness {
    TDateTime now = platform::SystemClock().Now();
    bool serviceEnabled = false;

    std::string stateDir;  // empty: its own
    std::string StateDir() const {
        return stateDir.empty() ? dir.filePath("state/velmor-twinfold").toStdString() : stateDir;
    }

    MainWindow& Create(const std::string& programDir) {
        MainWindowEnvironment env =
            testing::WindowEnvironment(QString::fromStdString(programDir), boxes);
        env.currentDir = dir.path();
        env.now = [this] { return now; };
        env.stateDir = StateDir();
        env.serviceEnabled = [this] { return serviceEnabled; };
        env.executablePath = "/usr/bin/velmor-twinfold";
        return Open(std::move(env));
    }
};

}  // namespace

class RunLogTest : public QObject {
    Q_OBJECT
  private slots:
    void theWindowShowsTheDaemonsRunAfterARestart() {
        if (!QFile::exists(Program("twinfold"))) QSKIP("twinfold is not built");
        Harness h;
        QDir(h.dir.path()).mkpath("src/Documents");
        QDir(h.dir.path()).mkpath("dst");
        QFile file(h.dir.filePath("src/Documents/a.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a");
        file.close();
        const std::string data = h.dir.filePath("Posl.ofs").toStdString();
        {
            ProgramState saved;
            saved.settings.RunAllAtStart = true;  // the daemon runs it at once
            auto task = std::make_shared<AListZadan>();
            InitTask(*task, true);
            task->Otkuda = h.dir.filePath("src/Documents").toStdString();
            task->Kuda = h.dir.filePath("dst").toStdString();
            task->DnNedel.fill(true);
            task->Time = EncodeTime(3, 0, 0);
            saved.TaskList.push_back(task);
            testing::SilentUserInterface ui;
            QVERIFY(SaveDataFile(saved, ui, data));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_STATE_HOME", h.dir.filePath("state"));
        QProcess daemon;
        daemon.setProcessEnvironment(env);
        daemon.start(Program("twinfold"), {"daemon", "--data", QString::fromStdString(data)});
        QVERIFY(daemon.waitForStarted());
        const QString log = h.dir.filePath("state/velmor-twinfold/runs.jsonl");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log) && QFileInfo(log).size() > 0, 20000);
        ::kill(static_cast<pid_t>(daemon.processId()), SIGTERM);
        QVERIFY(daemon.waitForFinished(10000));
        QVERIFY(QFile::exists(h.dir.filePath("dst/Documents/a.txt")));

        // A run of last week's edge, too old, and a damaged line stay out of the history.
        {
            const RunLog runLog(h.StateDir());
            RunLogRecord old;
            old.start = h.now - 8;
            old.Otkuda = "/old";
            old.Kuda = "/older";
            old.outcome.result = RunResult::Done;
            QVERIFY(runLog.Append(old).ok());
            RunLogRecord failed;
            failed.start = h.now - 1;
            failed.Otkuda = "/src";
            failed.Kuda = "/dst";
            failed.startedBy = "daemon";
            failed.outcome.result = RunResult::Done;
            failed.outcome.failures = {{FailedAction::Copy, "/dst/src/x", "Permission denied"}};
            QVERIFY(runLog.Append(failed).ok());
            QFile append(log);
            QVERIFY(append.open(QIODevice::Append));
            append.write("{damaged\n");
        }

        MainWindow& w = h.Create(h.dir.path().toStdString());
        w.show();
        QCOMPARE(int(h.state.HistoryList.size()), 2);
        QVERIFY(h.state.HistoryList[0]->Puti.find("добавлено = 1") != std::string::npos);
        QCOMPARE(h.state.HistoryList[0]->Otkuda, h.dir.filePath("src/Documents").toStdString());
        HistoryView& history = w.TasksTab().History();
        QCOMPARE(history.Model().rowCount(), 2);
        // The failures of a logged run are behind "Показать ошибки", as for a run of this session.
        history.SelectListItem(1, true);
        QCOMPARE(int(history.SelectedRecords().size()), 1);
        QCOMPARE(int(history.SelectedRecords()[0]->outcome.failures.size()), 1);

        // `twinfold log` lists the daemon's run; --failures only the one with failures.
        // Read in English whatever the machine's locale: the words follow the language.
        QProcessEnvironment english = env;
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) english.remove(name);
        english.insert("LANG", "C.UTF-8");
        QProcess list;
        list.setProcessEnvironment(english);
        list.start(Program("twinfold"), {"log"});
        QVERIFY(list.waitForFinished(10000));
        const QString all = QString::fromUtf8(list.readAllStandardOutput());
        QCOMPARE(list.exitCode(), 0);
        QVERIFY2(all.contains("[daemon]") && all.contains(h.dir.filePath("src/Documents")),
                 qPrintable(all));
        QCOMPARE(all.count('\n'), 3);
        list.start(Program("twinfold"), {"log", "--failures"});
        QVERIFY(list.waitForFinished(10000));
        const QString failures = QString::fromUtf8(list.readAllStandardOutput());
        QVERIFY2(failures.contains("    cannot copy /dst/src/x: Permission denied"),
                 qPrintable(failures));
        QVERIFY(!failures.contains(h.dir.filePath("src/Documents")));
    }

    // A bar on the tasks page, never a box, while a weekday task is due and nothing would start
    // it; its button turns autostart on, its other button dismisses it for good.
    void theScheduleNoticeIsABarThatCanBeDismissedForGood() {
        QTemporaryDir config;  // where the autostart entry goes
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        Harness h;
        auto task = std::make_shared<AListZadan>();
        InitTask(*task, true);
        task->Otkuda = "/src";
        task->Kuda = "/dst";
        task->DnNedel.fill(true);
        task->Time = EncodeTime(2, 0, 0);
        h.state.TaskList.push_back(task);
        QVERIFY(ScheduleNeedsNotice(h.state, false, h.now));
        QVERIFY(!ScheduleNeedsNotice(h.state, true, h.now));

        MainWindow& w = h.Create(h.dir.path().toStdString());
        w.show();
        w.Pages().setCurrentIndex(1);
        QVERIFY(w.Tray().toolTip().contains("Следующая синхронизация"));
        ScheduleNoticeBar* bar = w.ScheduleNotice();
        QVERIFY(bar != nullptr);
        w.StatusTick();
        QVERIFY(!bar->isHidden());
        QVERIFY(h.boxes->shown.empty());
        QVERIFY(bar->Text().text().contains("только пока программа запущена"));
        QCOMPARE(bar->AutoStartButton().text(), QString("Запускать программу при входе в систему"));
        bar->AutoStartButton().click();
        QVERIFY(h.state.settings.AutoStart);
        w.StatusTick();
        QVERIFY(bar->isHidden());

        // Later starts (autostart off again) share the state folder: dismissed for good, the
        // notice never comes back.
        Harness next;
        next.stateDir = h.StateDir();
        next.state.TaskList.push_back(task);
        MainWindow& again = next.Create(next.dir.path().toStdString());
        again.show();
        again.Pages().setCurrentIndex(1);
        again.StatusTick();
        QVERIFY(!again.ScheduleNotice()->isHidden());
        again.ScheduleNotice()->DismissButton().click();
        QVERIFY(again.ScheduleNotice()->isHidden());
        QVERIFY(!next.state.settings.AutoStart);
        Harness third;
        third.stateDir = h.StateDir();
        third.state.TaskList.push_back(task);
        MainWindow& later = third.Create(third.dir.path().toStdString());
        later.show();
        later.Pages().setCurrentIndex(1);
        later.StatusTick();
        QVERIFY(later.ScheduleNotice()->isHidden());
        QVERIFY(third.boxes->shown.empty());
    }
};

QTEST_MAIN(RunLogTest)
#include "run_log_test.moc"

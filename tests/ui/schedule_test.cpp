// The schedule in the real window, with the real scheduler and driver: a task comes due and runs
// while a box opened by the tick waits for the user, and a scheduled run that is refused is seen
// (its pop-up with the warning picture, the status bar, the history) and leaves its one-time task
// in the list, missed, until it runs.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include "common/date_time.h"
#include "common/language_table.h"
#include "common/run_outcome.h"
#include "engine/run_commands.h"
#include "engine/run_driver.h"
#include "store/data_file.h"
#include "support/silent_window.h"
#include "support/step_clock.h"
#include "support/window_environment.h"
#include "tasks/scheduler.h"
#include "ui/alert_window.h"
#include "ui/history_view.h"
#include "ui/main_window.h"
#include "ui/task_list_view.h"
#include "ui/tasks_page.h"

using namespace twinfold;
using namespace twinfold::ui;

namespace {

// 2024-03-04, a Monday.
const int32_t kMonday = EncodeDate(2024, 3, 4);

// Boxes that stay open, turning the events as a modal box does, until `closeWhen` holds (or
// five seconds pass); each remembers whether it closed because the awaited thing happened.
class OpenBoxes final : public BoxPresenter {
  public:
    BoxAnswer Show(const BoxRequest& request) override {
        shown.push_back(request);
        awaited.push_back(QTest::qWaitFor([this] { return closeWhen && closeWhen(); }, 5000));
        return request.buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Yes;
    }
    void SetButtonTexts(const ButtonTexts&) override {}
    std::function<bool()> closeWhen;
    std::vector<BoxRequest> shown;
    std::vector<bool> awaited;
};

struct Harness {
    QTemporaryDir dir;
    ProgramState state;
    std::shared_ptr<OpenBoxes> boxes = std::make_shared<OpenBoxes>();
    testing::StepClock clock{10, kMonday + EncodeTime(10, 59, 55)};
    // Each status tick is a second of the program's clock.
    bool clockRuns = true;
    std::unique_ptr<ProgressWindow> progress;
    std::unique_ptr<MainWindow> window;
    std::optional<EngineContext> ctx;
    std::unique_ptr<RunDriver> driver;
    std::unique_ptr<Scheduler> scheduler;

    explicit Harness(bool withStateDir) {
        MainWindowEnvironment env = testing::WindowEnvironment(dir.path(), nullptr);
        env.boxes = boxes;
        env.now = [this] { return clock.Now(); };
        env.statusTickMs = 10;
        if (withStateDir) env.stateDir = dir.filePath("state").toStdString();
        env.serviceEnabled = [] { return false; };
        env.hooks.SchedulerTick = [this] {
            if (clockRuns) clock.SetNow(clock.Now() + EncodeTime(0, 0, 1));
            if (scheduler) scheduler->Timer_StatusTimer();
        };
        progress = std::make_unique<ProgressWindow>(state);
        window = std::make_unique<MainWindow>(state, *progress, std::move(env));
        ctx.emplace(EngineContext{state, platform::RealFileSystem(), clock, *window});
        driver = std::make_unique<RunDriver>(*ctx);
        scheduler = std::make_unique<Scheduler>(
            *ctx, *driver, [this](const std::vector<TaskPtr>&) { return window->SaveData(); });
    }
    ~Harness() {
        scheduler.reset();
        driver.reset();
        window.reset();
    }

    std::string Path(const QString& name) const { return dir.filePath(name).toStdString(); }
    void Write(const QString& name) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("data");
    }
    // A task at 11:`minute`: every day, or only on `date`.
    TaskPtr AddTask(const QString& source, const QString& destination, int32_t date = 0,
                    int minute = 0) {
        auto task = std::make_shared<AListZadan>();
        InitTask(*task, date == 0);
        task->Otkuda = Path(source);
        task->Kuda = Path(destination);
        task->Time = EncodeTime(11, minute, 0);
        task->Date = date;
        state.TaskList.push_back(task);
        window->TaskListChanged();
        return task;
    }
    // Runs done so far.
    int Done() const {
        int done = 0;
        for (const HistoryPtr& record : state.HistoryList)
            done += record->outcome.result == RunResult::Done ? 1 : 0;
        return done;
    }
};

}  // namespace

class ScheduleTest : public QObject {
    Q_OBJECT
  private slots:
    // A box the tick itself opens waits for the user (here: the save after a one-time task ran
    // fails, something being in the data file's place); meanwhile the clock goes on, the next
    // task comes due and runs, and the pop-ups come.
    void aTaskRunsWhileABoxOfTheTickIsOpen() {
        Harness h(/*withStateDir=*/false);
        h.Write("src/Documents/a.txt");
        h.Write("src/Music/b.txt");
        QDir().mkpath(h.dir.filePath("stick"));
        QVERIFY(QDir().mkpath(h.dir.filePath("Posl.ofs")));
        h.state.settings.DeletePassedTasks = true;
        h.AddTask("src/Documents", "stick", kMonday);
        h.AddTask("src/Music", "stick", 0, 1);
        QString clockWhenShown;
        int doneWhenShown = -1;
        h.boxes->closeWhen = [&] {
            if (clockWhenShown.isEmpty()) {
                clockWhenShown = h.window->StatusPanel3().text();
                doneWhenShown = h.Done();
            }
            return h.Done() == 2 && h.window->Alert().MessageCount() == 2 &&
                   h.window->StatusPanel3().text() != clockWhenShown;
        };
        h.window->show();
        QTRY_COMPARE(int(h.boxes->shown.size()), 1);
        QVERIFY(h.boxes->shown[0].text.contains(
            QString::fromStdString(LanguageTable().LangText(kDataFileNotSavedRow))));
        QCOMPARE(doneWhenShown, 1);  // the box came after the first run
        QVERIFY2(h.boxes->awaited[0], "the next task did not run while the box was open");
        QVERIFY(QFileInfo::exists(h.dir.filePath("stick/Music/b.txt")));
    }

    // A scheduled run refused (the stick is not there): its pop-up says it did not run, with the
    // reason and the warning picture; the status bar says so; the history row is not picked out
    // as a success's is; the one-time task stays, missed, until a run of it is done.
    void aRefusedRunIsSeenAndItsOneTimeTaskStaysMissed() {
        Harness h(/*withStateDir=*/false);
        h.Write("src/Documents/a.txt");
        h.state.settings.DeletePassedTasks = true;
        const TaskPtr task = h.AddTask("src/Documents", "stick", kMonday);
        h.window->show();
        QTRY_VERIFY(!h.state.HistoryList.empty());
        QCOMPARE(h.state.HistoryList[0]->outcome.result, RunResult::Refused);
        const QString notRun = QString::fromStdString(h.state.Language.LangText(kNotRunRow));
        const QString reason = QString::fromStdString(h.state.Language.LangText(kNoDestinationRow));

        QTRY_COMPARE(h.window->Alert().MessageCount(), 1);
        QVERIFY(h.window->Alert().ActiveMessage().contains(notRun));
        QVERIFY(h.window->Alert().ActiveMessage().contains(reason));
        QVERIFY(h.window->Alert().Picture().isVisible());
        // With TWINFOLD_SCREENSHOTS naming a folder, the pop-up for a person to look at.
        if (const QString folder = qEnvironmentVariable("TWINFOLD_SCREENSHOTS"); !folder.isEmpty())
            h.window->Alert().grab().save(QDir(folder).filePath("popup_refused.png"));
        QVERIFY(h.window->StatusPanel1().text().contains(notRun));
        QVERIFY(h.window->StatusPanel1().text().contains(reason));
        QVERIFY(h.window->TasksTab().History().SelectedRows().empty());

        // Minutes later it is still there, and its row says it was missed.
        h.clock.SetNow(kMonday + EncodeTime(11, 5, 0));
        QTest::qWait(50);
        QCOMPARE(h.state.TaskList.size(), size_t(1));
        QCOMPARE(h.window->TasksTab().Tasks().index(0, TaskListModel::kRemainingColumn).data(),
                 QVariant(QString::fromStdString(h.state.Language.LangText(kMissedRow))));

        // The stick is back and the user runs the task: once done, it goes as a passed one.
        QDir().mkpath(h.dir.filePath("stick"));
        h.boxes->closeWhen = [] { return true; };
        QVERIFY(RunSelectedTasks(*h.ctx, *h.driver, {task}));
        QTRY_VERIFY(h.state.TaskList.empty());
        QVERIFY(QFileInfo::exists(h.dir.filePath("stick/Documents/a.txt")));
        // A run that was done is picked out in the history as before.
        QVERIFY(h.window->TasksTab().History().SelectedRows() == std::vector<int>{1});
    }
};

QTEST_MAIN(ScheduleTest)
#include "schedule_test.moc"

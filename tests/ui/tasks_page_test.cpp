// The page "Задания синхронизаций" on the offscreen platform: the editor's checks through its
// real widgets, pausing, sorting, the once-a-second repaint, the keys and a run whose failures
// reach the history.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "common/date_time.h"
#include "engine/run_commands.h"
#include "engine/run_driver.h"
#include "engine/validation.h"
#include "platform/clock.h"
#include "store/data_file.h"
#include "support/fault_injecting_file_system.h"
#include "support/scoped_mount.h"
#include "support/silent_ui.h"
#include "support/silent_window.h"
#include "tasks/task_fields.h"
#include "ui/alert_window.h"
#include "ui/folder_panes.h"
#include "ui/history_view.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"
#include "ui/task_editor.h"
#include "ui/task_list_view.h"
#include "ui/tasks_page.h"

using namespace twinfold;
using namespace twinfold::ui;

namespace {

using testing::RecordingBoxes;

// 2024-03-05 12:00, a Tuesday.
const TDateTime kNow = EncodeDate(2024, 3, 5) + EncodeTime(12, 0, 0);

// Builds a real MainWindow over a ProgramState in a temporary folder, with boxes recorded, silent
// sounds unless others are given, and a clock that reads the `now` field. Its RunDriver works
// through a FaultInjectingFileSystem over the real one, so a test can make a chosen file operation
// fail.
struct Harness {
    QTemporaryDir dir;
    ProgramState state;
    std::shared_ptr<RecordingBoxes> boxes = std::make_shared<RecordingBoxes>();
    // The window reads this field through env.now at each call, so a test moves the window's time
    // by adding fractions of a day: 1.0 / 86400 is one second.
    TDateTime now = kNow;
    // Counts of calls to the AbortAll and TogglePauseAll hooks, which the End and Home keys of the
    // lists reach.
    int aborts = 0;
    int pauses = 0;
    std::unique_ptr<ProgressWindow> progress;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<testing::FaultInjectingFileSystem> fs;
    std::optional<EngineContext> ctx;
    std::unique_ptr<RunDriver> driver;

    // With a tick period given: what the scheduler's tick would do, once a status tick.
    std::function<void()> schedulerTick;

    // `tickMs`: the status tick's period; 0: once a second.
    explicit Harness(std::shared_ptr<SoundPlayer> sounds = nullptr, int tickMs = 0) {
        // The environment is filled field by field here rather than taken from a shared helper.
        MainWindowEnvironment env;
        env.statusTickMs = tickMs;
        // Without a scheduler the window's tick recomputes the remaining times itself.
        if (tickMs > 0)
            env.hooks.SchedulerTick = [this] {
                if (schedulerTick) schedulerTick();
            };
        env.programDir = dir.path().toStdString();
        env.currentDir = dir.path();
        env.trayAvailable = false;
        env.localeName = "ru_RU.UTF-8";
        env.boxes = boxes;
        // SilentSounds stands in unless the test passes its own player, as the folder-button test
        // does to count beeps.
        env.sounds = sounds ? sounds : std::make_shared<testing::SilentSounds>();
        env.now = [this] { return now; };
        env.terminate = [] {};
        env.hooks.AbortAll = [this] { ++aborts; };
        env.hooks.TogglePauseAll = [this] { ++pauses; };
        // These hooks dereference `ctx` and `driver`, which are set up only after the window; the
        // lambdas reach them through `this` when called, not when built.
        env.hooks.tasks.RunSelected = [this](const std::vector<TaskPtr>& tasks) {
            RunSelectedTasks(*ctx, *driver, tasks);
        };
        env.hooks.tasks.RepeatHistory = [this](const std::vector<HistoryPtr>& records) {
            twinfold::RepeatHistory(*ctx, *driver, records);
        };
        env.hooks.tasks.ClearHistory = [this] { twinfold::ClearHistory(*ctx); };
        // Sizing does nothing here, leaving both sums as the caller passed them.
        env.hooks.tasks.ComputeFolderSizes = [](AListZadan&, int64_t&, int64_t&) {};
        // Made-up folders such as /src stand for existing ones; those below the harness's own
        // folder are looked at on disk.
        env.hooks.tasks.SourceRefusal = [this](const std::string& source) {
            // Paths outside the harness folder get an empty refusal, so made-up folders such as
            // /src pass; paths inside it are checked on the real disk in the window's language.
            if (!QString::fromStdString(source).startsWith(dir.path())) return std::string();
            return SourceFolderRefusal(platform::RealFileSystem(), source, state.Language);
        };
        // The progress window is made first because the MainWindow takes a reference to it.
        progress = std::make_unique<ProgressWindow>(state);
        window = std::make_unique<MainWindow>(state, *progress, std::move(env));
        fs = std::make_unique<testing::FaultInjectingFileSystem>(platform::RealFileSystem());
        // The engine runs on the system clock while the window reads `now`, so a run's own times
        // do not follow the harness's fixed clock.
        ctx.emplace(EngineContext{state, *fs, platform::SystemClock(), *window});
        driver = std::make_unique<RunDriver>(*ctx);
    }
    // The driver goes first; its context refers to the window, which must still exist while the
    // driver is torn down.
    ~Harness() {
        driver.reset();
        window.reset();
    }

    TasksPage& Page() { return window->TasksTab(); }
    TaskEditor& Editor() { return Page().Editor(); }

    // Types a task into the editor: weekdays as seven 0/1 characters from Monday.
    void Type(const QString& source, const QString& destination, const QString& time,
              const QString& weekdays, const QString& date, const QString& note = {}) {
        // Fields are set with setText, not by typing, so the editor's key handling is not involved
        // here.
        Editor().Source().setText(source);
        Editor().Destination().setText(destination);
        Editor().Note().setText(note);
        Editor().TimeField().setText(time);
        Editor().DateField().setText(date);
        for (int day = 0; day < 7; ++day)
            Editor().Weekday(day).setChecked(weekdays.size() > day && weekdays[day] == '1');
    }

    // Five weekday tasks /s0../s4 with notes n0..n4, all at different times.
    void AddFive() {
        // Times 10:00 to 14:00; rows 0 to 3 run on Monday and row 4 on Saturday and Sunday. Each
        // source differs, so no two tasks clash and no box is shown.
        for (int i = 0; i < 5; ++i) {
            Type(QString("/s%1").arg(i), "/dst", QString("1%1:00").arg(i),
                 i == 4 ? "0000011" : "1000000", "", QString("n%1").arg(i));
            Editor().AddButton().click();
        }
        // Modified and the box record are cleared so each test sees only what it does itself.
        state.Modified = false;
        boxes->shown.clear();
    }
    void Select(const QList<int>& rows) {
        // Clearing first makes the selection exactly `rows`.
        Page().TaskList().clearSelection();
        for (int row : rows) Page().TaskList().SelectListItem(row, false);
    }
    int BoxesContaining(const QString& text) const {
        int count = 0;
        for (const BoxRequest& box : boxes->shown) count += box.text.contains(text) ? 1 : 0;
        return count;
    }

    QString TaskText(int row, int column) {
        return Page().Tasks().index(row, column).data().toString();
    }
};

// Joins the texts of all shown boxes for a failure message, so an unexpected box shows what it
// said.
QString BoxTexts(const std::vector<BoxRequest>& shown) {
    QStringList texts;
    for (const BoxRequest& box : shown) texts << box.text;
    return texts.join(" | ");
}

}  // namespace

class TasksPageTest : public QObject {
    Q_OBJECT

  private slots:
    // The checks of the editor, pressed through its buttons; the first task is typed and added
    // the same way before.
    void editorChecks_data() {
        QTest::addColumn<QString>("firstDays");
        QTest::addColumn<QString>("firstDate");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("change");  // press "Редактировать" on the first row
        QTest::addColumn<int>("tasks");
        QTest::addColumn<QString>("box");  // part of the refusal; empty: none shown

        // Every row starts from a first task /src -> /dst at 10:00. Here "/SRC" on the same day
        // and time is refused as a duplicate, and the message names the stored lowercase path.
        QTest::newRow("duplicate, letter case ignored")
            << "1000000"
            << ""
            << "/SRC"
            << "10:00"
            << "1000000"
            << "" << false << 1 << "/src  ->  /dst уже существует в списке";
        // First task Monday and Wednesday at 10:00, new one Wednesday and Friday at 11:30: the
        // shared Wednesday is refused even at another time, and the box names the day.
        QTest::newRow("common Wednesday at another time")
            << "1010000"
            << ""
            << "/src"
            << "11:30"
            << "0010100"
            << "" << false << 1 << "/src  ->  /dst  -  Ср  -  уже существует в списке";
        // Tuesday and Thursday share no day with Monday and Wednesday, so both tasks are kept.
        QTest::newRow("other weekdays accepted") << "1010000"
                                                 << ""
                                                 << "/src"
                                                 << "10:00"
                                                 << "0101000"
                                                 << "" << false << 2 << "";
        // Two one-time tasks on one date, at 10:00 and 11:00, are both kept.
        QTest::newRow("one-time tasks on one date at two times")
            << "0000000"
            << "07.03.2024"
            << "/src"
            << "11:00"
            << "0000000"
            << "07.03.2024" << false << 2 << "";
        QTest::newRow("no weekday and no date refused with the reason")
            << "1000000"
            << ""
            << "/src"
            << "11:00"
            << "0000000"
            << "" << false << 1 << "Отметьте дни недели (или «Ежедневно») либо укажите дату";
        // The mirror folder is the destination plus the source's last name, so /other/src would
        // also mirror into /dst/src; the box suggests /dst plus the new source's own parent name.
        QTest::newRow("another source into the same mirror folder")
            << "1000000"
            << ""
            << "/other/src"
            << "11:00"
            << "0100000"
            << "" << false << 1
            << "Папка зеркала  /dst/src  уже занята заданием с другим источником: 1  /src  ->  "
               "/dst. Укажите другую папку «Куда», например  /dst/other";
        // Source /dst into /dst mirrors into /dst/dst, inside the source itself, and is refused.
        QTest::newRow("a mirror inside its own source")
            << "1000000"
            << ""
            << "/dst"
            << "11:00"
            << "0100000"
            << "" << false << 1 << "Нельзя копировать саму в себя  /dst  ->  /dst/dst";
        // Saving a loaded row unchanged must not count as a duplicate of itself.
        QTest::newRow("a change to itself") << "1000000"
                                            << ""
                                            << "/src"
                                            << "10:00"
                                            << "1000000"
                                            << "" << true << 1 << "";
        QTest::newRow("weekday task into a one-time task") << "1000000"
                                                           << ""
                                                           << "/src"
                                                           << "10:00"
                                                           << "0000000"
                                                           << "07.03.2024" << true << 1 << "";
    }
    // The first task is always typed and added through the editor, so both tasks take the same
    // path into the list.
    void editorChecks() {
        QFETCH(QString, firstDays);
        QFETCH(QString, firstDate);
        QFETCH(QString, source);
        QFETCH(QString, time);
        QFETCH(QString, days);
        QFETCH(QString, date);
        QFETCH(bool, change);
        QFETCH(int, tasks);
        QFETCH(QString, box);
        Harness h;
        h.Type("/src", "/dst", "10:00", firstDays, firstDate);
        h.Editor().AddButton().click();
        QCOMPARE(h.state.TaskList.size(), size_t(1));
        // Reset so a refused second task can be shown to leave nothing marked modified.
        h.state.Modified = false;

        // LoadTask puts row 0 into the editor, so the Change button edits that task instead of
        // adding one.
        if (change) h.Page().LoadTask(0);
        h.Type(source, "/dst", time, days, date);
        (change ? h.Editor().ChangeButton() : h.Editor().AddButton()).click();
        QCOMPARE(int(h.state.TaskList.size()), tasks);
        if (box.isEmpty()) {
            QVERIFY2(h.boxes->shown.empty(), qPrintable(BoxTexts(h.boxes->shown)));
        } else {
            QCOMPARE(h.boxes->shown.size(), size_t(1));
            QVERIFY2(h.boxes->shown[0].text.contains(box), qPrintable(h.boxes->shown[0].text));
            QVERIFY(!h.state.Modified);
        }
        if (change) {
            // The row shows what was stored: weekdays clear the date, a date alone is kept.
            const AListZadan& task = *h.state.TaskList[0];
            // True only when a date was stored exactly in the cases where one was typed.
            QCOMPARE(task.Date >= 10000, !date.isEmpty());
            // The row's first column holds ", " only for a weekday task, which shows the stored
            // form and not the typed one.
            QCOMPARE(h.TaskText(0, 0).contains(", "), date.isEmpty());
            QVERIFY(h.state.Modified);
        }
    }

    // Typing after a click replaces the time, wherever the click landed.
    void timeTypedAfterAClick_data() {
        // The click's place is a fraction of the field's width, from 0.05 (start) to 0.95 (end);
        // every row must still end as 02:00.
        QTest::addColumn<double>("where");  // the click's place along the field, 0 to 1
        QTest::addColumn<QString>("typed");
        QTest::newRow("start, 0200") << 0.05 << "0200";
        QTest::newRow("middle, 2:00") << 0.5 << "2:00";
        QTest::newRow("end, 02:00") << 0.95 << "02:00";
        QTest::newRow("middle, 2") << 0.5 << "2";
        QTest::newRow("end, 0200") << 0.95 << "0200";
    }
    void timeTypedAfterAClick() {
        QFETCH(double, where);
        QFETCH(QString, typed);
        Harness h;
        h.window->show();
        h.window->activateWindow();
        // The window must be active before a click gives the field focus.
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        // Page 1 is brought forward so the editor's fields can take clicks.
        h.window->Pages().setCurrentIndex(1);
        QLineEdit& field = h.Editor().TimeField();
        field.setText("10:45");
        QTest::mouseClick(&field, Qt::LeftButton, {},
                          QPoint(int(field.width() * where), field.height() / 2));
        QVERIFY(field.hasFocus());
        QTest::keyClicks(&field, typed);
        // The typed text is read into the fields while the focus is still in the box, before any
        // Tab.
        QCOMPARE(QString::fromStdString(h.Editor().Fields().TimeText), QString("02:00"));
        // Leaving the field turns what was typed (for example "2" or "0200") into the read form
        // 02:00.
        QTest::keyClick(&field, Qt::Key_Tab);  // leaving the field shows the read form
        QCOMPARE(field.text(), QString("02:00"));
        // Moving first edits instead: the digit goes in where the cursor is.
        QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(2, field.height() / 2));
        QTest::keyClick(&field, Qt::Key_End);
        QTest::keyClick(&field, Qt::Key_Backspace);
        QTest::keyClicks(&field, "5");
        QCOMPARE(field.text(), QString("02:05"));
    }

    // Home or End, then digits: the digits go in where the cursor is, over the field's own.
    void timeTypedAfterHomeOrEnd_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // "  :  " is the blank form of the time field; Home or End before typing both lead to
        // 03:00.
        QTest::newRow("blank, Home") << "  :  " << int(Qt::Key_Home) << "0300"
                                     << "03:00";
        QTest::newRow("blank, End") << "  :  " << int(Qt::Key_End) << "0300"
                                    << "03:00";
        QTest::newRow("time, Home") << "02:00" << int(Qt::Key_Home) << "0315"
                                    << "03:15";
        // Home then one digit over 02:00 replaces only the first character, so the rest stays:
        // 12:00.
        QTest::newRow("time, Home, one digit") << "02:00" << int(Qt::Key_Home) << "1"
                                               << "12:00";
        QTest::newRow("time, End") << "02:00" << int(Qt::Key_End) << "0300"
                                   << "03:00";
    }
    void timeTypedAfterHomeOrEnd() {
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Harness h;
        h.window->show();
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.window->Pages().setCurrentIndex(1);
        QLineEdit& field = h.Editor().TimeField();
        field.setText(start);
        // A plain click in the middle of the field first, then Home or End moves the cursor from
        // there.
        QTest::mouseClick(&field, Qt::LeftButton);
        QTest::keyClick(&field, Qt::Key(key));
        QTest::keyClicks(&field, typed);
        QTest::keyClick(&field, Qt::Key_Tab);
        QCOMPARE(field.text(), shown);
    }

    // With a row selected and the list refreshed on every status tick (as the scheduler's tick
    // reports it), every key typed into each field of the form arrives: nothing takes the focus.
    void typingIsKeptWhileTheTimersRun() {
        // A 10 ms tick with the hook refreshing the whole task list on every tick; each key below
        // waits 30 ms, so about three refreshes fall between keys.
        Harness h(nullptr, 10);
        h.schedulerTick = [&h] { h.window->TaskListChanged(); };
        h.AddFive();
        h.window->show();
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.window->Pages().setCurrentIndex(1);
        TaskListView& list = h.Page().TaskList();
        // A click on row 2 loads that task into the editor, which the note n2 shows.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualRect(h.Page().Tasks().index(2, 4)).center());
        QCOMPARE(list.CurrentItem(), 2);
        QCOMPARE(h.Editor().Note().text(), QString("n2"));
        const QString letters = "abcdefghijklmno";
        // Each key goes where the focus is, with some ticks between the keys.
        auto type = [](const QString& text) {
            for (const QChar c : text) {
                QWidget* focus = QApplication::focusWidget();
                QVERIFY(focus != nullptr);
                QTest::keyClick(focus, c.toLatin1());
                QTest::qWait(30);
            }
        };
        // Each text field gets all fifteen letters after its own text, the End key putting the
        // cursor last.
        for (QLineEdit* field :
             {&h.Editor().Source(), &h.Editor().Destination(), &h.Editor().Note()}) {
            const QString before = field->text();
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClick(field, Qt::Key_End);
            type(letters);
            QCOMPARE(field->text(), before + letters);
        }
        QTest::mouseClick(&h.Editor().TimeField(), Qt::LeftButton);
        type("0300");
        // While the focus is still in the field the raw "0300" stands; it is not changed into the
        // read form during ticks.
        QCOMPARE(h.Editor().TimeField().text(), QString("0300"));
        // The date field is emptied first, so the typed date is the whole text.
        h.Editor().DateField().clear();
        QTest::mouseClick(&h.Editor().DateField(), Qt::LeftButton);
        type("06.03.2024");
        QCOMPARE(h.Editor().DateField().text(), QString("06.03.2024"));
        // The current row is still 2: the refreshes did not move the list's current item.
        QCOMPARE(list.CurrentItem(), 2);
    }

    // Add's refusals name their reason; "~" is the home folder in both path fields.
    void addRefusals_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("box");  // the refusal's start; empty: added
        QTest::newRow("no source") << ""
                                   << "/dst"
                                   << "02:00"
                                   << "1111111"
                                   << "Не указана папка «Откуда»";
        // A destination of one space counts as none.
        QTest::newRow("no destination") << "~/Documents"
                                        << " "
                                        << "02:00"
                                        << "1111111"
                                        << "Не указана папка «Куда»";
        // 75 minutes is out of range, so the time is refused.
        QTest::newRow("bad time") << "~/Documents"
                                  << "/dst"
                                  << "2:75"
                                  << "1111111"
                                  << "Время не распознано";
        QTest::newRow("no schedule") << "~/Documents"
                                     << "/dst"
                                     << "02:00"
                                     << "0000000"
                                     << "Отметьте дни недели";
        // "HOME" in the expected text is replaced by the harness folder below, since "~" expands
        // to that folder.
        QTest::newRow("missing source") << "~/Docs"
                                        << "/dst"
                                        << "02:00"
                                        << "1111111"
                                        << "Папка «Откуда» не найдена:  HOME/Docs";
        QTest::newRow("a file for a source") << "~/file"
                                             << "/dst"
                                             << "02:00"
                                             << "1111111"
                                             << "«Откуда» — не папка:  HOME/file";
        // "0200" without a colon is read as 02:00, and "~" is expanded in both paths; the stored
        // time times 1440 minutes gives 120.
        QTest::newRow("both expanded") << "~/Documents"
                                       << "~/stick"
                                       << "0200"
                                       << "1111111"
                                       << "";
    }
    void addRefusals() {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(QString, time);
        QFETCH(QString, days);
        QFETCH(QString, box);
        Harness h;
        // HOME is pointed at the harness folder so "~" expands there, and it is put back right
        // after the click, before any check can return early.
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", h.dir.path().toUtf8());
        QVERIFY(QDir(h.dir.path()).mkpath("Documents"));
        QFile file(h.dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Warnings are off, yet a refusal's box must still appear.
        h.state.settings.ShowWarnings = false;  // a refusal's reason shows all the same
        h.Type(source, destination, time, days, "");
        h.Editor().AddButton().click();
        qputenv("HOME", oldHome);
        if (box.isEmpty()) {
            QVERIFY2(h.boxes->shown.empty(), qPrintable(BoxTexts(h.boxes->shown)));
            QCOMPARE(h.state.TaskList.size(), size_t(1));
            QCOMPARE(QString::fromStdString(h.state.TaskList[0]->Otkuda),
                     h.dir.filePath("Documents"));
            QCOMPARE(QString::fromStdString(h.state.TaskList[0]->Kuda), h.dir.filePath("stick"));
            QCOMPARE(qRound(h.state.TaskList[0]->Time * 1440), 120);
            return;
        }
        QCOMPARE(h.state.TaskList.size(), size_t(0));
        QCOMPARE(h.boxes->shown.size(), size_t(1));
        // Only the first occurrence matters here; each expected text holds "HOME" once.
        const QString expected = QString(box).replace("HOME", h.dir.path());
        QVERIFY2(h.boxes->shown[0].text.contains(expected), qPrintable(h.boxes->shown[0].text));
        // A refused add marks nothing modified.
        QVERIFY(!h.state.Modified);
    }

    // The editor's folder buttons share the panes' dialog and its memory, beep and mark the
    // data modified.
    void editorFolderButtonsUseThePanesDialog() {
        auto sounds = std::make_shared<testing::RecordingSounds>();
        Harness h(sounds);
        QStringList offered;
        const QString picked = h.dir.filePath("stick");
        QVERIFY(QDir().mkpath(picked));
        // The shared dialog is replaced: the first call picks the folder and every later call
        // returns empty, which is a cancel. Each call's start folder is recorded.
        h.window->Panes().pickFolder = [&](const QString&, const QString& start) {
            offered << start;
            return offered.size() == 1 ? picked : QString();
        };
        h.state.Modified = false;
        // The destination button fills its field and marks the data modified.
        h.Editor().findChild<QToolButton*>("Button_Kuda")->click();
        QCOMPARE(h.Editor().Destination().text(), picked);
        QVERIFY(h.state.Modified);
        h.Editor().Source().setText("/nowhere");
        h.Editor().findChild<QToolButton*>("Button_Otkuda")->click();  // cancelled
        QCOMPARE(h.Editor().Source().text(), QString("/nowhere"));
        // The second dialog opened where the first one was left, so the editor's two buttons share
        // one memory.
        QCOMPARE(offered.value(1), picked);  // where the dialog was left
        // Two beeps, one per button click, the cancelled one included.
        QCOMPARE(int(std::count(sounds->played.begin(), sounds->played.end(), SoundKind::Asterisk)),
                 2);
    }

    // Running several selected tasks deselects each row as its task is queued; one row keeps
    // its selection. "  Применить / Сохранить" on this page applies and saves the settings.
    void runSelectedAndApply() {
        Harness h;
        h.AddFive();
        // With warnings off the driver's question answers itself, so no box waits.
        h.state.settings.ShowWarnings = false;  // the driver's question answers itself
        h.Select({1, 3});
        // Rows 1 and 3 are each deselected as their task is queued, leaving no selection; a single
        // selected row keeps its selection.
        h.Page().RunSelected();
        QVERIFY(h.Page().TaskList().SelectedRows().empty());
        h.Select({2});
        h.Page().RunSelected();
        QCOMPARE(h.Page().TaskList().SelectedRows(), std::vector<int>{2});

        QPushButton& apply = h.Page().ApplyButton();
        QCOMPARE(apply.text(), QString("  Применить / Сохранить"));
        h.state.MarkModified();
        apply.click();
        QVERIFY(!h.state.Modified);
        // Applying saved the data file under the program folder and cleared Modified.
        QVERIFY(QFile::exists(QString::fromStdString(DataFilePath(h.dir.path().toStdString()))));
    }

    // "Ежедневно" ticks or clears all seven days and shows whether all seven are ticked.
    void everyDay() {
        Harness h;
        QCheckBox& every = h.Editor().EveryDayBox();
        QCOMPARE(every.text(), QString("Ежедневно"));
        every.click();
        for (int day = 0; day < 7; ++day) QVERIFY(h.Editor().Weekday(day).isChecked());
        // Index 3 is Thursday; unticking it clears "Ежедневно", and ticking it back sets it again.
        h.Editor().Weekday(3).click();
        QVERIFY(!every.isChecked());
        QVERIFY(!h.Editor().Weekday(3).isChecked());
        h.Editor().Weekday(3).click();
        QVERIFY(every.isChecked());
        every.click();
        for (int day = 0; day < 7; ++day) QVERIFY(!h.Editor().Weekday(day).isChecked());
    }

    // The editor's patterns of what to leave out become the task's, in the side file under its
    // mirror folder, through the one saving path; they come back when the task is clicked, a
    // ";" inside a pattern written "\\;", and follow the task to another destination.
    void exclusionPatternsAreTheTasks() {
        Harness h;
        QVERIFY(!h.Editor().Exclusions().accessibleName().isEmpty());
        h.Type("/src", "/dst", "10:00", "1000000", "");
        // Spaces round each part are dropped, empty parts between ";;" are dropped, and "a\;b" (a
        // ";" escaped with a backslash) stays one pattern: three patterns in all.
        h.Editor().Exclusions().setText(" *.tmp ;node_modules/; a\\;b ;; ");
        h.Editor().AddButton().click();
        QCOMPARE(h.state.TaskList.size(), size_t{1});
        QVERIFY(h.state.Modified);
        const std::vector<std::string> expected{"*.tmp", "node_modules/", "a\\;b"};
        // The patterns are kept in the side settings under the mirror folder /dst/src, the
        // destination plus the source's last name.
        QVERIFY(h.state.sideSettings.TaskTextList("/dst/src", "exclude.patterns") == expected);

        // The field is emptied first, so the text seen after LoadTask comes from the side
        // settings.
        h.Editor().Exclusions().clear();
        h.Page().LoadTask(0);
        // Shown back joined by "; ", the escaped ";" kept inside its pattern.
        QCOMPARE(h.Editor().Exclusions().text(), QString("*.tmp; node_modules/; a\\;b"));

        h.state.Modified = false;
        h.Editor().Destination().setText("/other");
        // The row is selected so the Change button edits it with the new destination.
        h.Page().TaskList().SelectListItem(0, true);
        h.Editor().ChangeButton().click();
        QVERIFY(h.state.Modified);
        // The patterns moved to the new mirror folder /other/src and are gone from the old one.
        QVERIFY(h.state.sideSettings.TaskTextList("/other/src", "exclude.patterns") == expected);
        QVERIFY(h.state.sideSettings.TaskTextList("/dst/src", "exclude.patterns").empty());

        // A field of only spaces removes the task's patterns.
        h.Editor().Exclusions().setText("  ");
        h.Editor().ChangeButton().click();
        QVERIFY(h.state.sideSettings.TaskTextList("/other/src", "exclude.patterns").empty());
    }

    void pausedTaskSurvivesSaveAndReload() {
        Harness h;
        h.Type("/src", "/dst", "10:00", "1111111", "");
        h.Editor().AddButton().click();
        h.state.Modified = false;
        h.Page().TaskList().SelectListItem(0, true);
        // The menu entry is found by object name and toggles the selected task's pause.
        QAction* toggle = h.Page().TaskMenu().findChild<QAction*>("PML_PostSnytPause");
        QVERIFY(toggle != nullptr);
        toggle->trigger();
        QVERIFY(h.state.TaskList[0]->NaPause);
        // Paused rows are grey and show no remaining time.
        QCOMPARE(h.Page().Tasks().index(0, 1).data().toString(), QString());
        // Grey with red, green and blue all 201.
        QCOMPARE(h.Page().Tasks().index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(201, 201, 201));
        QVERIFY(h.state.Modified);
        // The save must succeed before the file is read back.
        QVERIFY(h.window->SaveData());

        ProgramState reloaded;
        // NullLoad checks the load itself; the size check that follows fails if it did not load.
        NullLoad(reloaded, DataFilePath(h.dir.path().toStdString()));
        QCOMPARE(reloaded.TaskList.size(), size_t(1));
        QVERIFY(reloaded.TaskList[0]->NaPause);
    }

    // Clicks on the column headers, then the notes in list order.
    void sortOrders_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("notes");
        // Tasks: a at 13:00 from /z, B at 12:30 from /a, c at 14:00 from /m. Time ascending is B,
        // a, c, so the first click, descending, gives c a b.
        QTest::newRow("first click on the time sorts descending") << QList<int>{0} << "c a b";
        QTest::newRow("second click ascending") << QList<int>{0, 0} << "b a c";
        QTest::newRow("note ignores letter case") << QList<int>{5} << "a b c";
        QTest::newRow("note twice descending") << QList<int>{5, 5} << "c b a";
        // From noon the remaining times are 30 minutes, 1 hour and 2 hours, the same order as the
        // times: b a c.
        QTest::newRow("remaining") << QList<int>{1} << "b a c";
        // By pair the sources sort /a, /m, /z, which gives B, c, a.
        QTest::newRow("pair") << QList<int>{4} << "b c a";
    }
    void sortOrders() {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, notes);
        Harness h;
        // Time, pair and note differ in their own orders; the remaining times follow the
        // time of day from noon.
        h.Type("/z", "/dst", "13:00", "1111111", "", "a");
        h.Editor().AddButton().click();
        h.Type("/a", "/dst", "12:30", "1111111", "", "B");
        h.Editor().AddButton().click();
        h.Type("/m", "/dst", "14:00", "1111111", "", "c");
        h.Editor().AddButton().click();
        h.state.Modified = false;
        for (int column : clicks)
            emit h.Page().TaskList().horizontalHeader()->sectionClicked(column);
        QStringList shown;
        // Lowercased because one note is "B".
        for (int row = 0; row < 3; ++row) shown << h.TaskText(row, 5).toLower();
        QCOMPARE(shown.join(' '), notes);
        // Sorting changes only the view, so Modified stays false.
        QVERIFY(!h.state.Modified);  // sorting is not a change of the data
    }

    // The once-a-second repaint announces only the cells whose text or colour changed.
    void tickTouchesOnlyChangedCells() {
        Harness h;
        // The clock is set to 12:00:30.
        h.now +=
            30.0 / 86400;  // mid-minute, so a second later no text in hours and minutes changes
        // About three hours away, the text shows only hours and minutes, so one second later it
        // does not change.
        h.Type("/a", "/dst", "15:00", "1111111", "");  // three hours away: hours and minutes
        h.Editor().AddButton().click();
        // Ten minutes away the text has seconds: 9 min 30 s becomes 9 min 29 s, the only cell
        // expected to change.
        h.Type("/b", "/dst", "12:10", "1111111", "");  // ten minutes: minutes and seconds, green
        h.Editor().AddButton().click();
        h.Type("/c", "/dst", "12:20", "1111111", "");
        h.Editor().AddButton().click();
        h.state.TaskList[2]->NaPause = true;  // paused: no remaining text
        // A first tick brings every cell up to date before the spy starts, so the spy sees only
        // the second tick's changes.
        h.window->StatusTick();
        QSignalSpy changed(&h.Page().Tasks(), &QAbstractItemModel::dataChanged);
        h.now += 1.0 / 86400;
        h.window->StatusTick();
        // One dataChanged covering one cell: row 1's remaining column, the paused row's blank text
        // and row 0's unchanged text sending nothing.
        QCOMPARE(changed.size(), 1);
        const QModelIndex from = changed[0][0].value<QModelIndex>();
        const QModelIndex to = changed[0][1].value<QModelIndex>();
        QCOMPARE(from.row(), 1);
        QCOMPARE(to.row(), 1);
        QCOMPARE(from.column(), TaskListModel::kRemainingColumn);
        QCOMPARE(to.column(), TaskListModel::kRemainingColumn);
        // 12:10:00 less 12:00:31 is 9 minutes 29 seconds.
        QCOMPARE(h.TaskText(1, 1), QString("9 мин 29 с  (05.03.2024 12:10)"));
    }

    void homeAndEndLeaveTextFieldsAlone() {
        Harness h;
        h.window->show();
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
        h.window->Pages().setCurrentIndex(1);
        QLineEdit& source = h.Editor().Source();
        source.setText("/home/user");
        source.setFocus();
        source.setCursorPosition(0);
        // In a text field Home and End only move the cursor; neither hook may run.
        QTest::keyClick(&source, Qt::Key_End);
        QTest::keyClick(&source, Qt::Key_Home);
        QCOMPARE(h.aborts, 0);
        QCOMPARE(h.pauses, 0);
        QCOMPARE(source.cursorPosition(), 0);
        h.Page().TaskList().setFocus();
        // With the task list focused, End reaches AbortAll and Home reaches TogglePauseAll, once
        // each.
        QTest::keyClick(&h.Page().TaskList(), Qt::Key_End);
        QTest::keyClick(&h.Page().TaskList(), Qt::Key_Home);
        QCOMPARE(h.aborts, 1);
        QCOMPARE(h.pauses, 1);
    }

    // The menus show the keys of their entries; a key acts on the list that has the focus and
    // leaves a text field's editing alone.
    void menuShortcuts_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("fires");
        const QString tasks = "PopupMenu_LisZadan";
        const QString history = "PopupMenu_LisZadany";
        QTest::newRow("task list, pause")
            << tasks << "PML_PauseZadanVse" << int(Qt::Key_Home) << "tasks" << true;
        QTest::newRow("task list, abort")
            << tasks << "PML_PrervZadanVse" << int(Qt::Key_End) << "tasks" << true;
        QTest::newRow("task list, delete")
            << tasks << "PML_UdalZadan" << int(Qt::Key_Delete) << "tasks" << true;
        QTest::newRow("history, pause")
            << history << "PMLy_PauseZadanVse" << int(Qt::Key_Home) << "history" << true;
        QTest::newRow("history, abort")
            << history << "PMLy_PrervZadanVse" << int(Qt::Key_End) << "history" << true;
        // Delete in the note removes the character after the cursor at 0 ("note" becomes "ote")
        // and must not delete a task.
        QTest::newRow("delete in the note edits it")
            << tasks << "PML_UdalZadan" << int(Qt::Key_Delete) << "note" << false;
        // Delete in the history list must not fire the task menu's Delete.
        QTest::newRow("delete in the history list")
            << tasks << "PML_UdalZadan" << int(Qt::Key_Delete) << "history" << false;
    }
    void menuShortcuts() {
        QFETCH(QString, menu);
        QFETCH(QString, entry);
        QFETCH(int, key);
        QFETCH(QString, focus);
        QFETCH(bool, fires);
        Harness h;
        h.AddFive();
        h.Select({0});
        QMenu* owner =
            menu == "PopupMenu_LisZadan" ? &h.Page().TaskMenu() : &h.Page().HistoryMenu();
        QCOMPARE(owner->objectName(), menu);
        QAction* action = owner->findChild<QAction*>(entry);
        QVERIFY(action != nullptr);
        // The entry carries its key, and the key is shown next to it in the context menu.
        QCOMPARE(action->shortcut(), QKeySequence(key));
        QVERIFY(action->isShortcutVisibleInContextMenu());

        h.window->show();
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
        h.window->Pages().setCurrentIndex(1);
        QLineEdit& note = h.Editor().Note();
        note.setText("note");
        note.setCursorPosition(0);
        QWidget* target = focus == "tasks"     ? static_cast<QWidget*>(&h.Page().TaskList())
                          : focus == "history" ? static_cast<QWidget*>(&h.Page().History().List())
                                               : static_cast<QWidget*>(&note);
        target->setFocus();
        // The spy counts triggers of the menu entry, whichever widget the key press went to.
        QSignalSpy triggered(action, &QAction::triggered);
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(triggered.count(), fires ? 1 : 0);
        if (focus == "note") QCOMPARE(note.text(), QString("ote"));
        // When the key did not fire, all five tasks are still there.
        if (!fires) QCOMPARE(h.state.TaskList.size(), size_t{5});
    }

    void everyControlHasAnAccessibleName() {
        Harness h;
        QStringList unnamed;
        // Only buttons, line edits and item views are checked.
        for (QWidget* w : h.Page().findChildren<QWidget*>()) {
            if (!w->inherits("QAbstractButton") && !w->inherits("QLineEdit") &&
                !w->inherits("QAbstractItemView"))
                continue;
            // The headers and corner of a view are its own parts, read with the view.
            if (w->parentWidget() != nullptr && w->parentWidget()->inherits("QAbstractItemView"))
                continue;
            if (w->accessibleName().isEmpty())
                unnamed << w->objectName() + "/" + w->metaObject()->className();
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
        // The two size columns look alike; what a screen reader says tells them apart.
        const TaskListModel& tasks = h.Page().Tasks();
        const auto spoken = [&](int column) {
            return tasks.headerData(column, Qt::Horizontal, Qt::AccessibleTextRole).toString();
        };
        // Columns 2 and 3 show the same header text; only their accessible text may differ.
        QCOMPARE(tasks.headerData(2, Qt::Horizontal, Qt::DisplayRole),
                 tasks.headerData(3, Qt::Horizontal, Qt::DisplayRole));
        QVERIFY(spoken(2) != spoken(3));
        // The spoken text of column 2 starts with its shown text.
        QVERIFY(
            spoken(2).startsWith(tasks.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString()));
    }

    // A source file that cannot be read: the run goes on, its history row counts the failure
    // and "Показать ошибки" lists the path with the system's reason.
    void failedEntriesReachTheHistory() {
        Harness h;
        QTemporaryDir source, destination;
        for (const char* name : {"good.txt", "locked.txt"}) {
            QFile file(source.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("contents");
        }
        const std::string locked = source.filePath("locked.txt").toStdString();
        // Copying locked.txt fails with EACCES through the injected file system; good.txt copies
        // as usual.
        h.fs->Fail(testing::FsOp::Copy, locked, EACCES);
        h.Type(source.path(), destination.path(), "10:00", "1111111", "");
        h.Editor().AddButton().click();
        h.Page().TaskList().SelectListItem(0, true);
        h.Page().RunButton().click();
        QTRY_COMPARE(h.state.HistoryList.size(), size_t(1));
        QTRY_VERIFY(h.state.HistoryList[0]->outcome.Finished());
        // The copy lands in the destination's mirror folder, named after the source folder's last
        // part.
        QVERIFY(
            QFile::exists(destination.filePath(QFileInfo(source.path()).fileName() + "/good.txt")));

        const HistoryModel& model = h.Page().History().Model();
        QCOMPARE(model.rowCount(), 1);
        // Column 3 of the history row reports the failure and its count of 1.
        const QString row = model.index(0, 3).data().toString();
        QVERIFY2(row.contains(QString::fromUtf8("не удалось")), qPrintable(row));
        QVERIFY2(row.contains("1"), qPrintable(row));

        const std::vector<FailedEntry>& failures = HistoryFailures(*h.state.HistoryList[0]);
        QCOMPARE(failures.size(), size_t(1));
        const QString list = FailuresDialog::ListText(failures);
        QVERIFY2(QString::fromStdString(failures[0].path).endsWith("/locked.txt"),
                 qPrintable(list));
        // With one entry the list text is exactly the path, a tab, and the reason.
        QCOMPARE(list, QString::fromStdString(failures[0].path) + "\t" +
                           QString::fromStdString(failures[0].reason));
        // The reason includes the system's text for EACCES.
        QVERIFY2(QString::fromStdString(failures[0].reason).contains(std::strerror(EACCES)),
                 qPrintable(list));

        h.Page().History().SelectListItem(0, true);
        // The menu's aboutToShow is what enables "Показать ошибки" for the selected row.
        emit h.Page().HistoryMenu().aboutToShow();
        QVERIFY(h.Page().ShowFailuresAction().isEnabled());
        QCOMPARE(h.Page().ShowFailuresAction().text(), QString::fromUtf8("Показать ошибки"));
    }

    // A source that is a drive's root: the drive's own lost+found is left out, and the history's
    // list names it with the reason, though the run failed nothing.
    void theDrivesOwnFoldersLeftOutAreListedInTheHistory() {
        Harness h;
        QTemporaryDir source, destination;
        std::string why;
        // Mounts a fresh ext4 file system on the source folder, whose own lost+found folder is
        // left out of the run; without a way to mount, the test is skipped with the reason in
        // `why`.
        auto drive = testing::ScopedMount::Ext4(source.path().toStdString(), why);
        if (!drive) QSKIP(why.c_str());
        QFile file(source.filePath("photo.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("photo");
        file.close();
        h.Type(source.path(), destination.path(), "10:00", "1111111", "");
        h.Editor().AddButton().click();
        h.Page().TaskList().SelectListItem(0, true);
        h.Page().RunButton().click();
        QTRY_COMPARE(h.state.HistoryList.size(), size_t(1));
        QTRY_VERIFY(h.state.HistoryList[0]->outcome.Finished());

        const AListZadany& record = *h.state.HistoryList[0];
        QVERIFY(HistoryFailures(record).empty());
        // The entries tagged "own" form one line: the path of lost+found, a tab and "own".
        const QString list = FailuresDialog::ListText(HistoryListedEntries(record, "own"));
        QCOMPARE(list, source.filePath("lost+found") + "\town");
        h.Page().History().SelectListItem(0, true);
        emit h.Page().HistoryMenu().aboutToShow();
        // The action is enabled by listed entries even when no failure was recorded.
        QVERIFY(h.Page().ShowFailuresAction().isEnabled());
    }

    // Deleting asks once, naming one task or counting several, and removes exactly those.
    void deleteAsksOnce_data() {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("left");
        // One row is named by its pair; several are counted, as in "3 шт".
        QTest::newRow("one") << QList<int>{2} << "удалить задание: /s2  ->  /dst ?"
                             << "n0 n1 n3 n4";
        QTest::newRow("three") << QList<int>{1, 2, 4} << "удалить задания: 3 шт ?"
                               << "n0 n3";
    }
    void deleteAsksOnce() {
        QFETCH(QList<int>, rows);
        QFETCH(QString, question);
        QFETCH(QString, left);
        Harness h;
        h.AddFive();
        h.Select(rows);
        h.Editor().DeleteButton().click();
        // One box for the whole selection, not one per task.
        QCOMPARE(h.boxes->shown.size(), size_t(1));
        QVERIFY2(h.boxes->shown[0].text.contains(question), qPrintable(h.boxes->shown[0].text));
        QStringList notes;
        for (const TaskPtr& task : h.state.TaskList) notes << QString::fromStdString(task->Prim);
        QCOMPARE(notes.join(' '), left);
        // The model's row count follows the list after the removal.
        QCOMPARE(h.Page().Tasks().rowCount(), notes.size());
        QVERIFY(h.state.Modified);
    }

    // While paused the pause controls name the paused state; the progress window says so in its
    // caption; an entry shown without its folder leaves the folder label alone.
    void pauseLookAndProgressLabels() {
        Harness h;
        h.progress->show();
        for (bool paused : {true, false}) {
            // Paused first, then running: the tooltip pads the text with a space on each side, and
            // the progress window's title gains "  -  " and the text only while paused.
            h.window->PauseStateChanged(paused);
            const QString text = QString::fromUtf8(paused ? "На паузе все" : "В работе все");
            QCOMPARE(h.Page().PauseButton().toolTip(), " " + text + " ");
            QCOMPARE(h.Page().PauseButton().accessibleName(), text);
            QCOMPARE(h.Page().TaskMenu().findChild<QAction*>("PML_PauseZadanVse")->text(), text);
            QCOMPARE(h.progress->windowTitle(),
                     paused ? "Velmor Twinfold  -  " + text : QString("Velmor Twinfold"));
        }
        // An empty pair leaves the earlier pair label as it was while the entry label takes the
        // new name.
        h.window->ShowCurrentEntry("/a  ->  /b", "one.txt");
        h.window->ShowCurrentEntry("", "two.txt");
        QCOMPARE(h.progress->PairText(), QString("/a  ->  /b"));
        QCOMPARE(h.progress->EntryText(), QString("two.txt"));
        h.progress->hide();
    }

    // A double click on a weekday box sets all seven; double clicks on the time and date
    // fields put in now; a blank hour digit reads as 0, and the untouched time is refused with
    // its reason (-1), never read as midnight.
    void editorFields_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("minutes");
        // A blank first hour digit reads as 0: " 9:30" is 570 minutes.
        QTest::newRow("blank first digit") << " 9:30" << 9 * 60 + 30;
        // The untouched blank form is refused, not read as midnight.
        QTest::newRow("untouched") << "  :  " << -1;
        QTest::newRow("full") << "23:59" << 23 * 60 + 59;
    }
    void editorFields() {
        QFETCH(QString, time);
        QFETCH(int, minutes);
        Harness h;
        h.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
        h.window->Pages().setCurrentIndex(1);
        // The click ticks Wednesday and the double click then ticks all seven.
        QTest::mouseClick(&h.Editor().Weekday(2), Qt::LeftButton);
        QTest::mouseDClick(&h.Editor().Weekday(2), Qt::LeftButton);
        for (int day = 0; day < 7; ++day) QVERIFY(h.Editor().Weekday(day).isChecked());
        // The click on the already ticked Saturday unticks it, and the double click clears all
        // seven.
        QTest::mouseClick(&h.Editor().Weekday(5), Qt::LeftButton);
        QTest::mouseDClick(&h.Editor().Weekday(5), Qt::LeftButton);
        for (int day = 0; day < 7; ++day) QVERIFY(!h.Editor().Weekday(day).isChecked());
        // Double clicks put in the harness's now: 12:00 and 05.03.2024.
        QTest::mouseDClick(&h.Editor().TimeField(), Qt::LeftButton);
        QCOMPARE(h.Editor().TimeField().displayText(), QString("12:00"));
        QTest::mouseDClick(&h.Editor().DateField(), Qt::LeftButton);
        QCOMPARE(h.Editor().DateField().text(), QString("05.03.2024"));

        // No weekdays and the date from the double click make a one-time task on 5 March 2024.
        h.Type("/src", "/dst", time, "0000000", h.Editor().DateField().text());
        h.Editor().AddButton().click();
        if (minutes < 0) {
            QVERIFY(h.state.TaskList.empty());
            QCOMPARE(h.boxes->shown.size(), size_t(1));
            QVERIFY(h.boxes->shown[0].text.contains(
                QString::fromStdString(h.state.Language.LangText(kBadTimeRow))));
            return;
        }
        QCOMPARE(h.state.TaskList.size(), size_t(1));
        // The stored time is a fraction of a day; times 1440 and rounded it gives minutes.
        QCOMPARE(qRound(h.state.TaskList[0]->Time * 1440), minutes);
        QCOMPARE(h.state.TaskList[0]->Date, EncodeDate(2024, 3, 5));
    }

    // "Посчитать все" counts every task and reports both sums; "Размер папок" on one row only
    // beeps; while a main-thread run goes on the run commands are off.
    void sizesAndRunCommands() {
        Harness h;
        h.AddFive();
        // Counting all tasks shows one box naming the folder sizes and the pairs; the sizing hook
        // does nothing here.
        h.window->TasksTab().findChild<QPushButton*>("Button_RazmerPapokVse")->click();
        QCOMPARE(h.boxes->shown.size(), size_t(1));
        QVERIFY(h.boxes->shown[0].text.contains(QString::fromUtf8("Размер папок")));
        QVERIFY2(h.boxes->shown[0].text.contains("  ->  "), qPrintable(h.boxes->shown[0].text));
        h.Select({2});
        h.Page().TaskMenu().findChild<QAction*>("PML_RazmerPapok")->trigger();
        // Sizing a single row shows no further box.
        QCOMPARE(h.boxes->shown.size(), size_t(1));

        // With run commands off, run, run all and repeat are disabled while pause and abort stay
        // usable.
        h.window->RunCommandsEnabledChanged(false);
        QVERIFY(!h.Page().RunButton().isEnabled());
        QVERIFY(!h.Page().RunAllButton().isEnabled());
        QVERIFY(!h.Page().HistoryMenu().findChild<QAction*>("PMLy_PovtorZadany")->isEnabled());
        QVERIFY(h.Page().PauseButton().isEnabled());
        QVERIFY(h.Page().AbortButton().isEnabled());
        h.window->RunCommandsEnabledChanged(true);
        QVERIFY(h.Page().RunButton().isEnabled());
    }

    // The check-mark items of the list's menu show the settings and change them at once.
    void menuSettings() {
        Harness h;
        h.state.settings.NoDelete = true;
        // aboutToShow sets the check marks from the settings before the entries are read.
        emit h.Page().TaskMenu().aboutToShow();
        QAction* noDelete = h.Page().TaskMenu().findChild<QAction*>("PML_NeUdal");
        QAction* onlyFiles = h.Page().TaskMenu().findChild<QAction*>("PML_CopyOnlyFiles");
        QVERIFY(noDelete->isChecked());
        QVERIFY(!onlyFiles->isChecked());
        QCOMPARE(noDelete->text(), QString::fromUtf8("Не удаляя"));
        // Triggering an entry changes the setting at once and marks the data modified.
        onlyFiles->trigger();
        QVERIFY(h.state.settings.CopyOnlyFiles);
        QVERIFY(h.state.Modified);
    }

    // Only the first selected task moves; a drop below the last row moves it to the end. The
    // moved task ends selected and current; the other selected tasks stay selected.
    void dragging_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QList<int>>("selectedAfter");
        // Target -1 is below the last row: n1 goes to the end and ends selected at row 4.
        QTest::newRow("below the last row")
            << QList<int>{1} << -1 << "n0 n2 n3 n4 n1" << QList<int>{4};
        QTest::newRow("up") << QList<int>{3} << 0 << "n3 n0 n1 n2 n4" << QList<int>{0};
        // Only row 1 (n1) moves; n2 shifts up into row 1 and stays selected, giving rows 1 and 4.
        QTest::newRow("two selected, one moves")
            << QList<int>{1, 2} << 4 << "n0 n2 n3 n4 n1" << QList<int>{1, 4};
        // With rows 1 and 3 selected, n1 moves to the end and n3 shifts up from row 3 to row 2,
        // still selected.
        QTest::newRow("another selected task shifts up with its row")
            << QList<int>{1, 3} << 4 << "n0 n2 n3 n4 n1" << QList<int>{2, 4};
    }
    void dragging() {
        QFETCH(QList<int>, selected);
        QFETCH(int, target);
        QFETCH(QString, order);
        QFETCH(QList<int>, selectedAfter);
        Harness h;
        h.AddFive();
        h.Select(selected);
        h.Page().MoveDraggedTask(target);
        QStringList notes;
        for (int row = 0; row < 5; ++row) notes << h.TaskText(row, 5);
        QCOMPARE(notes.join(' '), order);
        const std::vector<int> rows = h.Page().TaskList().SelectedRows();
        QCOMPARE(QList<int>(rows.begin(), rows.end()), selectedAfter);
        // A drop below the last row ends at the last row, 4.
        const int to = target < 0 ? 4 : target;
        QCOMPARE(h.Page().TaskList().currentIndex().row(), to);
        QVERIFY(h.state.Modified);
    }

    // "Редактировать задание как ..." on two rows, then a click on a third: the two take its
    // schedule, note and pause, and keep their paths; the copy is in the data file at once.
    void editAsCopiesTheSchedule() {
        Harness h;
        h.AddFive();
        // Row 4 (n4, Saturday and Sunday at 14:00) is paused, so the copy's pause can be seen.
        h.state.TaskList[4]->NaPause = true;
        h.Select({1, 2});
        // The entry marks rows 1 and 2 as waiting for a model row; the click that follows chooses
        // it.
        h.Page().TaskMenu().findChild<QAction*>("PML_RedaktTimeZadan")->trigger();
        QVERIFY(h.Page().EditAsPending());
        QTRY_VERIFY(!h.state.Modified);
        // Loading row 4 is the click on the third row that copies its schedule to the two waiting
        // tasks.
        h.Page().LoadTask(4);
        QVERIFY(h.state.Modified);
        // An empty string when the file does not load, so QTRY_COMPARE keeps polling until the
        // saved copy appears.
        auto onDisk = [&h](int row) {
            ProgramState saved;
            testing::SilentUserInterface ui;
            if (LoadDataFile(saved, ui, DataFilePath(h.dir.path().toStdString())) !=
                DataFileResult::Loaded)
                return std::string();
            return saved.TaskList[static_cast<size_t>(row)]->Prim;
        };
        QTRY_COMPARE(onDisk(1), std::string("n4"));
        QCOMPARE(onDisk(2), std::string("n4"));
        QVERIFY(!h.Page().EditAsPending());
        const AListZadan& model = *h.state.TaskList[4];
        for (int row : {1, 2}) {
            const AListZadan& task = *h.state.TaskList[static_cast<size_t>(row)];
            QCOMPARE(task.Time, model.Time);
            QVERIFY(task.DnNedel == model.DnNedel);
            QCOMPARE(task.Date, model.Date);
            QCOMPARE(task.NaPause, true);
            QCOMPARE(task.Prim, std::string("n4"));
            QCOMPARE(task.Otkuda, "/s" + std::to_string(row));
            // The copies no longer carry the waiting mark.
            QVERIFY(!task.RedTimZ);
        }
        // Row 3 was not selected and keeps its own note.
        QCOMPARE(h.state.TaskList[3]->Prim, std::string("n3"));
    }

    // Repeating one history row asks "Запустить задание"; three rows are queued without it.
    void repeatingAsksForOneRowOnly_data() {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("questions");
        QTest::newRow("one") << QList<int>{1} << 1;
        QTest::newRow("three") << QList<int>{0, 1, 2} << 0;
    }
    void repeatingAsksForOneRowOnly() {
        QFETCH(QList<int>, rows);
        QFETCH(int, questions);
        Harness h;
        QTemporaryDir source, destination;
        // Three finished records with real folders, so each repeat can run.
        for (int i = 0; i < 3; ++i) {
            auto record = std::make_shared<AListZadany>();
            record->Otkuda = source.path().toStdString();
            record->Kuda = destination.path().toStdString();
            record->Puti = record->Otkuda + "  ->  " + record->Kuda;
            record->outcome.result = RunResult::Done;
            record->Size = 1;
            h.state.HistoryList.push_back(record);
        }
        // The history view is refreshed from the list before rows are selected.
        h.window->HistoryChanged();
        h.Page().History().List().clearSelection();
        for (int row : rows) h.Page().History().SelectListItem(row, false);
        h.Page().HistoryMenu().findChild<QAction*>("PMLy_PovtorZadany")->trigger();
        QCOMPARE(h.BoxesContaining(QString::fromUtf8("Запустить задание")), questions);
        // Each repeated row adds one record once its run is done.
        QTRY_COMPARE(h.state.HistoryList.size(), size_t(3 + rows.size()));
        // Runs started from the history leave the user's selection where it was.
        QCOMPARE(int(h.Page().History().SelectedRows().size()), questions == 1 ? 1 : 0);
    }

    // Clearing the history removes the messages waiting in the pop-up window; reports not
    // yet shown stay queued and nothing is marked modified.
    void clearingTheHistory() {
        Harness h;
        h.state.HistoryList.push_back(std::make_shared<AListZadany>());
        h.window->HistoryChanged();
        // One message is already shown in the pop-up window, and one report waits in PopupQueue,
        // not yet shown.
        h.window->Alert().AddMessage("shown");
        h.state.PopupQueue.push_back("waiting");
        h.Page().HistoryMenu().findChild<QAction*>("PMLy_OchistLisZadany")->trigger();
        QVERIFY(h.state.HistoryList.empty());
        QCOMPARE(h.Page().History().Model().rowCount(), 0);
        // The pop-up window empties through the event loop, hence QTRY.
        QTRY_COMPARE(h.window->Alert().MessageCount(), 0);
        // The waiting report stays in the queue.
        QCOMPARE(h.state.PopupQueue.size(), size_t(1));
        QVERIFY(!h.state.Modified);
    }

  private:
    static void NullLoad(ProgramState& into, const std::string& path);
};

// Loads the data file with a silent interface. A failed QCOMPARE returns only from this function,
// so the caller's next check is what then fails.
void TasksPageTest::NullLoad(ProgramState& into, const std::string& path) {
    testing::SilentUserInterface ui;
    QCOMPARE(LoadDataFile(into, ui, path), DataFileResult::Loaded);
}

QTEST_MAIN(TasksPageTest)
#include "tasks_page_test.moc"

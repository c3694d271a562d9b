// A scheduled run whose plan would empty most of the mirror: the window warns that its
// deletions were held back, and "Удалить их сейчас" on its history row deletes them.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "engine/run_driver.h"
#include "engine/run_queue.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "support/silent_window.h"
#include "support/window_environment.h"
#include "ui/alert_window.h"
#include "ui/history_view.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"
#include "ui/tasks_page.h"

using namespace twinfold;
using namespace twinfold::ui;

namespace {

// Opens a main window in a temporary folder and builds the engine behind it, with held deletions
// kept in a store file under that folder.
struct Harness : testing::WindowHarness {
    std::optional<EngineContext> ctx;
    std::unique_ptr<RunDriver> driver;
    std::unique_ptr<HeldDeletionStore> store;

    Harness() {
        MainWindowEnvironment env = testing::WindowEnvironment(dir.path(), boxes);
        // The history row's approve command goes to the driver with that row's source and
        // destination.
        env.hooks.tasks.ApproveHeldDeletions = [this](const HistoryPtr& record) {
            driver->ApproveHeldDeletions(record->Otkuda, record->Kuda);
        };
        Open(std::move(env));
        // The context refers to the window, so it is made only after Open has created it.
        ctx.emplace(
            EngineContext{state, platform::RealFileSystem(), platform::SystemClock(), *window});
        driver = std::make_unique<RunDriver>(*ctx);
        // The driver is pointed at this store, so held deletions are recorded there.
        store = std::make_unique<HeldDeletionStore>(Path("state"));
        driver->UseHeldDeletions(store.get());
        window->show();
    }
    // The driver is reset before the window because its context refers to the window.
    ~Harness() {
        driver.reset();
        window.reset();
    }
    std::string Path(const QString& name) const { return dir.filePath(name).toStdString(); }
    void Write(const QString& name) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile file(dir.filePath(name));
        // On failure QVERIFY returns from this void helper, leaving the file unwritten.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("data");
    }
};

}  // namespace

class HeldDeletionsTest : public QObject {
    Q_OBJECT
  private slots:
    // Twelve old files sit in the mirror and one new file in the source, so the run's plan would
    // delete the twelve; they are held back instead.
    void aScheduledRunWarnsAndDeleteThemNowDeletesThem() {
        Harness h;
        for (int i = 0; i < 12; ++i) h.Write("backup/Documents/old" + QString::number(i) + ".txt");
        h.Write("Documents/new.txt");
        auto entry = std::make_shared<AListZadan>();
        entry->Otkuda = h.Path("Documents");
        entry->Kuda = h.Path("backup");
        h.state.RunQueue.push_back(entry);
        h.driver->StartRun(false, false, "");  // as the schedule starts it: nobody to ask
        // The run works on other threads, and its results reach the window afterwards, hence the
        // QTRY checks below.
        h.driver->WaitForWorkers();

        const QString held =
            QString::fromStdString(h.state.Language.LangText(kDeletionsHeldRow)).arg(12);
        QTRY_COMPARE(h.window->Alert().MessageCount(), 1);
        QVERIFY2(h.window->Alert().ActiveMessage().contains(held),
                 qPrintable(h.window->Alert().ActiveMessage()));
        QVERIFY(h.window->Alert().Picture().isVisible());
        // The copy still happens: the mirror holds the new file beside the twelve held ones, 13 in
        // all.
        QVERIFY(QFileInfo::exists(h.dir.filePath("backup/Documents/new.txt")));
        QCOMPARE(QDir(h.dir.filePath("backup/Documents")).entryList(QDir::Files).size(), 13);

        HistoryView& history = h.window->TasksTab().History();
        QCOMPARE(history.Model().rowCount(), 1);
        QVERIFY(QString::fromStdString(h.state.HistoryList[0]->Puti).contains(held));
        history.SelectListItem(0, true);
        QMenu& menu = h.window->TasksTab().HistoryMenu();
        QAction& approve = h.window->TasksTab().ApproveHeldAction();
        // The menu enables the approve action for the selected row when it is about to show.
        emit menu.aboutToShow();
        QVERIFY(approve.isEnabled());
        QCOMPARE(approve.text(),
                 QString::fromStdString(h.state.Language.LangText(kDeleteThemNowRow)));
        approve.trigger();

        // Approving deletes the twelve, leaving only the copied file, and a message box reports
        // it.
        QCOMPARE(QDir(h.dir.filePath("backup/Documents")).entryList(QDir::Files),
                 QStringList{"new.txt"});
        QVERIFY(!h.boxes->shown.empty());
        QVERIFY(h.boxes->shown.back().text.contains(
            QString::fromStdString(h.state.Language.LangText(kHeldDeletionsDoneRow))));
        // Done with: asking again finds nothing held.
        approve.trigger();
        QVERIFY(h.boxes->shown.back().text.contains(
            QString::fromStdString(h.state.Language.LangText(kNoHeldDeletionsRow))));
    }
};

QTEST_MAIN(HeldDeletionsTest)
#include "held_deletions_test.moc"

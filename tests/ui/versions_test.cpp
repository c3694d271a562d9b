// The Versions dialog on the real window: a file a run deleted comes back to its place in the
// source in at most five actions from the window's first page, with the box and the run log
// saying so; and the dialog in Russian and in English, written as pictures when
// TWINFOLD_SCREENSHOTS names a folder.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <ctime>

#include "notify/run_log.h"
#include "store/data_file.h"
#include "support/silent_ui.h"
#include "support/window_environment.h"
#include "ui/main_window.h"
#include "ui/tasks_page.h"
#include "ui/version_entries_model.h"
#include "ui/version_runs_model.h"
#include "ui/versions_dialog.h"
#include "versions/version_layout.h"

using namespace twinfold;
using namespace twinfold::ui;

namespace {

constexpr std::time_t kRun = 1765000000;

struct Harness : testing::WindowHarness {
    std::string Path(const char* relative) const { return dir.filePath(relative).toStdString(); }

    // A task of src/Docs into dst whose last run kept a deleted file and a replaced one.
    MainWindow& Create(const QString& languageFile) {
        QDir(dir.path()).mkpath("src/Docs");
        const std::string run = "dst/.versions/Docs/" + versions::RunFolderName(kRun);
        QDir(dir.path()).mkpath(QString::fromStdString(run + "/letters"));
        QDir(dir.path()).mkpath("dst/Docs");
        Write(run + "/letters/deleted.txt", "the deleted letter");
        Write(run + "/replaced.txt", "before");
        Write("src/Docs/replaced.txt", "after");
        if (!languageFile.isEmpty())
            QFile::copy(QString(TWINFOLD_SOURCE_DIR) + "/lang/English.lng",
                        dir.filePath("English.lng"));
        ProgramState saved;
        saved.settings.LanguageFile = languageFile.toStdString();
        auto task = std::make_shared<AListZadan>();
        InitTask(*task, true);
        task->Otkuda = Path("src/Docs");
        task->Kuda = Path("dst");
        task->DnNedel.fill(true);
        task->Time = EncodeTime(3, 0, 0);
        saved.TaskList.push_back(task);
        testing::SilentUserInterface ui;
        SaveDataFile(saved, ui, Path("Posl.ofs"));
        MainWindowEnvironment env = testing::WindowEnvironment(dir.path(), boxes);
        env.stateDir = Path("state");
        MainWindow& w = Open(std::move(env));
        w.show();
        if (!QTest::qWaitForWindowExposed(&w)) qWarning("window not exposed");
        return w;
    }
    void Write(const std::string& relative, const char* bytes) {
        QFile file(QString::fromStdString(Path(relative.c_str())));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

void Click(QWidget* widget, QPoint at = {}) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

}  // namespace

class VersionsTest : public QObject {
    Q_OBJECT
  private slots:
    void aDeletedFileComesBackInFiveActions_data() {
        QTest::addColumn<QString>("languageFile");
        QTest::newRow("ru") << "";
        QTest::newRow("en") << "English.lng";
    }
    void aDeletedFileComesBackInFiveActions() {
        QFETCH(QString, languageFile);
        Harness h;
        MainWindow& w = h.Create(languageFile);
        QCOMPARE(w.Pages().currentIndex(), 0);
        int actions = 0;

        // 1: the tasks page.
        QTabBar* tabs = w.Pages().tabBar();
        Click(tabs, tabs->tabRect(1).center());
        ++actions;
        QCOMPARE(w.Pages().currentIndex(), 1);
        // 2: "Предыдущие версии…" beside the task list, for the (only) task.
        QPushButton& open = w.TasksTab().VersionsButton();
        QVERIFY(!open.accessibleName().isEmpty());
        Click(&open);
        ++actions;
        QTRY_VERIFY(w.Versions() != nullptr && w.Versions()->isVisible());
        VersionsDialog& dialog = *w.Versions();
        // The newest run is chosen and its tree read off the main thread.
        QTRY_COMPARE(dialog.RunsModel().rowCount(), 1);
        QCOMPARE(dialog.RunsModel().index(0, 1).data().toString(), QString("2"));
        QTRY_VERIFY(dialog.EntriesModel().IndexOfPath("letters/deleted.txt").isValid());
        // 3: the deleted file in the run's tree.
        QTreeView& tree = dialog.Entries();
        const QModelIndex file = dialog.EntriesModel().IndexOfPath("letters/deleted.txt");
        tree.scrollTo(file);
        Click(tree.viewport(), tree.visualRect(file).center());
        ++actions;
        QVERIFY(dialog.RestoreButton().isEnabled());
        if (const QString folder = qEnvironmentVariable("TWINFOLD_SCREENSHOTS"); !folder.isEmpty())
            dialog.grab().save(
                QDir(folder).filePath(QString("versions_%1.png").arg(QTest::currentDataTag())));
        // 4: back to its place.
        Click(&dialog.RestoreButton());
        ++actions;
        QTRY_VERIFY(QFile::exists(h.dir.filePath("src/Docs/letters/deleted.txt")));
        QTRY_VERIFY(!h.boxes->shown.empty());
        QVERIFY2(actions <= 5, qPrintable(QString::number(actions)));
        qInfo("restored a deleted file in %d actions", actions);

        QFile restored(h.dir.filePath("src/Docs/letters/deleted.txt"));
        QVERIFY(restored.open(QIODevice::ReadOnly));
        QCOMPARE(restored.readAll(), QByteArray("the deleted letter"));
        const QString said = h.boxes->shown.back().text;
        QVERIFY2(said.contains(languageFile.isEmpty() ? "Восстановлено: 1" : "Restored: 1"),
                 qPrintable(said));
        QCOMPARE(dialog.LastReport().entries, 1);
        const std::vector<RunLogRecord> logged = RunLog(h.Path("state")).Read();
        QCOMPARE(int(logged.size()), 1);
        QCOMPARE(QString::fromStdString(logged[0].kind), QString(kRestoreKind));
        QCOMPARE(logged[0].outcome.done.kei, 1);
        // A restore is no run: the history does not list it.
        QVERIFY(h.state.HistoryList.empty());

        // Every control of the dialog has a name a screen reader says (the toolkit's own parts
        // of a view, its headers and corner, speak for themselves).
        int named = 0;
        for (QWidget* control : dialog.findChildren<QWidget*>()) {
            if (control->objectName().isEmpty() || control->objectName().startsWith("qt_"))
                continue;
            if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                qobject_cast<QAbstractItemView*>(control) || qobject_cast<QLineEdit*>(control)) {
                QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
                ++named;
            }
        }
        QCOMPARE(named, 11);
    }

    // The replaced file, restored to its place, is kept beside the current one; searching a name
    // finds it across the runs.
    void searchAndKeepBeside() {
        Harness h;
        MainWindow& w = h.Create("");
        w.Pages().setCurrentIndex(1);
        w.TasksTab().ShowTaskVersions();
        QTRY_VERIFY(w.Versions() != nullptr);
        VersionsDialog& dialog = *w.Versions();
        QTRY_COMPARE(dialog.RunsModel().rowCount(), 1);
        dialog.SearchField().setText("REPLACED");
        Click(&dialog.FindButton());
        QTRY_VERIFY(dialog.EntriesModel().ShowsFound() && dialog.EntriesModel().rowCount() == 1);
        dialog.Entries().setCurrentIndex(dialog.EntriesModel().index(0, 0));
        Click(&dialog.RestoreButton());
        const QString beside = h.dir.filePath(QString::fromStdString(
            "src/Docs/replaced (restored " + versions::RunFolderName(kRun) + ").txt"));
        QTRY_VERIFY(QFile::exists(beside));
        QFile current(h.dir.filePath("src/Docs/replaced.txt"));
        QVERIFY(current.open(QIODevice::ReadOnly));
        QCOMPARE(current.readAll(), QByteArray("after"));
    }
};

QTEST_MAIN(VersionsTest)
#include "versions_test.moc"

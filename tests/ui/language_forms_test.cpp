// The window speaks one language at a time: in each, the run's question, the history, the
// pop-up and the status bar write numbers with one decimal separator and dates in one form, and
// the question asks in words. With TWINFOLD_SCREENSHOTS naming a folder, the changed boxes (the
// question, the progress window with a long path, the task list's time left) are written there.

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "common/date_time.h"
#include "engine/run_commands.h"
#include "engine/run_driver.h"
#include "platform/clock.h"
#include "support/silent_window.h"
#include "support/window_environment.h"
#include "ui/accessible_popups.h"
#include "ui/alert_window.h"
#include "ui/history_view.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/progress_window.h"
#include "ui/task_list_view.h"
#include "ui/tasks_page.h"

using namespace twinfold;
using namespace twinfold::ui;

namespace {

constexpr int32_t kToday = 45356;  // 5 March 2024

// Opens the main window under the given locale, with its clock stopped at noon of kToday and a run
// driver over the real file system.
struct Harness : testing::WindowHarness {
    std::optional<EngineContext> ctx;
    std::unique_ptr<RunDriver> driver;

    explicit Harness(const std::string& locale) {
        // The English texts come from the program's own language file, found beside it.
        QFile::copy(QString(TWINFOLD_SOURCE_DIR) + "/lang/English.lng",
                    dir.filePath("English.lng"));
        MainWindowEnvironment env = testing::WindowEnvironment(dir.path(), boxes, locale);
        // The window's clock stays at noon, so the 18:00 task today is still ahead.
        env.now = [] { return kToday + EncodeTime(12, 0, 0); };
        Open(std::move(env));
        ctx.emplace(
            EngineContext{state, platform::RealFileSystem(), platform::SystemClock(), *window});
        driver = std::make_unique<RunDriver>(*ctx);
        window->show();
    }
    // The driver goes first, since its context refers to the window.
    ~Harness() {
        driver.reset();
        window.reset();
    }
    std::string Path(const QString& name) const { return dir.filePath(name).toStdString(); }
    void Write(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// Every number with a fraction before a size unit gives its separator; every date its form,
// digits standing as "9".
void Collect(const QString& text, QSet<QString>& separators, QSet<QString>& dateForms) {
    // Only numbers with a fraction just before a size unit are read, and their separator is
    // captured. Dates are three digit groups split by dots, slashes or dashes.
    static const QRegularExpression number("\\d([.,])\\d+ (Кб|Мб|Гб|KB|MB|GB)");
    static const QRegularExpression date("\\b\\d{1,4}[./-]\\d{1,2}[./-]\\d{1,4}\\b");
    for (const QRegularExpressionMatch& m : number.globalMatch(text)) separators << m.captured(1);
    for (const QRegularExpressionMatch& m : date.globalMatch(text))
        dateForms << QString(m.captured(0)).replace(QRegularExpression("\\d"), "9");
}

void Shot(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("TWINFOLD_SCREENSHOTS");
    // Without the variable nothing is written, so a plain run takes no pictures.
    if (folder.isEmpty()) return;
    // The short wait lets the widget paint before grab.
    QTest::qWait(50);
    widget.grab().save(QDir(folder).filePath(name + ".png"));
}

}  // namespace

class LanguageFormsTest : public QObject {
    Q_OBJECT
  private slots:
    // Each row gives a locale, the decimal separator its texts must use and the words the run's
    // question must end with.
    void oneSeparatorAndOneDateFormInEachLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("question");
        QTest::newRow("Russian") << "ru_RU.UTF-8"
                                 << "," << QString::fromUtf8("Синхронизировать?");
        QTest::newRow("Belarusian") << "be_BY.UTF-8"
                                    << "," << QString::fromUtf8("Сінхранізаваць?");
        QTest::newRow("Ukrainian") << "uk_UA.UTF-8"
                                   << "," << QString::fromUtf8("Синхронізувати?");
        QTest::newRow("English") << "en_GB.UTF-8"
                                 << "."
                                 << "Synchronise?";
    }
    void oneSeparatorAndOneDateFormInEachLanguage() {
        QFETCH(QString, locale);
        QFETCH(QString, separator);
        QFETCH(QString, question);
        Harness h(locale.toStdString());
        // 1572864 bytes is the 1.5 MB that puts a fraction into the sizes.
        h.Write("src/Photos/big.bin", QByteArray(1572864, 'b'));  // 1.5 MB
        h.Write("src/Photos/small.txt", "abcd");
        QDir().mkpath(h.dir.filePath("dst"));
        // A one-time task today: its pop-up names its date.
        auto task = std::make_shared<AListZadan>();
        InitTask(*task, false);
        task->Otkuda = h.Path("src/Photos");
        task->Kuda = h.Path("dst");
        task->Date = kToday;
        task->Time = EncodeTime(18, 0, 0);
        h.state.TaskList.push_back(task);
        h.window->TaskListChanged();
        // The question's only answer is Yes, so the hand run goes ahead.
        h.boxes->answers = {BoxAnswer::Yes};
        QVERIFY(RunSelectedTasks(*h.ctx, *h.driver, {task}));
        h.driver->WaitForWorkers();
        // Checking for a Size of at least 0 waits until the history row holds a size.
        QTRY_VERIFY(!h.state.HistoryList.empty() && h.state.HistoryList[0]->Size >= 0);
        QTRY_VERIFY(h.window->Alert().MessageCount() > 0);
        // The status bar clock is refreshed, so panel 3 is read as of now.
        h.window->UpdateStatusClock();

        QVERIFY(!h.boxes->shown.empty());
        const BoxRequest asked = h.boxes->shown[0];
        QVERIFY2(asked.text.trimmed().endsWith(question), qPrintable(asked.text));
        QSet<QString> separators, dateForms;
        // The question itself must carry a fraction, so an empty set cannot pass the separator
        // check later.
        Collect(asked.text, separators, dateForms);
        QVERIFY2(!separators.isEmpty(), qPrintable(asked.text));
        HistoryModel& history = h.window->TasksTab().History().Model();
        QString historyText;
        for (int column = 0; column < history.columnCount(); ++column)
            historyText += history.index(0, column).data().toString() + "\n";
        Collect(historyText, separators, dateForms);
        Collect(h.window->Alert().ActiveMessage(), separators, dateForms);
        Collect(h.window->StatusPanel3().text(), separators, dateForms);
        // The tray's menu says when the task runs: today at 18:00.
        h.window->StatusTick();
        QAction* next = h.window->TrayMenu().findChild<QAction*>("Tray_NextRun");
        QVERIFY(next != nullptr);
        QTRY_VERIFY(next->isVisible());
        QVERIFY2(next->text().endsWith(" 18:00"), qPrintable(next->text()));
        Collect(next->text(), separators, dateForms);
        // All texts together must give exactly the locale's separator and a single date form.
        QCOMPARE(separators, QSet<QString>{separator});
        QVERIFY2(dateForms.size() == 1,
                 qPrintable(QStringList(dateForms.begin(), dateForms.end()).join(" ") + "\n" +
                            historyText + h.window->Alert().ActiveMessage() + "\n" +
                            h.window->StatusPanel3().text()));

        const QString language = locale.left(2);
        // The screenshot rebuilds the asked box from its request and the box texts.
        MessageBoxDialog box(asked, h.boxes->texts);
        box.show();
        Shot(box, "question-" + language);
        h.progress->show();
        h.progress->SetPairText(QString::fromStdString(h.Path("src/Photos")) + "  ->  " +
                                QString::fromStdString(h.Path("dst")));
        h.progress->SetEntryText(
            "/home/ann/Documents/Letters to the bank/2026/Quarterly statements/"
            "Statement of the savings account, March 2026.pdf");
        Shot(*h.progress, "progress-" + language);
        // The long entry path keeps its start visible in the progress window.
        QVERIFY(h.progress->EntryText().startsWith("/home/ann/"));
        h.progress->hide();
        h.window->TasksTab().setFocus();
        Shot(h.window->TasksTab(), "tasks-" + language);
    }

    // The history's context menu is in the accessibility tree while it is open, as a screen
    // reader walking the tree from the application finds it.
    void theHistoryMenuIsInTheAccessibilityTreeWhileOpen() {
        // Open menus are exposed before any window exists.
        ExposeOpenMenus();
        Harness h("ru_RU.UTF-8");
        auto* menu = h.window->TasksTab().findChild<QMenu*>("PopupMenu_LisZadany");
        QVERIFY(menu != nullptr);
        // Finds the menu among the application's accessible children, checking its role and that
        // the index it reports matches where it was found.
        auto inTree = [menu] {
            QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
            for (int i = 0; i < application->childCount(); ++i) {
                QAccessibleInterface* child = application->child(i);
                if (child != nullptr && child->object() == menu)
                    return child->role() == QAccessible::PopupMenu &&
                           application->indexOfChild(child) == i;
            }
            return false;
        };
        QVERIFY(!inTree());
        menu->popup(h.window->TasksTab().History().List().mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(inTree());
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(menu);
        QVERIFY(shown->childCount() > 0);
        // The open menu's first entry has a spoken name.
        QVERIFY(!shown->child(0)->text(QAccessible::Name).isEmpty());
        menu->hide();
        // Once hidden, the menu leaves the tree again.
        QVERIFY(!inTree());
    }
};

QTEST_MAIN(LanguageFormsTest)
#include "language_forms_test.moc"

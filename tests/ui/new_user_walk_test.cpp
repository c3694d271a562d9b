// A newcomer's walk through the real window, found and pressed through the accessibility tree
// as a screen reader user or a person would: start, open the tasks page, choose the source and
// the destination (a mounted test image standing for the stick) with the folder dialog, type the
// time, tick every day, add, run it, answer and close what the run shows. The number of actions
// is printed and must be 12 in Russian and in English; an action whose control is not found, or
// a box the walk does not expect, fails it.

#include <unistd.h>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "common/date_time.h"
#include "engine/run_commands.h"
#include "engine/run_driver.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "support/silent_window.h"
#include "ui/folder_panes.h"
#include "ui/help.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"
#include "ui/schedule_notice_bar.h"
#include "ui/task_editor.h"
#include "ui/tasks_page.h"

using namespace twinfold;
using namespace twinfold::ui;

namespace {

// The `nth` visible accessible element of that name (spaces around it ignored) below `root`,
// depth first.
QAccessibleInterface* Find(QAccessibleInterface* root, const QString& name, int& nth) {
    if (root == nullptr || root->state().invisible) return nullptr;
    // A caption names its field too: the field is what is clicked.
    if (root->role() != QAccessible::StaticText &&
        root->text(QAccessible::Name).remove('&').trimmed() == name && nth-- == 0)
        return root;
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* found = Find(root->child(i), name, nth)) return found;
    return nullptr;
}

struct Walk {
    int actions = 0;
    QStringList log;
    QPointer<QWidget> clicked;  // the control the last action clicked

    // One action: a click on the element the accessibility tree names, in `top`.
    bool Click(QWidget* top, const QString& name, int nth = 0) {
        QApplication::processEvents();  // the window settles as it would for a person
        top->window()->activateWindow();
        QAccessibleInterface* element = Find(QAccessible::queryAccessibleInterface(top), name, nth);
        if (element == nullptr) {
            log << "not found: " + name;
            return false;
        }
        // A control is clicked in its middle; an item of a list where it is shown.
        QWidget* target = qobject_cast<QWidget*>(element->object());
        QPoint local;
        if (target != nullptr && element->role() != QAccessible::PageTab) {
            local = target->rect().center();
        } else {
            const QPoint at = element->rect().center();
            target = QApplication::widgetAt(at);
            if (target == nullptr) target = top;
            local = target->mapFromGlobal(at);
        }
        ++actions;
        log << QString("%1. %2 (%3)").arg(actions).arg(name, target->objectName());
        QTest::mouseClick(target, Qt::LeftButton, {}, local);
        clicked = target;
        return true;
    }
    // One action: click into the named field and type.
    bool Type(QWidget* top, const QString& name, const QString& text, bool enter = false) {
        if (!Click(top, name)) return false;  // the click and the typing are one step
        log.back() += " ← " + text;
        QWidget* field = clicked;
        if (field == nullptr) return false;
        QTest::keyClicks(field, text);
        if (enter) QTest::keyClick(field, Qt::Key_Return);
        return true;
    }
    // Runs `step` once a new modal window is up (a button that opens one waits inside its
    // click), then lets the walk go on.
    void WhenModal(std::function<void(QWidget*)> step) {
        auto* poll = new QTimer;
        QWidget* before = QApplication::activeModalWidget();
        QObject::connect(poll, &QTimer::timeout, [poll, before, step] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal == before || !modal->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            step(modal);
        });
        poll->start(20);
    }
};

bool Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

class NewUserWalkTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        if (geteuid() != 0) QSKIP("mounting the test stick needs root; the walk is skipped");
        QVERIFY(scratch_.isValid());
        // A name of its own, so a stick left by another run cannot be taken for it.
        stickName_ = "STICK-" + QDir(scratch_.path()).dirName().right(6);
        stick_ = scratch_.filePath(stickName_);
        const QString image = scratch_.filePath("stick.img");
        QVERIFY(QDir().mkpath(stick_));
        QVERIFY(Run("truncate", {"-s", "16M", image}));
        if (!Run("mkfs.ext4", {"-q", "-F", image}) || !Run("mount", {"-o", "loop", image, stick_}))
            QSKIP("no loop device to mount the test stick on; the walk is skipped");
        mounted_ = true;
    }
    void cleanupTestCase() {
        if (mounted_) Run("umount", {stick_});
    }

    void walk_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("names");  // tab, choose, time, every day, add, run, yes
        QTest::newRow("Russian")
            << ""
            << QStringList{"Задания синхронизаций", "Выбор папки", "Время", "Ежедневно", "Добавить",
                           "Синхронизировать",      "Да",          "OK",    "Выбрать"};
        QTest::newRow("English") << "English.lng"
                                 << QStringList{"Scheduled synchronisations",
                                                "Choose a folder",
                                                "Time",
                                                "Every day",
                                                "Add",
                                                "Synchronise",
                                                "Yes",
                                                "OK",
                                                "Choose"};
    }
    void walk() {
        QFETCH(QString, file);
        QFETCH(QStringList, names);
        QDir(stick_ + "/Documents").removeRecursively();  // each walk starts on an empty stick
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath("Documents/Letters"));
        QFile letter(home.filePath("Documents/Letters/to Anna.txt"));
        QVERIFY(letter.open(QIODevice::WriteOnly));
        letter.write("Dear Anna");
        letter.close();
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("QT_QPA_PLATFORMTHEME");

        QTemporaryDir program;
        if (!file.isEmpty())
            QVERIFY(QFile::copy(QString(TWINFOLD_SOURCE_DIR) + "/lang/" + file,
                                program.filePath(file)));
        ProgramState state;
        ProgressWindow progress(state);
        std::optional<EngineContext> ctx;
        std::unique_ptr<RunDriver> driver;
        MainWindowEnvironment env;
        env.programDir = program.path().toStdString();
        env.currentDir = program.path();
        env.trayAvailable = false;
        env.localeName = file.isEmpty() ? "ru_RU.UTF-8" : "en_GB.UTF-8";
        env.sounds = std::make_shared<testing::SilentSounds>();
        env.terminate = [] {};
        // A state folder of its own and no background service: the notice about the schedule
        // comes, as a bar that asks for no action.
        QTemporaryDir stateDir;
        env.stateDir = stateDir.path().toStdString();
        env.serviceEnabled = [] { return false; };
        env.hooks.tasks.RunSelected = [&](const std::vector<TaskPtr>& tasks) {
            RunSelectedTasks(*ctx, *driver, tasks);
        };
        env.hooks.tasks.ComputeFolderSizes = [](AListZadan&, int64_t&, int64_t&) {};
        Walk walk;
        // 1: the program starts (with the language a new user would have chosen).
        auto window = std::make_unique<MainWindow>(state, progress, std::move(env));
        ctx.emplace(
            EngineContext{state, platform::RealFileSystem(), platform::SystemClock(), *window});
        driver = std::make_unique<RunDriver>(*ctx);
        if (!file.isEmpty()) {
            state.settings.LanguageFile = file.toStdString();
            window->ApplyLanguage();
        }
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->FirstPaint();
        ++walk.actions;
        walk.log << "1. start";

        // A first start opens on the tasks page; a click is needed only elsewhere.
        if (window->Pages().currentIndex() != 1) QVERIFY(walk.Click(window.get(), names[0]));
        TaskEditor& editor = window->TasksTab().Editor();
        // The source: the dialog opens on the home folder; the folder's name is typed.
        auto nameField = [](QWidget* dialog) {
            auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
            return field ? QAccessible::queryAccessibleInterface(field)
                               ->text(QAccessible::Name)
                               .remove('&')
                               .trimmed()
                         : QString();
        };
        walk.WhenModal([&](QWidget* dialog) {
            if (!walk.Type(dialog, nameField(dialog), "Documents", true)) dialog->close();
        });
        QVERIFY(walk.Click(&editor, names[1], 0));
        QVERIFY2(editor.Source().text() == home.filePath("Documents"),
                 qPrintable(walk.log.join(" | ") + " | " + editor.Source().text()));
        // The destination: the stick from the side bar, then the dialog's choose button.
        walk.WhenModal([&](QWidget* dialog) {
            Picture(dialog, "picker");
            if (!walk.Click(dialog, stickName_) || !walk.Click(dialog, names[8])) dialog->close();
        });
        QVERIFY(walk.Click(&editor, names[1], 1));
        QVERIFY2(editor.Destination().text() == stick_,
                 qPrintable(walk.log.join(" | ") + " | [" + editor.Destination().text() + "] [" +
                            stick_ + "]"));
        QVERIFY(walk.Type(&editor, names[2], "0200"));
        QVERIFY(walk.Click(&editor, names[3]));
        QVERIFY(walk.Click(&editor, names[4]));
        QCOMPARE(state.TaskList.size(), size_t(1));

        // The notice about the schedule is a bar on the page, not a box in the way.
        QTRY_VERIFY(window->ScheduleNotice() != nullptr && window->ScheduleNotice()->isVisible());
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        // Run it: the run's question is answered Yes, then its closing box OK; any other box,
        // or a button not found, fails the walk.
        QTimer answer;
        QPointer<QWidget> answered;  // a box answered already (a new one may reuse its address)
        QStringList expected{names[6], names[7]};
        QStringList unexpected;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal == answered.data() || !modal->isVisible()) return;
            answered = modal;
            if (expected.isEmpty() || !walk.Click(modal, expected.takeFirst())) {
                unexpected << modal->objectName() + " (" + walk.log.last() + ")";
                modal->close();
            }
        });
        answer.start(20);
        QVERIFY(walk.Click(window.get(), names[5]));
        QTRY_VERIFY2_WITH_TIMEOUT(
            QFile::exists(stick_ + "/Documents/Letters/to Anna.txt") &&
                QApplication::activeModalWidget() == nullptr && walk.log.last().contains("OK"),
            qPrintable(walk.log.join(" | ") + " | mirror: " +
                       (QFile::exists(stick_ + "/Documents/Letters/to Anna.txt") ? "yes" : "no") +
                       " | queue " + QString::number(state.RunQueue.size()) + " | modal: " +
                       (QApplication::activeModalWidget()
                            ? QApplication::activeModalWidget()->metaObject()->className()
                            : QString("none"))),
            10000);
        answer.stop();
        QVERIFY2(unexpected.isEmpty() && expected.isEmpty(),
                 qPrintable(walk.log.join(" | ") + " | unexpected: " + unexpected.join(", ") +
                            " | not shown: " + expected.join(", ")));

        Picture(window.get(), "editor");
        HelpDialog help(file.isEmpty());
        help.show();
        Picture(&help, "help");
        qputenv("HOME", oldHome);
        std::printf("%s: %d actions\n  %s\n", QTest::currentDataTag(), walk.actions,
                    qPrintable(walk.log.join("\n  ")));
        QVERIFY2(walk.actions == 12, qPrintable(QString::number(walk.actions)));
        driver.reset();
        window.reset();
    }

  private:
    // With TWINFOLD_SCREENSHOTS naming a folder, what the newcomer saw, for a person to look at.
    static void Picture(QWidget* shown, const QString& what) {
        const QString folder = qEnvironmentVariable("TWINFOLD_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QApplication::processEvents();
        shown->grab().save(QDir(folder).filePath(
            QString("walk_%1_%2.png").arg(what, QString(QTest::currentDataTag()))));
    }

    QTemporaryDir scratch_;
    QString stick_;
    QString stickName_;
    bool mounted_ = false;
};

QTEST_MAIN(NewUserWalkTest)
#include "new_user_walk_test.moc"

// What the window says at the end of a hand-started run, with the real driver: a missing
// destination is asked about (No writes nothing), a run with failures ends in the failures box,
// whose button opens the list of failures with their whole reasons.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "common/date_time.h"
#include "engine/run_commands.h"
#include "engine/run_driver.h"
#include "engine/run_queue.h"
#include "platform/clock.h"
#include "support/fault_injecting_file_system.h"
#include "support/silent_window.h"
#include "support/window_environment.h"
#include "ui/history_view.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"

using namespace twinfold;
using namespace twinfold::ui;

namespace {

// This is a window harness plus an engine whose file system wraps the real one, so chosen
// operations can be made to fail.
struct Harness : testing::WindowHarness {
    std::unique_ptr<testing::FaultInjectingFileSystem> fs;
    // The context is optional because it can only be built once Open has made the window it refers
    // to.
    std::optional<EngineContext> ctx;
    std::unique_ptr<RunDriver> driver;

    // An empty language means "ru_RU.UTF-8".
    explicit Harness(const std::string& language = {}) {
        // The English texts come from the program's own language file, found beside it.
        QFile::copy(QString(TWINFOLD_SOURCE_DIR) + "/lang/English.lng",
                    dir.filePath("English.lng"));
        MainWindowEnvironment env = testing::WindowEnvironment(
            dir.path(), boxes, language.empty() ? "ru_RU.UTF-8" : language);
        // The clock is fixed at noon on one day, so the texts the run shows do not depend on when
        // the test runs.
        env.now = [] { return EncodeDate(2024, 3, 5) + EncodeTime(12, 0, 0); };
        Open(std::move(env));
        fs = std::make_unique<testing::FaultInjectingFileSystem>(platform::RealFileSystem());
        // The context holds references to the file system and the window, so both must outlive the
        // driver.
        ctx.emplace(EngineContext{state, *fs, platform::SystemClock(), *window});
        driver = std::make_unique<RunDriver>(*ctx);
        window->show();
    }
    // The driver goes before the window that its context refers to.
    ~Harness() {
        driver.reset();
        window.reset();
    }
    std::string Path(const QString& name) const { return dir.filePath(name).toStdString(); }
    void Write(const QString& name, const QByteArray& bytes) {
        // Parent folders are made first, so a nested name such as "src/Docs/good.txt" can be
        // written in one call.
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The panes' way: a pair confirmed and run by hand.
    void RunByHand(const QString& source, const QString& destination) {
        // Queuing must succeed before the run is started.
        QVERIFY(ConfirmAndQueue(*ctx, Path(source), Path(destination), ""));
        driver->StartRun(true, false, "");
    }
};

}  // namespace

class RunEndTest : public QObject {
    Q_OBJECT
  private slots:
    void aMissingDestinationIsAskedAboutAndNoWritesNothing() {
        Harness h;
        h.Write("src/Documents/a.txt", "a");
        // Answers are consumed in the order the boxes appear.
        h.boxes->answers = {BoxAnswer::Yes, BoxAnswer::No};  // run it? then: create the folder?
        h.RunByHand("src/Documents", "media/stick");
        QCOMPARE(int(h.boxes->shown.size()), 2);
        // The run's question already names where the mirror goes.
        QVERIFY(h.boxes->shown[0].text.contains(
            QString::fromStdString(h.Path("media/stick/Documents"))));
        const BoxRequest& question = h.boxes->shown[1];
        QCOMPARE(question.buttons, BoxButtons::YesNo);
        // No is the default, so just confirming the box writes nothing.
        QVERIFY(question.defaultNo);
        QCOMPARE(question.picture, BoxPicture::Alarmed);
        QVERIFY(question.text.contains("Возможно, диск не подключён"));
        QVERIFY(question.text.contains(QString::fromStdString(h.Path("media/stick/Documents"))));
        // Answering No leaves nothing written, not even the top folder of the destination.
        QVERIFY(!QFileInfo::exists(h.dir.filePath("media")));
        // Because the run never went ahead, it leaves no history entry.
        QVERIFY(h.state.HistoryList.empty());

        // Even with the warning boxes off the question comes: it is not a warning.
        h.state.settings.ShowWarnings = false;
        h.boxes->shown.clear();
        // With warnings off, only this single answer is needed, because only the destination
        // question is shown.
        h.boxes->answers = {BoxAnswer::No};
        h.RunByHand("src/Documents", "media/stick");
        QCOMPARE(int(h.boxes->shown.size()), 1);
        QVERIFY(!QFileInfo::exists(h.dir.filePath("media")));
    }

    // Each row runs the test in one locale with the texts expected in that language.
    void aRunWithFailuresEndsInTheFailuresBoxWhoseButtonOpensTheList_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("finished");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("close");
        QTest::newRow("Russian") << "ru_RU.UTF-8"
                                 << "Синхронизация завершена с ошибками: 1"
                                 << "Показать ошибки"
                                 << "Закрыть";
        QTest::newRow("English") << "en_GB.UTF-8"
                                 << "Synchronisation finished with failures: 1"
                                 << "Show failures"
                                 << "Close";
    }
    void aRunWithFailuresEndsInTheFailuresBoxWhoseButtonOpensTheList() {
        QFETCH(QString, locale);
        QFETCH(QString, finished);
        QFETCH(QString, button);
        QFETCH(QString, close);
        Harness h(locale.toStdString());
        h.Write("src/Docs/good.txt", "g");
        h.Write("src/Docs/refused.txt", "r");
        // Every copy to a path ending in "refused.txt" fails with EACCES, while "good.txt" copies
        // normally.
        h.fs->Fail(testing::FsOp::Copy, "refused.txt", EACCES, testing::PathMatch::Suffix);
        // The destination exists, so no missing-destination question comes.
        QDir().mkpath(h.dir.filePath("dst"));
        // The last answer picks the end box's extra button, which should open the failures list.
        h.boxes->answers = {BoxAnswer::Yes, BoxAnswer::Yes, BoxAnswer::Extra};
        h.RunByHand("src/Docs", "dst");
        // The end box is the last one shown.
        const BoxRequest& end = h.boxes->shown.back();
        QCOMPARE(end.picture, BoxPicture::Alarmed);
        QVERIFY2(end.text.contains(finished), qPrintable(end.text));
        QCOMPARE(end.extraButton, button);
        // The status bar counts; the reason is whole in its hint.
        QVERIFY(h.window->StatusPanel1().text().endsWith(" = 1"));
        QVERIFY(
            h.window->StatusPanel1().toolTip().contains(QString::fromUtf8(std::strerror(EACCES))));

        // The list was opened by the Extra answer to the end box.
        QDialog* list = h.window->FailuresList();
        QVERIFY(list != nullptr);
        QVERIFY(list->isVisible());
        auto* text = list->findChild<QPlainTextEdit*>("Memo_Failures");
        // Each entry is the file name, a tab, then the system's whole text for the error.
        QVERIFY(text->toPlainText().contains("refused.txt\t" +
                                             QString::fromUtf8(std::strerror(EACCES))));
        // Lines wrap at the widget's width, so a long reason stays readable whole.
        QCOMPARE(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QStringList captions;
        for (QPushButton* b : list->findChildren<QPushButton*>()) captions << b->text();
        QVERIFY2(captions.contains(close), qPrintable(captions.join(",")));
        // The list is closed before the harness destroys the window.
        list->close();
    }
};

// This generates main, which runs this class's slots.
QTEST_MAIN(RunEndTest)
#include "run_end_test.moc"

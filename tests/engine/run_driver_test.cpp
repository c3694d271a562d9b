#include "engine/run_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "engine/run_commands.h"
#include "engine/run_queue.h"
#include "notify/history.h"
#include "support/fault_injecting_file_system.h"
#include "support/recording_ui.h"
#include "support/step_clock.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;

class RunDriverTest : public ::testing::Test {
  protected:
    RunDriverTest() : ctx{state, fs, clock, ui}, driver(ctx) {}

    // A source folder with one file, and a destination folder; returns the task.
    TaskPtr AddTask(const std::string& name, const std::string& content) {
        dir.WriteFile("src/" + name + "/file.txt", content, 1700000000);
        dir.MakeFolder("dst");
        auto task = std::make_shared<AListZadan>();
        InitTask(*task, true);
        task->Otkuda = dir.Path("src/" + name);
        task->Kuda = dir.Path("dst");
        state.TaskList.push_back(task);
        return task;
    }
    std::string Mirror(const std::string& name) { return dir.Path("dst/" + name + "/file.txt"); }
    void QueueAll() {
        for (const TaskPtr& task : state.TaskList) QueueScheduledTask(ctx, task, false);
    }

    TempDir dir;
    testing::FaultInjectingFileSystem fs{platform::RealFileSystem()};
    ProgramState state;
    testing::RecordingUserInterface ui;
    testing::StepClock clock;
    EngineContext ctx;
    RunDriver driver;
};

TEST_F(RunDriverTest, IdenticalPairIsSettledAndTheOthersRunAfterOneQuestion) {
    AddTask("same", "x");
    AddTask("two", "22");
    AddTask("three", "333");
    dir.WriteFile("dst/same/file.txt", "x", 1700000000);
    QueueAll();
    driver.StartRun(true, false, "");

    ASSERT_EQ(ui.confirmations.size(), 1u);
    EXPECT_THAT(ui.confirmations[0], HasSubstr("0  -  "));  // nothing extra
    EXPECT_THAT(ui.confirmations[0], HasSubstr("2  -  "));  // two new files
    ASSERT_EQ(state.HistoryList.size(), 3u);
    EXPECT_EQ(state.HistoryList[0]->Size, 0);
    EXPECT_THAT(state.HistoryList[0]->Puti, HasSubstr("  -  Папки идентичны"));
    EXPECT_EQ(state.HistoryList[1]->Size, 2);
    EXPECT_EQ(state.HistoryList[2]->Size, 3);
    EXPECT_THAT(state.HistoryList[2]->Puti, HasSubstr("добавлено = 1"));
    EXPECT_EQ(TempDir::ReadFile(Mirror("three")), "333");
    EXPECT_TRUE(state.RunQueue.empty());
    EXPECT_TRUE(state.RunCommandsEnabled);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_THAT(ui.boxes.back().text, HasSubstr("Синхронизация завершена"));
    EXPECT_TRUE(state.TaskList[1]->BilZadan);
}

TEST_F(RunDriverTest, SingleIdenticalPairAsksNothingAndBoxesOnlyWhenAskedTo) {
    AddTask("same", "x");
    dir.WriteFile("dst/same/file.txt", "x", 1700000000);
    for (bool warn : {false, true}) {
        state.settings.WarnIfIdentical = warn;
        ui.boxes.clear();
        ui.beeps = 0;
        QueueAll();
        driver.StartRun(true, false, "");
        EXPECT_TRUE(ui.confirmations.empty());
        EXPECT_EQ(ui.boxes.size(), warn ? 1u : 0u);
        EXPECT_EQ(ui.beeps, warn ? 0 : 1);
    }
    EXPECT_THAT(state.HistoryList.back()->Puti, HasSubstr("  -  Папки идентичны"));
}

// Only the permission bits differ: the pair is identical, and its mirror file still gets the
// source's bits.
TEST_F(RunDriverTest, IdenticalPairStillGetsTheSourcesPermissionBits) {
    AddTask("bits", "x");
    dir.WriteFile("dst/bits/file.txt", "x", 1700000000);
    TempDir::SetMode(dir.Path("src/bits/file.txt"), 0640);
    TempDir::SetMode(Mirror("bits"), 0604);
    QueueAll();
    driver.StartRun(false, false, "");
    struct stat info {};
    ASSERT_EQ(lstat(Mirror("bits").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ASSERT_EQ(state.HistoryList.size(), 1u);
    EXPECT_THAT(state.HistoryList[0]->Puti, HasSubstr("  -  Папки идентичны"));
}

// A pair with nothing to copy whose attributes cannot be fixed is not "identical": the failure
// is the run's, in its outcome and its exit status.
TEST_F(RunDriverTest, AnAttributeFixThatFailsIsTheRunsFailure) {
    AddTask("bits", "x");
    dir.WriteFile("dst/bits/file.txt", "x", 1700000000);
    TempDir::SetMode(dir.Path("src/bits/file.txt"), 0640);
    fs.Fail(testing::FsOp::SetAttributes, Mirror("bits"), EIO);
    QueueAll();
    driver.StartRun(false, false, "");
    ASSERT_EQ(state.HistoryList.size(), 1u);
    const AListZadany& record = *state.HistoryList[0];
    EXPECT_THAT(record.Puti, ::testing::Not(HasSubstr("Папки идентичны")));
    EXPECT_NE(record.outcome.result, RunResult::Identical);
    ASSERT_EQ(record.outcome.failures.size(), 1u);
    EXPECT_EQ(record.outcome.failures[0].path, Mirror("bits"));
}

// A drive that keeps no extended attributes is said to, once: in the run's closing box and in
// each history row, never as a failure.
TEST_F(RunDriverTest, WhatTheDriveCannotKeepIsSaidOnceInTheBoxAndTheHistory) {
    platform::VolumeTraits traits;
    traits.keepsExtendedAttributes = false;
    fs.SetVolume(traits);
    AddTask("one", "1");
    AddTask("two", "22");
    QueueAll();
    driver.StartRun(true, false, "");
    const std::string notice = "не хранит расширенные атрибуты";
    ASSERT_FALSE(ui.boxes.empty());
    const std::string& box = ui.boxes.back().text;
    EXPECT_THAT(box, HasSubstr("Синхронизация завершена"));
    ASSERT_NE(box.find(notice), std::string::npos) << box;
    EXPECT_EQ(box.find(notice, box.find(notice) + 1), std::string::npos) << box;
    ASSERT_EQ(state.HistoryList.size(), 2u);
    for (const auto& record : state.HistoryList) {
        EXPECT_THAT(record->Puti, HasSubstr(notice));
        EXPECT_EQ(record->outcome.FailureCount(), 0);
    }
}

TEST_F(RunDriverTest, DecliningLeavesNoHistoryAndAnEmptyQueue) {
    AddTask("one", "1");
    ui.confirmAnswer = false;
    QueueAll();
    driver.StartRun(true, false, "");
    EXPECT_TRUE(state.HistoryList.empty());
    EXPECT_TRUE(state.RunQueue.empty());
    EXPECT_FALSE(TempDir::Exists(Mirror("one")));
}

TEST_F(RunDriverTest, AbortDuringTheSecondTaskRecordsItInterruptedAndSkipsTheThird) {
    AddTask("a", "1");
    AddTask("b", "2");
    AddTask("c", "3");
    ui.onPendingEvents = [&] {
        if (state.HistoryList.size() == 2 && !state.AbortRequested) {
            state.SyncInterrupted = true;
            state.AbortRequested = true;
            state.SyncRunning = false;
        }
    };
    QueueAll();
    driver.StartRun(true, false, "");
    ASSERT_EQ(state.HistoryList.size(), 2u);
    EXPECT_THAT(state.HistoryList[1]->Puti, HasSubstr("Синхронизация прервана"));
    EXPECT_FALSE(TempDir::Exists(Mirror("c")));
    EXPECT_THAT(ui.boxes.back().text, HasSubstr("Синхронизация прервана"));
    bool interruptedPopup = false;
    for (const std::string& report : state.PopupQueue)
        interruptedPopup = interruptedPopup || report.find("Прервано") != std::string::npos;
    EXPECT_TRUE(interruptedPopup);
}

TEST_F(RunDriverTest, UnattendedRunNeverMirrorsAnEmptySourceOverAFullMirror) {
    const TaskPtr task = AddTask("photos", "kept");
    dir.WriteFile("dst/photos/file.txt", "kept", 1700000000);
    TempDir::RemoveTree(dir.Path("src/photos/file.txt"));

    QueueScheduledTask(ctx, task, true);
    driver.StartRun(false, false, "");
    EXPECT_EQ(TempDir::ReadFile(Mirror("photos")), "kept");
    ASSERT_EQ(state.HistoryList.size(), 1u);
    EXPECT_THAT(state.HistoryList[0]->Puti, HasSubstr("  -  Папка-источник пуста"));
    EXPECT_EQ(state.HistoryList[0]->Size, 0);

    // By hand the user has seen the question with the count of extra entries.
    QueueScheduledTask(ctx, task, false);
    driver.StartRun(true, false, "");
    EXPECT_FALSE(TempDir::Exists(Mirror("photos")));
}

// Unchanged files are not held after the analysis, and files over the size limit are left
// out of it; the source is still not empty.
TEST_F(RunDriverTest, UnattendedRunDeletesAnExtraBesideAnUnchangedSource) {
    for (const bool overTheLimit : {false, true}) {
        SCOPED_TRACE(overTheLimit ? "a file over the size limit" : "an unchanged file");
        state.settings.LimitFileSize = overTheLimit;
        state.settings.FileSizeLimitMb = 1;
        const std::string bytes = overTheLimit ? std::string(1048576, 'k') : "kept";
        state.TaskList.clear();
        const TaskPtr task = AddTask("photos", bytes);
        dir.WriteFile("dst/photos/file.txt", bytes, 1700000000);
        dir.WriteFile("dst/photos/extra.txt", "gone", 1700000000);

        QueueScheduledTask(ctx, task, true);
        driver.StartRun(false, false, "");
        EXPECT_FALSE(TempDir::Exists(dir.Path("dst/photos/extra.txt")));
        EXPECT_EQ(TempDir::ReadFile(Mirror("photos")), bytes);
    }
}

// A run by hand that nobody confirms on a terminal gets the guards of scheduled runs; only the
// empty-source guard can be lifted.
TEST_F(RunDriverTest, ByHandRunNobodyWatchesKeepsTheGuardsOfScheduledRuns) {
    struct Case {
        const char* name;
        bool unattended, allowEmptySource, emptySource;
        bool guarded;
    };
    const Case cases[] = {
        {"watched, missing destination", false, false, false, false},
        {"unattended, missing destination", true, false, false, true},
        {"unattended, missing destination, empty source allowed", true, true, false, true},
        {"watched, empty source", false, false, true, false},
        {"unattended, empty source", true, false, true, true},
        {"unattended, empty source allowed", true, true, true, false},
    };
    ui.defaultNoAnswer = true;  // a watched run onto a missing destination is let through
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir::RemoveTree(dir.Path("src"));
        TempDir::RemoveTree(dir.Path("dst"));
        state.TaskList.clear();
        state.HistoryList.clear();
        const TaskPtr task = AddTask("photos", "new");
        if (c.emptySource) {
            dir.WriteFile("dst/photos/file.txt", "only copy", 1700000000);
            TempDir::RemoveTree(dir.Path("src/photos/file.txt"));
        } else {
            TempDir::RemoveTree(dir.Path("dst"));
        }
        driver.SetUnattended(c.unattended, c.allowEmptySource);
        QueueScheduledTask(ctx, task, false);
        driver.StartRun(true, false, "");
        ASSERT_EQ(state.HistoryList.size(), 1u);
        if (c.emptySource) {
            EXPECT_EQ(TempDir::Exists(Mirror("photos")), c.guarded);
            EXPECT_EQ(state.HistoryList[0]->Puti.find("Папка-источник пуста") != std::string::npos,
                      c.guarded);
        } else {
            EXPECT_EQ(TempDir::Exists(dir.Path("dst")), !c.guarded);
            EXPECT_EQ(state.HistoryList[0]->Puti.find("Резервный диск не существует") !=
                          std::string::npos,
                      c.guarded);
        }
    }
    driver.SetUnattended(false);
}

TEST_F(RunDriverTest, MultiThreadedRunKeepsCommandsEnabledAndAsksNoClosingBox) {
    state.settings.MainThreadCopy = false;
    AddTask("a", "1");
    AddTask("b", "22");
    QueueAll();
    bool disabledSeen = false;
    ui.onPendingEvents = [&] { disabledSeen = disabledSeen || !state.RunCommandsEnabled; };
    driver.StartRun(true, false, "");
    driver.WaitForWorkers();
    ui.RunQueuedCalls();
    EXPECT_FALSE(disabledSeen);
    ASSERT_EQ(state.HistoryList.size(), 2u);
    for (const HistoryPtr& record : state.HistoryList) EXPECT_GT(record->Size, 0);
    EXPECT_EQ(TempDir::ReadFile(Mirror("b")), "22");
    for (const auto& box : ui.boxes) EXPECT_THAT(box.text, ::testing::Not(HasSubstr("завершена")));
    EXPECT_EQ(ui.offThreadCalls, 0);
}

}  // namespace
}  // namespace twinfold

namespace twinfold {
namespace {

TEST_F(RunDriverTest, WhatIsQueuedDuringARunIsNeitherRunNorKept) {
    AddTask("a", "1");
    const TaskPtr late = AddTask("late", "2");
    QueueScheduledTask(ctx, state.TaskList[0], false);
    state.settings.MainThreadCopy = false;  // the commands stay enabled during the run
    bool queuedLate = false;
    ui.onPendingEvents = [&] {
        if (driver.Busy() && !queuedLate) {
            queuedLate = true;
            QueueScheduledTask(ctx, late, false);
            driver.StartRun(true, false, "");  // a second start while the first is going on
        }
    };
    driver.StartRun(false, false, "");
    driver.WaitForWorkers();
    ui.RunQueuedCalls();
    EXPECT_TRUE(queuedLate);
    EXPECT_FALSE(TempDir::Exists(Mirror("late")));
    EXPECT_TRUE(state.RunQueue.empty());
    EXPECT_EQ(TempDir::ReadFile(Mirror("a")), "1");
}

TEST_F(RunDriverTest, ARunWhoseEveryFileFailedIsNotCalledIdentical) {
    AddTask("a", "1");
    fs.Fail(testing::FsOp::Copy, "file.txt", EACCES, testing::PathMatch::Suffix);
    const TaskPtr entry = NewQueueEntry(ctx);  // a pair from the panes: no task behind it
    entry->Otkuda = state.TaskList[0]->Otkuda;
    entry->Kuda = state.TaskList[0]->Kuda;
    driver.StartRun(true, false, "");
    EXPECT_FALSE(TempDir::Exists(Mirror("a")));
    ASSERT_EQ(state.HistoryList.size(), 1u);
    const AListZadany& record = *state.HistoryList[0];
    EXPECT_THAT(record.Puti, ::testing::Not(HasSubstr("Папки идентичны")));
    EXPECT_THAT(record.Puti, HasSubstr("добавлено = 0, заменено = 0, не удалось = 1"));
    // The failure itself, with the system's reason, for whoever shows the record.
    EXPECT_EQ(record.outcome.result, RunResult::Done);
    EXPECT_FALSE(record.outcome.foldersIdentical);
    ASSERT_EQ(record.outcome.failures.size(), 1u);
    EXPECT_EQ(record.outcome.failures[0].action, FailedAction::Copy);
    EXPECT_EQ(record.outcome.failures[0].path, Mirror("a"));
    EXPECT_EQ(record.outcome.failures[0].reason, ui.failures.at(0).reason);
    EXPECT_FALSE(record.outcome.failures[0].reason.empty());
}

// The driver fills each record's outcome; nothing about a run is read back from its text.
TEST_F(RunDriverTest, RecordsCarryTheirOutcomeAsData) {
    AddTask("same", "x");
    dir.WriteFile("dst/same/file.txt", "x", 1700000000);
    AddTask("new", "22");
    const TaskPtr empties = AddTask("empties", "");
    dir.MakeFolder("src/empties/folder");
    const TaskPtr missing = AddTask("missing", "1");
    missing->Otkuda = dir.Path("src/nowhere");
    const TaskPtr unreadable = AddTask("unreadable", "1");
    dir.WriteFile("dst/unreadable/file.txt", "1", 1700000000);
    fs.Fail(testing::FsOp::List, unreadable->Otkuda, EACCES);
    QueueAll();
    driver.StartRun(true, false, "");

    ASSERT_EQ(state.HistoryList.size(), 5u);
    std::map<std::string, const AListZadany*> records;
    for (const HistoryPtr& record : state.HistoryList) records[record->Otkuda] = record.get();
    const AListZadany& same = *records.at(state.TaskList[0]->Otkuda);
    const AListZadany& added = *records.at(state.TaskList[1]->Otkuda);
    const AListZadany& empty = *records.at(empties->Otkuda);
    const AListZadany& refused = *records.at(missing->Otkuda);
    const AListZadany& failed = *records.at(unreadable->Otkuda);

    EXPECT_EQ(same.outcome.result, RunResult::Identical);
    EXPECT_EQ(added.outcome.result, RunResult::Done);
    EXPECT_EQ(added.outcome.done.kei, 1);
    EXPECT_EQ(added.outcome.done.keiRzm, 2);
    EXPECT_EQ(added.Size, 2);
    // Only empty entries: no byte moved, yet the run did something and failed in nothing.
    EXPECT_EQ(empty.outcome.result, RunResult::Done);
    EXPECT_EQ(empty.outcome.done.kei, 2);
    EXPECT_EQ(empty.Size, 0);
    EXPECT_TRUE(empty.outcome.failures.empty());
    EXPECT_EQ(HistoryRowColour(empty), std::nullopt);
    EXPECT_EQ(refused.outcome.result, RunResult::Refused);
    EXPECT_EQ(refused.outcome.reasonRow, 121);
    EXPECT_EQ(refused.outcome.reason, "Исходная папка не существует");
    // A source that cannot be read was not compared: not identical, and the folder is named.
    EXPECT_EQ(failed.outcome.result, RunResult::NothingToDo);
    ASSERT_EQ(failed.outcome.failures.size(), 1u);
    EXPECT_EQ(failed.outcome.failures[0].action, FailedAction::ReadFolder);
    EXPECT_EQ(failed.outcome.failures[0].path, unreadable->Otkuda);
    EXPECT_THAT(failed.Puti, ::testing::EndsWith("  -  не удалось = 1"));
    EXPECT_EQ(TempDir::ReadFile(Mirror("unreadable")), "1");
}

// A language file made before a row existed, or cut short, must not turn a refusal into
// silence: the built-in row is read, and the refusal still stops the run.
TEST_F(RunDriverTest, ALanguageFileLackingARowStillRefusesWithTheBuiltInText) {
    const TaskPtr task = AddTask("photos", "1");
    task->Kuda = task->Otkuda;  // the mirror would lie inside its own source
    state.Language.SetRows(std::vector<std::string>(100, "x"));
    QueueAll();
    driver.StartRun(true, false, "");
    ASSERT_EQ(state.HistoryList.size(), 1u);
    const AListZadany& record = *state.HistoryList[0];
    EXPECT_EQ(record.outcome.result, RunResult::Refused);
    EXPECT_EQ(record.outcome.reasonRow, 122);
    EXPECT_THAT(record.Puti, HasSubstr("  -  Нельзя копировать саму в себя"));
    EXPECT_FALSE(TempDir::Exists(dir.Path("src/photos/photos")));
}

}  // namespace
}  // namespace twinfold

namespace twinfold {
namespace {

TEST_F(RunDriverTest, RepeatingHistoryAsksForOneRecordAndNotForSeveral) {
    AddTask("a", "1");
    AddTask("b", "2");
    QueueAll();
    driver.StartRun(true, false, "");
    ASSERT_EQ(state.HistoryList.size(), 2u);
    TempDir::RemoveTree(dir.Path("dst"));
    dir.MakeFolder("dst");
    ui.confirmations.clear();

    ASSERT_TRUE(RepeatHistory(ctx, driver, {state.HistoryList[0]}));
    ASSERT_EQ(ui.confirmations.size(), 2u);  // "Запустить задание", then the counts
    EXPECT_THAT(ui.confirmations[0], HasSubstr("Запустить задание"));
    EXPECT_EQ(TempDir::ReadFile(Mirror("a")), "1");

    ui.confirmations.clear();
    const std::vector<HistoryPtr> both = {state.HistoryList[0], state.HistoryList[1]};
    TempDir::RemoveTree(dir.Path("dst/a"));
    ASSERT_TRUE(RepeatHistory(ctx, driver, both));
    EXPECT_EQ(ui.confirmations.size(), 1u);  // only the counts
    EXPECT_EQ(TempDir::ReadFile(Mirror("a")), "1");
    EXPECT_EQ(TempDir::ReadFile(Mirror("b")), "2");
}

TEST_F(RunDriverTest, ClearingTheHistoryDuringARunLetsTheRunFinishItsRecord) {
    AddTask("a", "1");
    QueueAll();
    HistoryPtr held;
    ui.onPendingEvents = [&] {
        if (!state.HistoryList.empty() && !held) {
            held = state.HistoryList.front();
            ClearHistory(ctx);
        }
    };
    driver.StartRun(true, false, "");
    EXPECT_TRUE(state.HistoryList.empty());
    ASSERT_TRUE(held);
    EXPECT_GT(held->Size, 0);  // completed although no longer listed
    EXPECT_FALSE(state.Modified);
}

}  // namespace
}  // namespace twinfold

namespace twinfold {
namespace {

TEST_F(RunDriverTest, UnattendedRunNeverCreatesAMissingDestination) {
    const TaskPtr task = AddTask("photos", "1");
    task->Kuda = dir.Path("media/usb");  // the drive is not mounted: its folder is missing
    QueueScheduledTask(ctx, task, true);
    driver.StartRun(false, false, "");
    EXPECT_FALSE(TempDir::Exists(dir.Path("media")));
    ASSERT_EQ(state.HistoryList.size(), 1u);
    EXPECT_THAT(state.HistoryList[0]->Puti, HasSubstr("  -  Резервный диск не существует"));

    // By hand the user is asked, with No the default: the drive may be unplugged. No writes
    // nothing and records nothing; Yes creates the folder and mirrors into it.
    for (const bool yes : {false, true}) {
        ui.defaultNoQuestions.clear();
        ui.defaultNoAnswer = yes;
        QueueScheduledTask(ctx, task, false);
        driver.StartRun(true, false, "");
        ASSERT_EQ(ui.defaultNoQuestions.size(), 1u);
        EXPECT_THAT(ui.defaultNoQuestions[0],
                    HasSubstr("Папка назначения не существует: " + dir.Path("media/usb")));
        EXPECT_THAT(ui.defaultNoQuestions[0], HasSubstr("->  " + dir.Path("media/usb/photos")));
        EXPECT_TRUE(state.RunQueue.empty());
        EXPECT_EQ(state.HistoryList.size(), yes ? 2u : 1u);
        EXPECT_EQ(TempDir::Exists(dir.Path("media")), yes);
    }
    EXPECT_EQ(TempDir::ReadFile(dir.Path("media/usb/photos/file.txt")), "1");
}

// The pop-up's "copied / replaced files" counts files: the folders made for them are not files.
TEST_F(RunDriverTest, ThePopupCountsCopiedFilesNotTheFoldersMadeForThem) {
    state.settings.ShowPopups = true;
    AddTask("a", "1");
    dir.WriteFile("src/a/one/two/deep.txt", "2", 1700000000);
    QueueAll();
    driver.StartRun(true, false, "");
    ui.RunQueuedCalls();
    ASSERT_FALSE(state.PopupQueue.empty());
    // The mirror folder, "one" and "two" were made; two files were copied.
    EXPECT_THAT(state.PopupQueue.back(), HasSubstr("Скопировано / заменено файлов = 2 / 0"));
}

// A run with failures ends with the warning picture and the count, in its box and its pop-up;
// so does a run in which nothing could be copied at all (settled by the analysis).
TEST_F(RunDriverTest, ARunWithFailuresEndsSayingSo) {
    state.settings.ShowPopups = true;
    AddTask("a", "1");
    fs.Fail(testing::FsOp::Copy, "file.txt", EACCES, testing::PathMatch::Suffix);
    QueueAll();
    driver.StartRun(true, false, "");
    ui.RunQueuedCalls();
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().picture, BoxPicture::Alarmed);
    EXPECT_THAT(ui.boxes.back().text, HasSubstr("Синхронизация завершена с ошибками: 1"));
    // The box names where the mirror goes.
    EXPECT_THAT(ui.boxes.back().text, HasSubstr("->  " + dir.Path("dst/a")));
    ASSERT_FALSE(state.PopupQueue.empty());
    EXPECT_THAT(state.PopupQueue.back(), HasSubstr("Синхронизация завершена с ошибками: 1"));

    ui.boxes.clear();
    state.PopupQueue.clear();
    dir.WriteFile("dst/a/file.txt", "1", 1700000000);
    dir.MakeFolder("src/a/sub");
    dir.MakeFolder("dst/a/sub");
    fs.Fail(testing::FsOp::List, dir.Path("src/a/sub"), EIO);
    QueueAll();
    driver.StartRun(true, false, "");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].picture, BoxPicture::Alarmed);
    EXPECT_THAT(ui.boxes[0].text, HasSubstr("Ничего не удалось скопировать"));
    EXPECT_THAT(ui.boxes[0].text, HasSubstr("с ошибками: 1"));
    ASSERT_EQ(state.PopupQueue.size(), 1u);  // though pop-ups of identical pairs are off
}

}  // namespace
}  // namespace twinfold

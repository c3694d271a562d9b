#include "tasks/scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/run_outcome.h"
#include "engine/run_commands.h"
#include "support/recording_ui.h"
#include "support/step_clock.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;

const int32_t kMonday = EncodeDate(2026, 12, 14);

TDateTime At(int32_t day, int hour, int minute, int second) {
    return day + EncodeTime(hour, minute, second);
}

// Ticks over identical folders: each run the scheduler starts leaves one history record.
class SchedulerTest : public ::testing::Test {
  protected:
    SchedulerTest()
        : ctx{state, platform::RealFileSystem(), clock, ui},
          driver(ctx),
          scheduler(ctx, driver, [this](const std::vector<TaskPtr>& removed) {
              saves += removed.empty() ? 0 : 1;
              return true;
          }) {
        dir.WriteFile("src/a.txt", "a", 1700000000);
        dir.WriteFile("dst/src/a.txt", "a", 1700000000);
    }

    TaskPtr AddTask(int hour, int minute, int32_t date = 0) {
        auto task = std::make_shared<AListZadan>();
        InitTask(*task, false);
        task->Otkuda = dir.Path("src");
        task->Kuda = dir.Path("dst");
        task->Time = EncodeTime(hour, minute, 0);
        task->Date = date;
        if (date == 0) task->DnNedel[0] = true;  // Monday
        state.TaskList.push_back(task);
        return task;
    }
    void TickAt(TDateTime now) {
        clock.SetNow(now);
        scheduler.Timer_StatusTimer();
    }

    TempDir dir;
    ProgramState state;
    testing::RecordingUserInterface ui;
    testing::StepClock clock;
    EngineContext ctx;
    RunDriver driver;
    Scheduler scheduler;
    int saves = 0;
};

TEST_F(SchedulerTest, WeekdayTaskRunsOnceInItsMinute) {
    const TaskPtr task = AddTask(10, 0);
    task->BilZadan = true;
    TickAt(At(kMonday, 9, 59, 30));
    EXPECT_FALSE(task->BilZadan);  // the run is less than a minute away
    EXPECT_TRUE(state.HistoryList.empty());
    for (int second : {1, 2, 30, 59}) TickAt(At(kMonday, 10, 0, second));
    ASSERT_EQ(state.HistoryList.size(), 1u);
    EXPECT_THAT(state.HistoryList[0]->Puti, HasSubstr("Папки идентичны"));
    EXPECT_TRUE(ui.confirmations.empty());  // nobody is asked in a scheduled run
}

TEST_F(SchedulerTest, PassedOneTimeTaskRunsAndIsRemovedOnceItRanWhenAsked) {
    state.settings.DeletePassedTasks = false;
    AddTask(10, 0, kMonday);
    TickAt(At(kMonday, 10, 0, 20));
    TickAt(At(kMonday, 10, 0, 40));
    TickAt(At(kMonday, 10, 5, 0));
    EXPECT_EQ(state.HistoryList.size(), 1u);
    ASSERT_EQ(state.TaskList.size(), 1u);
    EXPECT_LT(state.TaskList[0]->Ostal, 0);
    EXPECT_EQ(saves, 0);

    state.TaskList.clear();
    state.settings.DeletePassedTasks = true;
    AddTask(11, 0, kMonday);
    TickAt(At(kMonday, 11, 0, 20));
    ui.RunQueuedCalls();  // the run's end reaches the main thread
    TickAt(At(kMonday, 11, 0, 21));
    EXPECT_EQ(state.HistoryList.size(), 2u);
    EXPECT_TRUE(state.TaskList.empty());
    EXPECT_EQ(saves, 1);
}

// A one-time task whose run is refused (its destination is gone: an unplugged stick) is a
// missed backup: it stays in the list, marked, until it runs. One whose time passed before the
// program started goes as passed.
TEST_F(SchedulerTest, OneTimeTaskWhoseRunWasRefusedStaysMarkedMissed) {
    state.settings.DeletePassedTasks = true;
    const TaskPtr refused = AddTask(10, 0, kMonday);
    refused->Kuda = dir.Path("stick");
    const TaskPtr passed = AddTask(9, 0, kMonday);  // passed before the program started
    TickAt(At(kMonday, 10, 0, 20));
    ui.RunQueuedCalls();
    TickAt(At(kMonday, 12, 0, 0));
    ASSERT_EQ(state.HistoryList.size(), 1u);
    EXPECT_EQ(state.HistoryList[0]->outcome.result, RunResult::Refused);
    ASSERT_EQ(state.TaskList.size(), 1u);
    EXPECT_EQ(state.TaskList[0], refused);
    EXPECT_EQ(refused->LastRun, AListZadan::RunMark::Missed);
    EXPECT_EQ(passed->LastRun, AListZadan::RunMark::None);
    EXPECT_EQ(saves, 1);
}

// A task that comes due while the user's own run waits at its question waits its turn and runs
// after it, though its minute has passed by then.
TEST_F(SchedulerTest, TaskDueWhileAHandRunAsksRunsAfterIt) {
    const TaskPtr scheduled = AddTask(10, 0);
    dir.WriteFile("other/b.txt", "b", 1700000000);
    dir.WriteFile("dst/other/b.txt", "old", 1600000000);
    auto byHand = std::make_shared<AListZadan>();
    InitTask(*byHand, true);
    byHand->Otkuda = dir.Path("other");
    byHand->Kuda = dir.Path("dst");
    // The question stays open over the scheduled task's whole minute.
    ui.onConfirm = [&] {
        for (int second : {0, 30, 59}) TickAt(At(kMonday, 10, 0, second));
        EXPECT_TRUE(state.HistoryList.empty());
    };
    clock.SetNow(At(kMonday, 9, 59, 50));
    ASSERT_TRUE(RunSelectedTasks(ctx, driver, {byHand}));
    ui.onConfirm = nullptr;
    ui.RunQueuedCalls();
    ASSERT_EQ(state.HistoryList.size(), 1u);
    TickAt(At(kMonday, 10, 1, 5));
    ui.RunQueuedCalls();
    ASSERT_EQ(state.HistoryList.size(), 2u);
    EXPECT_EQ(state.HistoryList[1]->Otkuda, scheduled->Otkuda);
    EXPECT_EQ(scheduler.Waiting(), 0u);
}

TEST_F(SchedulerTest, PausedTaskIsNeverRunNorRemoved) {
    const TaskPtr task = AddTask(10, 0, kMonday);
    task->NaPause = true;
    state.StartupRunPending = true;
    TickAt(At(kMonday, 10, 0, 20));
    TickAt(At(kMonday, 12, 0, 0));
    EXPECT_TRUE(state.HistoryList.empty());
    EXPECT_EQ(state.TaskList.size(), 1u);
}

TEST_F(SchedulerTest, StartUpRunTakesEveryTaskOnceThenTheCloseTimerEndsTheProgram) {
    state.settings.RunAllAtStart = true;
    state.settings.CloseAfterSync = true;
    state.settings.RunTodaysPassed = false;
    AddTask(3, 0);
    AddTask(23, 0);
    state.StartupRunPending = true;
    TickAt(At(kMonday + 2, 12, 0, 0));  // a Wednesday: neither task is ticked today
    EXPECT_EQ(state.HistoryList.size(), 2u);
    TickAt(At(kMonday + 2, 12, 0, 1));
    EXPECT_EQ(state.HistoryList.size(), 2u);

    EXPECT_TRUE(scheduler.CloseTimerStarted());
    EXPECT_FALSE(scheduler.CloseTimerDue());
    for (int i = 0; i < 700 && !scheduler.CloseTimerDue(); ++i) {
    }
    EXPECT_TRUE(scheduler.CloseTimerDue());
    scheduler.Timer_CloseProgTimer();
    EXPECT_TRUE(state.AbortRequested);
}

TEST_F(SchedulerTest, StartUpRunWithNothingToRunDoesNotRunTasksAddedLater) {
    state.settings.RunAllAtStart = true;
    state.settings.RunTodaysPassed = false;
    AddTask(3, 0)->NaPause = true;
    state.StartupRunPending = true;
    TickAt(At(kMonday + 2, 12, 0, 0));
    EXPECT_FALSE(state.StartupRunPending);
    AddTask(23, 0);
    TickAt(At(kMonday + 2, 12, 0, 1));
    EXPECT_TRUE(state.HistoryList.empty());
}

}  // namespace
}  // namespace twinfold

#include "tasks/scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

TEST_F(SchedulerTest, PassedOneTimeTaskRunsAndIsRemovedInOneTickWhenAsked) {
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
    EXPECT_EQ(state.HistoryList.size(), 2u);
    EXPECT_TRUE(state.TaskList.empty());
    EXPECT_EQ(saves, 1);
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

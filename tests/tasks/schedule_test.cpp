/*
 * Checks the schedule arithmetic with no scheduler running. Each test builds a task directly, and
 * RecalcRemaining stores the time to its next run in Ostal as a fraction of a day. IsTaskDue then
 * reads that field together with a DueContext, so every due check follows a RecalcRemaining at the
 * same instant. Days are whole numbers, and At adds the time of day to them.
 */
#include "tasks/schedule.h"

#include <gtest/gtest.h>

namespace twinfold {
namespace {

// kMonday - 1 is the Sunday before and kMonday + 1 the Tuesday after, as later tests use.
const int32_t kMonday = EncodeDate(2026, 12, 14);

TDateTime At(int32_t day, int hour, int minute, int second = 0) {
    return day + EncodeTime(hour, minute, second);
}

// isoDays counts Monday as 1, so day d ticks DnNedel[d - 1].
void MakeWeekdayTask(AListZadan& task, std::initializer_list<int> isoDays, int hour, int minute) {
    InitTask(task, false);
    for (int d : isoDays) task.DnNedel[d - 1] = true;
    task.Time = EncodeTime(hour, minute, 0);
}

struct RemainingCase {
    const char* what;
    std::vector<int> days;
    TDateTime now;
    double expectedDays;
};

TEST(Schedule, RemainingTimeOfWeekdayTasks) {
    // Every case runs its task at 10:00. At 10:00:01 a Monday-only task next runs the following
    // Monday, 7 days less one second. With Monday and Wednesday ticked, at 11:00 the next run is
    // Wednesday 10:00, 1 day 23 hours on.
    const RemainingCase cases[] = {
        {"before today's run", {1}, At(kMonday, 9, 59, 30), 30.0 / 86400},
        {"just after today's run", {1}, At(kMonday, 10, 0, 1), 7 - 1.0 / 86400},
        {"an hour after today's run", {1}, At(kMonday, 11, 0), 6 + 23.0 / 24},
        {"the next ticked day", {1, 3}, At(kMonday, 11, 0), 1 + 23.0 / 24},
        {"Sunday before Monday", {1}, At(kMonday - 1, 10, 0), 1},
    };
    for (const auto& c : cases) {
        AListZadan task;
        InitTask(task, false);
        for (int d : c.days) task.DnNedel[d - 1] = true;
        task.Time = EncodeTime(10, 0, 0);
        RecalcRemaining(task, c.now);
        EXPECT_NEAR(task.Ostal, c.expectedDays, 1e-9) << c.what;
    }
}

TEST(Schedule, WeekdayTaskWithoutDaysKeepsItsRemainingTime) {
    AListZadan task;
    MakeWeekdayTask(task, {}, 10, 0);
    task.Ostal = 1.5;
    RecalcRemaining(task, At(kMonday, 8, 0));
    EXPECT_EQ(task.Ostal, 1.5);
}

TEST(Schedule, WeekdayTaskIsDueOnlyInTheMinuteAfterItsTime) {
    AListZadan task;
    MakeWeekdayTask(task, {1}, 10, 0);
    struct Step {
        int hour, minute, second;
        bool due;
    } steps[] = {{9, 59, 30, false}, {10, 0, 1, true}, {10, 0, 59, true}, {10, 1, 1, false}};
    for (const auto& step : steps) {
        DueContext context;
        context.now = At(kMonday, step.hour, step.minute, step.second);
        RecalcRemaining(task, context.now);
        EXPECT_EQ(IsTaskDue(task, context), step.due)
            << step.hour << ":" << step.minute << ":" << step.second;
    }
}

TEST(Schedule, OneTimeTaskIsDueInItsMinuteThenPassed) {
    AListZadan task;
    InitTask(task, false);
    task.Date = kMonday;
    task.Time = EncodeTime(10, 0, 0);
    DueContext context;
    context.now = At(kMonday, 10, 0, 30);
    RecalcRemaining(task, context.now);
    EXPECT_TRUE(IsTaskDue(task, context));
    context.now = At(kMonday, 10, 1, 30);
    RecalcRemaining(task, context.now);
    // 10:01:30 is 90 seconds past the run, so Ostal is about -90/86400 and the task is no longer
    // due.
    EXPECT_LT(task.Ostal, 0);
    EXPECT_FALSE(IsTaskDue(task, context));
}

TEST(Schedule, StartupRunAndTodaysPassedTasks) {
    AListZadan task;
    MakeWeekdayTask(task, {1}, 8, 0);
    DueContext context;
    context.now = At(kMonday, 12, 0);
    RecalcRemaining(task, context.now);
    EXPECT_FALSE(IsTaskDue(task, context));
    // At Monday noon the 8:00 run has passed; these flags let a task ticked for today whose time
    // has passed count as due.
    context.RunAllAtStart = true;
    context.RunTodaysPassed = true;
    EXPECT_TRUE(IsTaskDue(task, context));  // ticked today, time passed
    context.now = At(kMonday + 1, 12, 0);
    RecalcRemaining(task, context.now);
    EXPECT_FALSE(IsTaskDue(task, context));  // not ticked on Tuesday
    // On Tuesday only the pending startup run makes the task due.
    context.StartupRunPending = true;
    EXPECT_TRUE(IsTaskDue(task, context));
}

TEST(Schedule, TaskInTheLastMinuteOfTheDayIsAlsoDueAfterMidnight) {
    AListZadan task;
    InitTask(task, true);
    // At 00:00:10 the run is 40 seconds past, across the change of date, and still counts as due.
    task.Time = EncodeTime(23, 59, 30);
    DueContext context;
    context.now = At(kMonday, 0, 0, 10);
    RecalcRemaining(task, context.now);
    EXPECT_TRUE(IsTaskDue(task, context));
}

}  // namespace
}  // namespace twinfold

/*
 * Checks the weekday flags, size defaults, date threshold and weak link of the AListZadan task
 * record.
 */
#include "common/task.h"

#include <gtest/gtest.h>

namespace twinfold {
namespace {

TEST(Task, InitTaskSetsEveryWeekdayToTheFlag) {
    AListZadan task;
    InitTask(task, true);
    // 0xFE is bits 1 to 7, one per weekday, with bit 0 clear; InitTask also sets SizeO and SizeK
    // to -1.
    EXPECT_EQ(WeekdayMask(task), 0xFE);
    EXPECT_EQ(task.SizeO, -1);
    EXPECT_EQ(task.SizeK, -1);
    InitTask(task, false);
    EXPECT_EQ(WeekdayMask(task), 0);
}

TEST(Task, MaskSetsMondayAndSundayAndIgnoresBitZero) {
    AListZadan task;
    // 0x83 has bits 0, 1 and 7. Bit 1 sets DnNedel[0] (Monday) and bit 7 sets DnNedel[6] (Sunday),
    // while bit 0 is dropped, so the mask reads back as 0x82.
    SetWeekdaysFromMask(task, 0x83);
    EXPECT_TRUE(task.DnNedel[0]);
    EXPECT_TRUE(task.DnNedel[6]);
    for (int i = 1; i < 6; ++i) EXPECT_FALSE(task.DnNedel[i]) << i;
    EXPECT_EQ(WeekdayMask(task), 0x82);
}

TEST(Task, DateTenThousandIsTheFirstOneTimeDay) {
    AListZadan task;
    task.Date = 9999;
    EXPECT_FALSE(task.IsDateTask());
    task.Date = 10000;
    EXPECT_TRUE(task.IsDateTask());
}

TEST(Task, QueueEntryNeverReachesARemovedTask) {
    auto scheduled = std::make_shared<AListZadan>();
    AListZadan entry;
    entry.OsnZadan = scheduled;
    // OsnZadan holds only a weak reference, so lock gives null once the last owner lets go.
    scheduled.reset();
    EXPECT_EQ(entry.OsnZadan.lock(), nullptr);
}

}  // namespace
}  // namespace twinfold

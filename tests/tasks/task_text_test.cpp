#include "tasks/task_text.h"

#include <gtest/gtest.h>

namespace twinfold {
namespace {

class TaskTextTest : public ::testing::Test {
  protected:
    void SetUp() override { InitTask(task, false); }
    AListZadan task;
    LanguageTable russian;
};

TEST_F(TaskTextTest, WhenReadsTimeThenWeekdaysOrDate) {
    task.Time = EncodeTime(10, 0, 0);
    task.DnNedel[0] = task.DnNedel[2] = true;
    EXPECT_EQ(FormatTaskWhen(task, russian), "10:00, Пн, Ср");
    task.Date = EncodeDate(2024, 3, 5);
    EXPECT_EQ(FormatTaskWhen(task, russian), "10:00  05.03.2024");
    TextFormats formats;
    formats.TimeSeparator = ".";
    formats.ShortDateFormat = "yyyy-MM-dd";
    EXPECT_EQ(FormatTaskWhen(task, russian, formats), "10.00  2024-03-05");
}

struct RemainingCase {
    double ostal;
    const char* text;
};

TEST_F(TaskTextTest, RemainingTimeReadsInDaysHoursOrMinutes) {
    const RemainingCase cases[] = {
        {6 + 23.0 / 24, "6 дней 23:00"},
        {1 + 2.0 / 24, "1 день 02:00"},
        {3.5, "3 дня 12:00"},
        {21.25, "21 дней 06:00"},
        {1.0, "00:00"},
        {0.5, "12:00"},
        {61.0 / 1440, "01:01"},
        {59.0 / 1440, "59:00"},
        {0.01, "14:24"},
        {-0.01, "- 14:24"},
    };
    for (const auto& c : cases) {
        task.Ostal = c.ostal;
        EXPECT_EQ(FormatRemaining(task, russian), c.text) << c.ostal;
    }
}

TEST(FormatMegabytes, RoundsToTwoDecimalsWithoutTrailingZeros) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},
        {1572864, "1,5"},
        {1048576, "1"},
        {131072, "0,12"},  // exactly 0.125: the even neighbour
        {393216, "0,38"},  // exactly 0.375
        {1048576 + 5243, "1,01"},
        {5LL << 30, "5120"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatMegabytes(bytes), text) << bytes;
    TextFormats formats;
    formats.DecimalSeparator = ".";
    EXPECT_EQ(FormatMegabytes(1572864, formats), "1.5");
}

TEST_F(TaskTextTest, RowColourFollowsPauseThenNearnessThenPassing) {
    const struct {
        bool paused;
        double ostal;
        std::optional<RowColour> colour;
    } cases[] = {
        {true, -3, RowColour{201, 201, 201}},      {false, 59.0 / 1440, RowColour{151, 255, 173}},
        {false, 0, RowColour{151, 255, 173}},      {false, 61.0 / 1440, std::nullopt},
        {false, -0.001, RowColour{255, 175, 175}},
    };
    for (const auto& c : cases) {
        task.NaPause = c.paused;
        task.Ostal = c.ostal;
        EXPECT_EQ(TaskRowColour(task), c.colour) << c.paused << " " << c.ostal;
    }
}

TEST_F(TaskTextTest, SortingByTimeIgnoresDatesAndTextsIgnoreCase) {
    AListZadan monday, oneTime;
    InitTask(monday, false);
    InitTask(oneTime, false);
    monday.DnNedel[0] = true;
    monday.Time = EncodeTime(9, 0, 0);
    oneTime.Date = EncodeDate(2020, 1, 1);
    oneTime.Time = EncodeTime(10, 0, 0);
    EXPECT_LT(CompareTasks(monday, oneTime, 0, false), 0);
    EXPECT_GT(CompareTasks(monday, oneTime, 0, true), 0);

    monday.Prim = "отчёт";
    oneTime.Prim = "ОТЧЁТ";
    EXPECT_EQ(CompareTasks(monday, oneTime, 5, false), 0);
    monday.SizeO = -1;
    oneTime.SizeO = 0;
    EXPECT_LT(CompareTasks(monday, oneTime, 2, false), 0);
    EXPECT_EQ(CompareTasks(monday, oneTime, 9, false), 0);
}

}  // namespace
}  // namespace twinfold

/*
 * Checks the texts and orderings the task list shows: when a task runs, time left in each
 * language, the next run, sizes in megabytes, the row colour and the sort comparison. Each
 * function takes an AListZadan and, where wording or number forms differ, a LanguageTable or
 * TextFormats. The fixture's default-built table therefore gives the Russian texts.
 */
#include "tasks/task_text.h"

#include <gtest/gtest.h>

#include "common/language_file.h"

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
    // Weekday tasks list the ticked days after the time, separated by commas.
    EXPECT_EQ(FormatTaskWhen(task, russian), "10:00, Пн, Ср");
    task.Date = EncodeDate(2024, 3, 5);
    // A date outranks the ticked days and is set off by two spaces.
    EXPECT_EQ(FormatTaskWhen(task, russian), "10:00  05.03.2024");
    TextFormats formats;
    formats.TimeSeparator = ".";
    formats.ShortDateFormat = "yyyy-MM-dd";
    EXPECT_EQ(FormatTaskWhen(task, russian, formats), "10.00  2024-03-05");
}

// A table of each language in force: the built-in ones and the shipped English file.
LanguageTable Language(const std::string& name) {
    LanguageTable language;
    // "ru" loads nothing and keeps the default table; the English rows come from the language file
    // under the source tree.
    if (name == "be") language.LoadBuiltIn(1);
    if (name == "uk") language.LoadBuiltIn(2);
    if (name == "en")
        language.SetRows(
            ReadLanguageFile(std::string(TWINFOLD_SOURCE_DIR) + "/lang/English.lng").rows);
    return language;
}

TEST_F(TaskTextTest, TimeLeftSaysItsUnitsInEachLanguage) {
    constexpr double kHour = 1.0 / 24, kMinute = 1.0 / 1440, kSecond = 1.0 / 86400;
    // Under an hour the text is minutes and seconds; from an hour it is hours and minutes; from a
    // day, days are added in front. Day words follow the plural rules, so 1 and 21 take one form,
    // 3 another and 6 a third.
    const struct {
        const char* language;
        double ostal;
        const char* text;
    } cases[] = {
        {"ru", 5 * kHour + 12 * kMinute, "5 ч 12 мин"},
        {"ru", kMinute + 7 * kSecond, "1 мин 7 с"},
        {"ru", 59 * kMinute + 59 * kSecond, "59 мин 59 с"},
        {"ru", kHour, "1 ч 0 мин"},
        {"ru", 6 + 23 * kHour + 5 * kMinute, "6 дней 23 ч 5 мин"},
        {"ru", 1 + 2 * kHour, "1 день 2 ч 0 мин"},
        {"ru", 3.5, "3 дня 12 ч 0 мин"},
        {"ru", 21.25, "21 день 6 ч 0 мин"},  // the plural rules, not "n <= 4"
        {"ru", -0.01, "- 14 мин 24 с"},      // passed
        {"ru", 0, "0 мин 0 с"},
        {"en", 5 * kHour + 12 * kMinute, "5 h 12 min"},
        {"en", kMinute + 7 * kSecond, "1 min 7 s"},
        {"en", 1 + 3 * kHour, "1 day 3 h 0 min"},
        {"en", 2 + 3 * kHour, "2 days 3 h 0 min"},
        {"uk", 5 * kHour + 12 * kMinute, "5 год 12 хв"},
        {"uk", 2 + kMinute, "2 дні 0 год 1 хв"},
        {"be", kMinute + 7 * kSecond, "1 хв 7 с"},
    };
    for (const auto& c : cases) {
        task.Ostal = c.ostal;
        // Language builds a fresh table for each case.
        EXPECT_EQ(FormatRemaining(task, Language(c.language)), c.text)
            << c.language << " " << c.ostal;
    }
    task.Date = EncodeDate(2024, 3, 5);
    // A missed one-time task shows the missed word instead of a time.
    task.LastRun = AListZadan::RunMark::Missed;
    EXPECT_EQ(FormatRemaining(task, russian), "Пропущено");
}

TEST_F(TaskTextTest, NextRunIsTheDateAndTimeOfTheComingRun) {
    // Sunday 10 March 2024, 22:00.
    const TDateTime now = EncodeDate(2024, 3, 10) + EncodeTime(22, 0, 0);
    task.Time = EncodeTime(2, 0, 0);
    task.DnNedel[0] = true;  // Mondays
    // From Sunday 22:00, the next Monday 02:00 is four hours later, on the next day.
    EXPECT_EQ(FormatNextRun(task, now, TextFormats{}), "11.03.2024 02:00");
    TextFormats english;
    english.ShortDateFormat = "yyyy-MM-dd";
    EXPECT_EQ(FormatNextRun(task, now, english), "2024-03-11 02:00");
    task.DnNedel[0] = false;  // no day: no run to come
    // With no weekday and no date there is no run, and the text is empty.
    EXPECT_EQ(FormatNextRun(task, now, TextFormats{}), "");
    task.Date = EncodeDate(2024, 3, 10);  // one-time, passed at 02:00
    EXPECT_EQ(FormatNextRun(task, now, TextFormats{}), "");
}

TEST(FormatMegabytes, RoundsToTwoDecimalsWithoutTrailingZeros) {
    // Bytes are divided by 1048576. 131072 is 0.125 and rounds half to even to 0,12, 393216 is
    // 0.375 and goes to 0,38, and 5 << 30 is 5120. The default decimal separator is a comma.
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
    // Pause is checked first and greys any Ostal. After that, 59 minutes or less left, 0 included,
    // is green, 61 minutes has no colour, and a passed task is red.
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
    // Column 0 compares times only: 09:00 comes before 10:00 though the other task has a date, and
    // true reverses the order.
    EXPECT_LT(CompareTasks(monday, oneTime, 0, false), 0);
    EXPECT_GT(CompareTasks(monday, oneTime, 0, true), 0);

    monday.Prim = "отчёт";
    oneTime.Prim = "ОТЧЁТ";
    // Column 5 compares Prim ignoring case, Cyrillic letters included.
    EXPECT_EQ(CompareTasks(monday, oneTime, 5, false), 0);
    monday.SizeO = -1;
    oneTime.SizeO = 0;
    // Column 2 puts a SizeO of -1 before 0.
    EXPECT_LT(CompareTasks(monday, oneTime, 2, false), 0);
    EXPECT_EQ(CompareTasks(monday, oneTime, 9, false), 0);
}

}  // namespace
}  // namespace twinfold

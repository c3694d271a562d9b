/*
 * Checks ParseWeekdayList, which turns a written day list into seven flags, Monday first, or
 * returns nothing when it refuses the text. Flags writes the result as a string of 0s and 1s so
 * each case reads at a glance.
 */
#include "tasks/weekday_list.h"

#include <gtest/gtest.h>

#include <string>

#include "common/language_table.h"

namespace twinfold {
namespace {

// Monday first: "1100000" is Monday and Tuesday.
std::string Flags(const std::optional<std::array<bool, 7>>& days) {
    // A refused list returns no value and shows as "refused".
    if (!days) return "refused";
    std::string text;
    for (bool day : *days) text += day ? '1' : '0';
    return text;
}

// Digits 1 to 7 and day names in any case may be listed with commas or joined in ranges that can
// wrap past Sunday. A trailing comma, an open or chained range, a number outside 1 to 7 or an
// unknown word refuses the whole text.
TEST(WeekdayListTest, TheFormsPeopleWrite) {
    const struct {
        const char* text;
        const char* flags;
    } cases[] = {
        {"Mon,wed", "1010000"},
        {"monday, SUNDAY", "1000001"},
        {"1,7", "1000001"},
        {"1-5", "1111100"},
        {"Mon-Fri", "1111100"},
        {"Sat-Mon", "1000011"},  // over the week's end
        {"fri - sun", "0000111"},
        {"daily", "1111111"},
        {"Weekdays", "1111100"},
        {"weekends", "0000011"},
        {"weekends,Wed", "0010011"},
        {"Пн-Ср", "1110000"},
        {"пятница", "0000100"},
        {"Нд", "0000001"},  // Ukrainian and Belarusian Sunday
        {"Аў", "0100000"},  // Belarusian Tuesday
        {"3-3", "0010000"},
        {"", "refused"},
        {"Mon,", "refused"},
        {"8", "refused"},
        {"0", "refused"},
        {"Mo", "refused"},
        {"Mon-", "refused"},
        {"1-5-7", "refused"},
        {"every day", "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Flags(ParseWeekdayList(c.text)), c.flags);
    }
}

// A name of one language must not read as another day in another language.
TEST(WeekdayListTest, EveryBuiltInNameReadsAsItsOwnDay) {
    for (int language = 0; language < kBuiltInLanguageCount; ++language) {
        // Each built-in language holds two runs of seven day names, starting at rows 33 and 56,
        // Monday first, and each name must tick only its own day.
        for (int row : {33, 56}) {
            for (int day = 0; day < 7; ++day) {
                const std::string name((*BuiltInLanguage(language))[row + day]);
                SCOPED_TRACE(name);
                std::string expected(7, '0');
                expected[day] = '1';
                EXPECT_EQ(Flags(ParseWeekdayList(name)), expected);
            }
        }
    }
}

}  // namespace
}  // namespace twinfold

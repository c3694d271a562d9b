#include "common/text_helpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace twinfold {
namespace {

TEST(TextHelpers, SizeTextPicksTheUnitAtEachBoundary) {
    const LanguageTable russian;
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},
        {1, "1 байт"},
        {4, "4 байта"},  // counted words follow the language's plural rules
        {5, "5 байт"},
        {11, "11 байт"},
        {21, "21 байт"},
        {1023, "1023 байта"},
        {-1, "-1 байт"},
        {-5000000, "-5000000 байт"},
        {1024, "1 Кб"},
        {1536, "1,5 Кб"},
        {1152, "1,13 Кб"},     // 1.125: a half rounds up
        {10250, "10,01 Кб"},   // 10.0098
        {1048575, "1024 Кб"},  // rounds up into the next whole number, not the next unit
        {1048576, "1 Мб"},
        {1073741823, "1024 Мб"},
        {1073741824, "1 Гб"},
        {int64_t{5} * 1073741824 + 536870912, "5,5 Гб"},
        {std::numeric_limits<int64_t>::max(), "8589934592 Гб"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes, russian), text) << bytes;
}

TEST(TextHelpers, SizeTextUsesTheSeparatorAndUnitsPassedIn) {
    LanguageTable ukrainian;
    ukrainian.LoadBuiltIn(2);
    TextFormats formats;
    formats.DecimalSeparator = ".";
    EXPECT_EQ(SizeText(1536, ukrainian, formats), "1.5 Кб");
    EXPECT_EQ(SizeText(100, ukrainian, formats), "100 байтів");
    EXPECT_EQ(SizeText(3, ukrainian, formats), "3 байти");

    // A language file may name the units otherwise.
    std::vector<std::string> rows(kLanguageRowCount, "x");
    rows[113] = "bytes";
    rows[115] = "MB";
    LanguageTable english;
    english.SetRows(rows);
    EXPECT_EQ(SizeText(3 * 1048576 / 4 * 5, english, formats), "3.75 MB");
    // A file older than the counted word keeps its own word for bytes.
    EXPECT_EQ(SizeText(12, english), "12 bytes");
}

TEST(TextHelpers, SizeInParenthesesOnlyForPositiveCounts) {
    const LanguageTable russian;
    EXPECT_EQ(SizeInParentheses(2048, russian), "  ( 2 Кб )");
    EXPECT_EQ(SizeInParentheses(1, russian), "  ( 1 байт )");
    EXPECT_EQ(SizeInParentheses(0, russian), "");
    EXPECT_EQ(SizeInParentheses(-10, russian), "");
}

TEST(TextHelpers, CenterPadCountsCharactersNotBytes) {
    struct Case {
        const char* text;
        int width;
        int spaces;  // on each side; -1: returned unchanged
    };
    const Case cases[] = {
        {"Настройки", 25, 9},      // 9 characters, 18 bytes
        {"Синхронизация", 25, 7},  //
        {"Задания синхронизаций", 25, 3},
        {"abcde", 5, 1},     // exactly the width
        {"abcdef", 5, 1},    // one wider still gets a space each side
        {"abcdefg", 5, -1},  // two wider: cut toward zero gives -1
        {"abcdefgh", 5, -1},
        {"", 4, 3},
        {"abc", 0, -1},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        const std::string pad(c.spaces < 0 ? 0 : static_cast<size_t>(c.spaces), ' ');
        EXPECT_EQ(CenterPad(text, c.width), pad + text + pad) << c.text << " in " << c.width;
    }
    EXPECT_EQ(SpacePad("Закрыть"), " Закрыть ");
}

TEST(TextHelpers, DatesFollowTheShortFormPassedIn) {
    const TDateTime march5 = EncodeDate(2024, 3, 5) + EncodeTime(7, 4, 9);
    struct Case {
        const char* pattern;
        const char* text;
    };
    const Case cases[] = {
        {"dd.MM.yyyy", "05.03.2024"},
        {"M/d/yy", "3/5/24"},
        {"yyyy-MM-dd", "2024-03-05"},
        {"d 'of' M", "5 of 3"},   // quoted text is kept, letters and all
        {"'it''s' d", "it's 5"},  // two quotes inside quotes are one
        {"d''M", "5'3"},          // and outside too
        {"dd.MM.yyyy 'г.'", "05.03.2024 г."},
    };
    for (const Case& c : cases) {
        TextFormats formats;
        formats.ShortDateFormat = c.pattern;
        EXPECT_EQ(DateText(march5, formats), c.text) << c.pattern;
    }
    EXPECT_EQ(DateText(EncodeDate(1899, 12, 29)), "29.12.1899");  // before day 0
    EXPECT_EQ(DateText(EncodeDate(824, 7, 1)), "01.07.0824");
}

TEST(TextHelpers, DateTimeTextUsesTheTimeSeparator) {
    const TDateTime march5 = EncodeDate(2024, 3, 5);
    EXPECT_EQ(DateTimeText(march5 + EncodeTime(7, 4, 9)), "05.03.2024   07:04:09");
    EXPECT_EQ(DateTimeText(march5), "05.03.2024   00:00:00");
    EXPECT_EQ(DateTimeText(march5 + EncodeTime(23, 59, 59, 999)), "05.03.2024   23:59:59");
    // Less than half a millisecond before midnight is midnight of the next day.
    EXPECT_EQ(DateTimeText(march5 + 1 - 0.4 / 86400000.0), "06.03.2024   00:00:00");

    TextFormats formats;
    formats.TimeSeparator = ".";
    formats.ShortDateFormat = "yyyy-MM-dd";
    EXPECT_EQ(DateTimeText(march5 + EncodeTime(13, 5, 0), formats), "2024-03-05   13.05.00");
}

TEST(TextHelpers, LongDateTextEndsWithRow425) {
    LanguageTable language;
    const TDateTime march5 = EncodeDate(2024, 3, 5) + 0.75;
    // No built-in table has row 425, so the text ends with a single space.
    EXPECT_EQ(LongDateText(march5, language), "05 марта 2024 ");

    // The month names are those of the last apply, the suffix comes from the table in force.
    std::vector<std::string> rows(426, "x");
    rows[425] = "г.";
    language.SetRows(rows);
    language.MonthNames[2] = "сакавіка";
    EXPECT_EQ(LongDateText(march5, language), "05 сакавіка 2024 г.");
    EXPECT_EQ(LongDateText(EncodeDate(2025, 12, 31), language), "31 декабря 2025 г.");
}

TEST(TextHelpers, FolderNameAndParentFolder) {
    struct Case {
        std::string path;
        std::optional<std::string> name;
        std::optional<std::string> parent;
    };
    const Case cases[] = {
        {"/home/ann/Photos", "Photos", "/home/ann"},
        {"/home/ann/Photos/", "Photos", "/home/ann"},  // one trailing "/" removed
        {"/home/ann/Фото", "Фото", "/home/ann"},
        {"/home", "home", "/"},  // directly under the root
        {"/home/", "home", "/"},
        {"/", "", ""},  // the root has neither
        {"//", "", ""},
        {"/a//b", "b", "/a"},
        {"Photos", "Photos", ""},  // a bare name lies in no folder
        {"a/b", "b", "a"},
        {"", "", std::nullopt},                                 // no parent of nothing
        {std::string("/a\0b", 4), std::nullopt, std::nullopt},  // not a possible path
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderName(c.path), c.name) << c.path;
        EXPECT_EQ(ParentFolder(c.path), c.parent) << c.path;
    }
}

TEST(TextHelpers, ALongPathIsCutInItsMiddleKeepingTheFileName) {
    const struct {
        std::string path;
        int room;  // characters that fit
        std::string shown;
    } cases[] = {
        {"/home/ann/March.odt", 30, "/home/ann/March.odt"},  // fits whole
        // The folders lose their middle, half the room kept on either side.
        {"/home/ann/Documents/Letters/2026/March.odt", 30, "/home/ann/…ters/2026/March.odt"},
        {"/home/ann/Documents/Letters/2026/March.odt", 12, "/…/March.odt"},
        // Cuts fall between characters, not inside one.
        {"/дом/анна/Документы/Письма/март.odt", 20, "/дом/…исьма/март.odt"},
        // A name too long for the room alone keeps its start and its end (the type).
        {"/x/a-very-long-name-of-a-report.pdf", 16, "…/a-very-…rt.pdf"},
        {"a-very-long-name-of-a-report.pdf", 10, "a-ver….pdf"},
    };
    for (const auto& c : cases) {
        const std::string shown = ElidePathMiddle(
            c.path, [&](const std::string& text) { return Utf8Length(text) <= c.room; });
        EXPECT_EQ(shown, c.shown) << c.path << " in " << c.room;
        EXPECT_LE(Utf8Length(shown), c.room);
    }
}

}  // namespace
}  // namespace twinfold

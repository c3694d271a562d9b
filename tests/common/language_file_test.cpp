/*
 * Tests reading UTF-16LE language files into rows, the two-language access error text, loading a
 * language with fallback to a built-in table, and applying rows to controls step by step. It also
 * checks the shipped English file and how a language is picked from the locale. Helpers build file
 * bytes from UTF-8 text or from the Russian table, so each input reads as text. A parse result
 * carries a state, the rows and a 1-based bad line number that is 0 when the file loaded.
 */
#include "common/language_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "common/language_choice.h"
#include "common/settings.h"
#include "common/text_helpers.h"
#include "common/utf16_text.h"
#include "platform/status.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using testing::TempDir;

// UTF-16LE bytes of a UTF-8 text, with the byte-order mark when asked.
std::string Utf16Le(const std::string& text, bool mark = true) {
    // Each UTF-16 unit is written low byte first, and FF FE is the little-endian byte-order mark.
    std::string bytes = mark ? std::string("\xFF\xFE") : std::string();
    for (char16_t unit : Utf8ToUtf16(text)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

LanguageFileContents Parse(const std::string& bytes) {
    return ParseLanguageFile(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The lines of a table joined by CR LF, each changed by `edit` first.
std::string FileOfRows(int count, const std::function<void(int, std::string&)>& edit = nullptr) {
    std::string text;
    for (int row = 0; row < count; ++row) {
        // Rows start as the built-in Russian text, so a file of kLanguageRowCount lines is
        // complete and fits its controls unless edit changes a row.
        std::string line(kRussianTable[static_cast<size_t>(row)]);
        if (edit) edit(row, line);
        text += line + "\r\n";
    }
    return Utf16Le(text);
}

TEST(LanguageFile, LinesSplitAndAreChecked) {
    const std::string longest(180, 'x');
    const std::string cyrillic180 = [] {
        std::string s;
        for (int i = 0; i < 180; ++i) s += "ж";
        return s;
    }();
    struct Case {
        const char* name;
        std::string bytes;
        LanguageFileState state;
        std::vector<std::string> rows;
        int badLine;
    };
    // Any kind of break ends a line, with or without the mark, and a break at the very end adds no
    // row. An empty line or one over 180 characters makes the whole file BadLine with no rows, and
    // badLine holds its 1-based number. Length counts characters, so 180 two-byte Cyrillic letters
    // still fit.
    const Case cases[] = {
        {"CR LF with a mark, last break adds no row",
         Utf16Le("один\r\ntwo\r\n"),
         LanguageFileState::Loaded,
         {"один", "two"},
         0},
        {"no mark", Utf16Le("a\r\nb", false), LanguageFileState::Loaded, {"a", "b"}, 0},
        {"a lone CR ends a line", Utf16Le("a\rb\r"), LanguageFileState::Loaded, {"a", "b"}, 0},
        {"a lone LF ends a line", Utf16Le("a\nb\n"), LanguageFileState::Loaded, {"a", "b"}, 0},
        {"mixed breaks",
         Utf16Le("a\r\nb\rc\nd"),
         LanguageFileState::Loaded,
         {"a", "b", "c", "d"},
         0},
        {"180 characters fit, in any script",
         Utf16Le(longest + "\r\n" + cyrillic180),
         LanguageFileState::Loaded,
         {longest, cyrillic180},
         0},
        {"a pair of surrogates is one character",
         Utf16Le(std::string(179, 'x') + "😀"),
         LanguageFileState::Loaded,
         {std::string(179, 'x') + "😀"},
         0},
        {"an odd last byte is ignored",
         Utf16Le("ab") + "\x01",
         LanguageFileState::Loaded,
         {"ab"},
         0},
        {"an empty file has no rows", Utf16Le(""), LanguageFileState::Loaded, {}, 0},
        {"an empty line", Utf16Le("a\r\n\r\nc"), LanguageFileState::BadLine, {}, 2},
        {"CR LF then a lone CR is an empty line",
         Utf16Le("a\r\n\rb"),
         LanguageFileState::BadLine,
         {},
         2},
        {"181 characters",
         Utf16Le("a\r\nb\r\n" + longest + "y"),
         LanguageFileState::BadLine,
         {},
         3},
        {"a file that starts with a break", Utf16Le("\r\na"), LanguageFileState::BadLine, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LanguageFileContents contents = Parse(c.bytes);
        EXPECT_EQ(contents.state, c.state);
        EXPECT_EQ(contents.rows, c.rows);
        EXPECT_EQ(contents.badLine, c.badLine);
    }
}

TEST(LanguageFile, MissingAndUnreadableFilesAreTold) {
    TempDir dir;
    // A missing file and a file in a missing folder are both Missing, not Unreadable.
    EXPECT_EQ(ReadLanguageFile(dir.Path("none.lng")).state, LanguageFileState::Missing);
    EXPECT_EQ(ReadLanguageFile(dir.Path("none/x.lng")).state, LanguageFileState::Missing);

    const LanguageFileContents folder = ReadLanguageFile(dir.MakeFolder("folder.lng"));
    EXPECT_EQ(folder.state, LanguageFileState::Unreadable);
    // A folder in place of the file is Unreadable, and its reason is the platform message for
    // EISDIR.
    EXPECT_EQ(folder.reason, platform::Status::Fail(EISDIR).Message());

    const std::string good = dir.WriteFile("good.lng", Utf16Le("a\r\nb\r\n"));
    EXPECT_EQ(ReadLanguageFile(good).rows, (std::vector<std::string>{"a", "b"}));
}

TEST(LanguageFile, AccessErrorNamesTheLineInBothLanguages) {
    // The Russian text comes first, then CR, then the English, and each ends with the line number.
    EXPECT_EQ(LanguageAccessErrorText(57),
              "Ошибка доступа к файлу. Строка 57\r               "
              "The error of the access to file. Line 57");
    LanguageLoad load;
    load.errorLine = 1;
    load.path = "/x/a.lng";
    load.reason = "Permission denied";
    // The load error adds CR, the path, a colon and the reason after the access text.
    EXPECT_EQ(LanguageLoadErrorText(load),
              LanguageAccessErrorText(1) + "\r/x/a.lng: Permission denied");
}

TEST(LanguageFile, LoadFallsBackToTheBuiltInTableAndForgetsABadFile) {
    TempDir dir;
    dir.WriteFile("good.lng", Utf16Le("first\r\nsecond\r\n"));
    dir.WriteFile("bad.lng", Utf16Le("first\r\n\r\nthird\r\n"));
    dir.MakeFolder("folder.lng");
    // Turns a file name from the settings into a path inside the temporary folder.
    const auto resolve = [&](const std::string& name) { return dir.Path(name); };
    struct Case {
        std::string languageFile;
        uint8_t index;
        bool fromFile;
        int errorLine;
        bool reason;
        std::string keptFile;
        std::string row1;
    };
    // Only good.lng is read from the file. An empty or blank name, a missing file, a bad line or
    // an unreadable file falls back to the built-in table picked by the index, and the setting's
    // file name ends up empty. errorLine is set only for the bad and unreadable files, and only
    // the unreadable one gives a reason.
    const Case cases[] = {
        {"good.lng", 1, true, 0, false, "good.lng", "second"},
        {"", 1, false, 0, false, "", std::string(kBelarusianTable[1])},
        {"   ", 2, false, 0, false, "", std::string(kUkrainianTable[1])},
        {"missing.lng", 2, false, 0, false, "", std::string(kUkrainianTable[1])},
        {"bad.lng", 1, false, 2, false, "", std::string(kBelarusianTable[1])},
        // A file that cannot be read is forgotten like a bad one, never leaving empty texts.
        {"folder.lng", 1, false, 1, true, "", std::string(kBelarusianTable[1])},
        // A damaged index still gets readable texts.
        {"", 9, false, 0, false, "", std::string(kRussianTable[1])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageFile + " / " + std::to_string(c.index));
        Settings settings;
        settings.LanguageFile = c.languageFile;
        settings.LanguageIndex = c.index;
        LanguageTable table;
        const LanguageLoad load = LoadLanguage(settings, table, resolve);
        EXPECT_EQ(load.fromFile, c.fromFile);
        EXPECT_EQ(load.errorLine, c.errorLine);
        EXPECT_EQ(!load.reason.empty(), c.reason) << load.reason;
        EXPECT_EQ(settings.LanguageFile, c.keptFile);
        EXPECT_EQ(table.LangText(1), c.row1);
        // The index is kept even when it names no table, as with 9, which reads Russian texts.
        EXPECT_EQ(settings.LanguageIndex, c.index);
    }
}

// Records what ApplyFile saw: the steps handed over, in order, and the line ApplyLanguageSteps
// returned.
struct AppliedSteps {
    std::vector<size_t> steps;
    int line = 0;
};

// Parses a file that must load, puts its rows into the table and applies them. It checks that each
// step's callback gets one text per row of its range, firstRow to lastRow inclusive.
AppliedSteps ApplyFile(const std::string& bytes, LanguageTable& table) {
    const LanguageFileContents contents = Parse(bytes);
    EXPECT_EQ(contents.state, LanguageFileState::Loaded);
    table.SetRows(contents.rows);
    AppliedSteps applied;
    // The result is 0 when every step applied; otherwise it is the 1-based line of the first row
    // that does not fit its control.
    applied.line =
        ApplyLanguageSteps(table, [&](size_t step, const std::vector<std::string>& texts) {
            const LanguageApplyStep& s = kLanguageApplySteps[step];
            EXPECT_EQ(texts.size(), static_cast<size_t>(s.lastRow - s.firstRow + 1)) << step;
            applied.steps.push_back(step);
        });
    return applied;
}

TEST(LanguageFile, ApplyStopsAtTheFirstRowThatDoesNotFitItsControl) {
    {
        SCOPED_TRACE("a complete file");
        LanguageTable table;
        const AppliedSteps applied = ApplyFile(
            FileOfRows(kLanguageRowCount, [](int, std::string& line) { line = "Ex"; }), table);
        // With every row fitting, all the steps in kLanguageApplySteps are handed over and the
        // names and caption are set.
        EXPECT_EQ(applied.line, 0);
        EXPECT_EQ(applied.steps.size(), kLanguageApplySteps.size());
        EXPECT_EQ(table.DayNames[6], "Ex");
        EXPECT_EQ(table.MonthNames[11], "Ex");
        EXPECT_EQ(table.AttentionCaption, "Ex");
    }
    {
        // Line 57 passes the file's check but not the weekday's limit of 15.
        SCOPED_TRACE("line 57 of 16 characters");
        LanguageTable table;
        const std::string before = table.DayNames[1];
        const AppliedSteps applied = ApplyFile(FileOfRows(kLanguageRowCount,
                                                          [](int row, std::string& line) {
                                                              if (row == 56)
                                                                  line = std::string(16, 'd');
                                                          }),
                                               table);
        EXPECT_EQ(applied.line, 57);
        EXPECT_TRUE(applied.steps.empty());
        EXPECT_EQ(table.DayNames[0], "");
        EXPECT_EQ(table.DayNames[1], before);
    }
    {
        // Every row up to 167 applies; row 168 (the panes' count entry) is beyond the file.
        SCOPED_TRACE("168 lines");
        LanguageTable table;
        const AppliedSteps applied = ApplyFile(FileOfRows(168), table);
        // A row beyond the file counts as not fitting: row 168 is missing, so the line is 169 and
        // only the steps before CountFolder were handed over.
        EXPECT_EQ(applied.line, 169);
        const size_t countStep = StepIndex(LanguageStep::CountFolder);
        std::vector<size_t> expected;
        for (size_t step = 0; step < countStep; ++step) expected.push_back(step);
        EXPECT_EQ(applied.steps, expected);
        EXPECT_EQ(kLanguageApplySteps[countStep].firstRow, 168);
    }
    {
        // A step of several rows hands over those that fitted before the one that did not.
        SCOPED_TRACE("a weekday box of 5 characters");
        LanguageTable table;
        std::vector<size_t> steps;
        std::vector<std::string> last;
        table.SetRows(Parse(FileOfRows(kLanguageRowCount, [](int row, std::string& line) {
                          if (row == 35) line = "Thurs";
                      })).rows);
        EXPECT_EQ(ApplyLanguageSteps(table,
                                     [&](size_t step, const std::vector<std::string>& texts) {
                                         steps.push_back(step);
                                         last = texts;
                                     }),
                  36);
        EXPECT_EQ(steps.back(), StepIndex(LanguageStep::Weekdays));
        // The Weekdays step is still handed the two rows of its range that come before row 35, and
        // it is the last step handed over.
        EXPECT_EQ(last.size(), 2u);
    }
}

TEST(LanguageFile, TheShippedEnglishFileIsCompleteAndFitsEveryControl) {
    // Reads the English file from the lang folder under TWINFOLD_SOURCE_DIR.
    const std::string path = std::string(TWINFOLD_SOURCE_DIR) + "/lang/" + kEnglishLanguageFile;
    const std::string bytes = TempDir::ReadFile(path);
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // The file must start with the FF FE mark and end with CR LF as UTF-16LE units, so its last
    // line is terminated.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));

    const LanguageFileContents contents = ReadLanguageFile(path);
    ASSERT_EQ(contents.state, LanguageFileState::Loaded);
    ASSERT_EQ(contents.rows.size(), static_cast<size_t>(kBuiltInRowCount));
    for (int row = 0; row < kBuiltInRowCount; ++row) {
        const std::string& text = contents.rows[static_cast<size_t>(row)];
        EXPECT_LE(Utf8Length(text), RowLengthLimit(row)) << row << ": " << text;
        // Cyrillic would be a row left untranslated.
        EXPECT_EQ(text.find_first_of("\xD0\xD1"), std::string::npos) << row << ": " << text;
    }
    LanguageTable table;
    table.SetRows(contents.rows);
    // Applying the shipped rows must stop at no line, so every step fits.
    EXPECT_EQ(ApplyLanguageSteps(table, [](size_t, const std::vector<std::string>&) {}), 0);
    EXPECT_EQ(table.DayNames[0], "Monday");
    EXPECT_EQ(table.MonthNames[2], "March");
}

TEST(LanguageChoice, TheLocaleChoosesABuiltInTableOrEnglish) {
    // Only the language part of the locale counts, in any letter case. ru, be and uk pick built-in
    // tables 0, 1 and 2 with no file. Anything else, including C, an empty locale and rus, picks
    // index 0 with English.lng.
    const std::pair<const char*, LanguageChoice> cases[] = {
        {"ru_RU.UTF-8", {0, ""}},
        {"ru", {0, ""}},
        {"be_BY@latin", {1, ""}},
        {"uk_UA.UTF-8", {2, ""}},
        {"UK_ua", {2, ""}},
        {"en_GB.UTF-8", {0, "English.lng"}},
        {"de_DE", {0, "English.lng"}},
        {"C", {0, "English.lng"}},
        {"", {0, "English.lng"}},
        {"rus", {0, "English.lng"}},
    };
    for (const auto& [locale, choice] : cases) {
        const LanguageChoice got = LanguageForLocale(locale);
        EXPECT_EQ(got.LanguageIndex, choice.LanguageIndex) << locale;
        EXPECT_EQ(got.LanguageFile, choice.LanguageFile) << locale;
    }
}

}  // namespace
}  // namespace twinfold

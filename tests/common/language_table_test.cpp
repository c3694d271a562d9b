#include "common/language_table.h"

#include <gtest/gtest.h>

#include "common/text_helpers.h"

namespace twinfold {
namespace {

TEST(LanguageTable, EveryBuiltInTableIsCompleteAndFitsItsControls) {
    for (int index = 0; index < kBuiltInLanguageCount; ++index) {
        const BuiltInTable* table = BuiltInLanguage(index);
        ASSERT_NE(table, nullptr) << index;
        LanguageTable language;
        ASSERT_TRUE(language.LoadBuiltIn(index));
        EXPECT_EQ(language.RowCount(), kBuiltInRowCount);
        for (int row = 0; row < kBuiltInRowCount; ++row) {
            // Rows not yet taken by any text are empty in all three tables.
            if (kRussianTable[static_cast<size_t>(row)].empty() &&
                kBelarusianTable[static_cast<size_t>(row)].empty() &&
                kUkrainianTable[static_cast<size_t>(row)].empty())
                continue;
            const std::string text = language.LangText(row);
            SCOPED_TRACE("table " + std::to_string(index) + ", row " + std::to_string(row));
            EXPECT_EQ(text, (*table)[static_cast<size_t>(row)]);
            // Rows reserved for texts still to come are empty in every table.
            if (text.empty() && kRussianTable[row].empty() && kBelarusianTable[row].empty() &&
                kUkrainianTable[row].empty())
                continue;
            EXPECT_FALSE(text.empty());
            // A language file saved from a table must pass the line check, and every row must
            // fit the control it goes to.
            EXPECT_LE(Utf8Length(text), kMaxLanguageLineLength) << text;
            EXPECT_LE(Utf8Length(text), RowLengthLimit(row)) << text;
            EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
        }
    }
    EXPECT_EQ(BuiltInLanguage(-1), nullptr);
    EXPECT_EQ(BuiltInLanguage(kBuiltInLanguageCount), nullptr);
}

TEST(LanguageTable, RowsReadAsTheProgramWordsThem) {
    struct Row {
        int row;
        const char* russian;
        const char* belarusian;
        const char* ukrainian;
    };
    const Row rows[] = {
        {0, "Russian ( Русский )", "Belarussian ( Беларускi )", "Ukraine ( Український )"},
        {1, "Внимание", "Увага", "Увага"},
        {22, "Применить / Сохранить", "Прыняць / Захаваць", "Прийняти / Зберегти"},
        {56, "понедельник", "панядзелак", "понеділок"},
        {117, "Сохранить изменения до закрытия программы", "Захаваць змены да закрыцця праграмы",
         "Зберегти зміни до закриття програми"},
        {130, "Синхронизация прервана", "Сінхранізацыя перарвана", "Синхронізація перервана"},
        {137, "Синхронизация завершена", "Сінхранізацыя завершана", "Синхронізація завершена"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(kRussianTable[static_cast<size_t>(r.row)], r.russian) << r.row;
        EXPECT_EQ(kBelarusianTable[static_cast<size_t>(r.row)], r.belarusian) << r.row;
        EXPECT_EQ(kUkrainianTable[static_cast<size_t>(r.row)], r.ukrainian) << r.row;
    }

    // Russian rows byte for byte, spacing and punctuation included.
    const std::pair<int, const char*> russian[] = {
        {2, "Наши программы"},
        {33, "Пн"},
        {39, "Вс"},
        {44, "Дата, Время"},
        {64, "января"},
        {75, "декабря"},
        {89, "Редактировать задание как ..."},
        {111, "Отображать, удалять и копировать скрытые, системные и архивные файлы / папки"},
        {113, "байт"},
        {116, "Гб"},
        {119, "Отсутствует путь приёмника"},
        {125, "Не возможно создать папку"},
        {136, "изменённых"},
        {140, "Неудалено файлов"},
        {168, "Посчитать"},
    };
    for (const auto& [row, text] : russian)
        EXPECT_EQ(kRussianTable[static_cast<size_t>(row)], text);
}

TEST(LanguageTable, RowsBeyondTheTableAreEmpty) {
    LanguageTable language;
    EXPECT_EQ(language.LangText(168), "Посчитать");
    EXPECT_EQ(language.LangText(kBuiltInRowCount), "");
    EXPECT_EQ(language.LangText(425), "");
    EXPECT_EQ(language.LangText(-1), "");
}

// A message must never come out empty: an empty refusal once read as no refusal at all.
TEST(LanguageTable, RowsALanguageFileLacksReadAsTheBuiltInRow) {
    LanguageTable language;
    ASSERT_TRUE(language.LoadBuiltIn(2));
    language.SetRows({"Esperanto", "Atentu", ""});
    EXPECT_EQ(language.RowCount(), 3);
    EXPECT_EQ(language.LangText(1), "Atentu");
    // Missing or empty: the row of the built-in table loaded before the file.
    EXPECT_EQ(language.LangText(2), "Наші програми");
    EXPECT_EQ(language.LangText(122), kUkrainianTable[122]);
    EXPECT_EQ(language.LangText(kEmptySourceRow), kUkrainianTable[kEmptySourceRow]);
    // Rows no table has stay empty.
    EXPECT_EQ(language.LangText(425), "");
    EXPECT_EQ(language.LangText(-1), "");

    // A complete older file (169 rows) still gets the rows added since.
    LanguageTable older;
    older.SetRows(std::vector<std::string>(kLanguageRowCount, "x"));
    EXPECT_EQ(older.LangText(kLanguageRowCount - 1), "x");
    EXPECT_EQ(older.LangText(kFailedCountRow), "не удалось");

    language.Clear();
    EXPECT_EQ(language.LangText(0), "Ukraine ( Український )");
}

TEST(LanguageTable, LoadsBuiltInTablesByLanguageIndex) {
    LanguageTable language;
    EXPECT_EQ(language.LangText(0), "Russian ( Русский )");
    ASSERT_TRUE(language.LoadBuiltIn(2));
    EXPECT_EQ(language.LangText(130), "Синхронізація перервана");
    ASSERT_TRUE(language.LoadBuiltIn(1));
    EXPECT_EQ(language.LangText(130), "Сінхранізацыя перарвана");

    // An unknown index leaves the table in force alone.
    EXPECT_FALSE(language.LoadBuiltIn(3));
    EXPECT_EQ(language.LangText(130), "Сінхранізацыя перарвана");
    EXPECT_EQ(language.RowCount(), kBuiltInRowCount);
}

TEST(LanguageTable, NamesStartRussian) {
    const LanguageTable language;
    EXPECT_EQ(language.DayNames[0], "понедельник");
    EXPECT_EQ(language.DayNames[6], "воскресенье");
    EXPECT_EQ(language.MonthNames[0], "января");
    EXPECT_EQ(language.MonthNames[11], "декабря");
    EXPECT_EQ(language.AttentionCaption, "Внимание");
}

TEST(LanguageTable, RowLimitIsTheNarrowestControl) {
    const std::pair<int, int> limits[] = {
        {91, 30},    // a pane menu item (40) and the history menu item (30)
        {33, 4},     // weekday check boxes
        {39, 4},     //
        {115, 5},    // the "Мб" label
        {111, 100},  //
        {3, 210},    // the first description
        {13, 190},   // the others
        {113, 180},  // only in messages: the language file's line limit
        {0, 180},    // not used at all
    };
    for (const auto& [row, limit] : limits) EXPECT_EQ(RowLengthLimit(row), limit) << row;
}

}  // namespace
}  // namespace twinfold

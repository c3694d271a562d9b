#include "common/language_table.h"

#include <algorithm>
#include <utility>

namespace twinfold {

namespace {

constexpr int kFirstDayNameRow = 56;    // понедельник .. воскресенье
constexpr int kFirstMonthNameRow = 64;  // января .. декабря
constexpr int kAttentionRow = 1;

}  // namespace

const BuiltInTable* BuiltInLanguage(int index) {
    switch (index) {
        case 0:
            return &kRussianTable;
        case 1:
            return &kBelarusianTable;
        case 2:
            return &kUkrainianTable;
        default:
            return nullptr;
    }
}

LanguageTable::LanguageTable() {
    LoadBuiltIn(0);
    for (size_t i = 0; i < DayNames.size(); ++i)
        DayNames[i] = LangText(kFirstDayNameRow + static_cast<int>(i));
    for (size_t i = 0; i < MonthNames.size(); ++i)
        MonthNames[i] = LangText(kFirstMonthNameRow + static_cast<int>(i));
    AttentionCaption = LangText(kAttentionRow);
}

std::string LanguageTable::LangText(int row) const {
    if (row < 0) return {};
    if (row < RowCount() && !rows_[static_cast<size_t>(row)].empty()) {
        return rows_[static_cast<size_t>(row)];
    }
    const BuiltInTable* table = BuiltInLanguage(fallbackIndex_);
    if (table == nullptr || row >= kBuiltInRowCount) return {};
    return std::string((*table)[static_cast<size_t>(row)]);
}

bool LanguageTable::LoadBuiltIn(int index) {
    const BuiltInTable* table = BuiltInLanguage(index);
    if (table == nullptr) return false;
    rows_.assign(table->begin(), table->end());
    fallbackIndex_ = index;
    return true;
}

void LanguageTable::SetRows(std::vector<std::string> rows) {
    rows_ = std::move(rows);
}

// Rows 3 to 13 are the descriptions of the fourth tab: the first may run to 210 characters, the
// rest to 190.
const std::array<LanguageApplyStep, 83> kLanguageApplySteps = {{
    {56, 62, 15},   {64, 75, 15},   {1, 1, 20},     {21, 21, 30},   {92, 92, 30},   {93, 93, 30},
    {94, 94, 30},   {95, 95, 30},   {96, 96, 10},   {50, 50, 30},   {54, 54, 30},   {23, 23, 40},
    {29, 29, 40},   {41, 41, 40},   {160, 160, 40}, {42, 42, 40},   {156, 156, 40}, {149, 149, 40},
    {162, 162, 40}, {148, 148, 40}, {168, 168, 40}, {91, 91, 40},   {51, 51, 50},   {146, 146, 50},
    {145, 145, 50}, {52, 52, 30},   {53, 53, 40},   {76, 76, 35},   {77, 77, 30},   {78, 78, 30},
    {79, 79, 30},   {80, 80, 30},   {81, 81, 40},   {82, 82, 40},   {33, 39, 4},    {83, 83, 5},
    {32, 32, 20},   {31, 31, 20},   {14, 14, 40},   {15, 15, 40},   {16, 16, 40},   {84, 84, 15},
    {22, 22, 30},   {44, 44, 30},   {45, 45, 30},   {85, 85, 30},   {86, 86, 30},   {87, 87, 30},
    {88, 88, 50},   {89, 89, 50},   {90, 90, 50},   {91, 91, 30},   {139, 139, 40}, {30, 30, 35},
    {97, 97, 15},   {17, 17, 35},   {18, 18, 10},   {28, 28, 20},   {27, 27, 30},   {98, 98, 30},
    {99, 99, 40},   {19, 19, 50},   {20, 20, 50},   {100, 100, 70}, {101, 101, 70}, {141, 141, 70},
    {102, 102, 70}, {103, 103, 70}, {104, 104, 70}, {105, 105, 55}, {43, 43, 70},   {147, 147, 30},
    {106, 106, 70}, {107, 107, 70}, {108, 108, 55}, {109, 109, 20}, {110, 110, 20}, {111, 111, 100},
    {112, 112, 55}, {115, 115, 5},  {2, 2, 30},     {3, 3, 210},    {4, 13, 190},
}};

int RowLengthLimit(int row) {
    int limit = kMaxLanguageLineLength;
    bool applied = false;
    for (const LanguageApplyStep& step : kLanguageApplySteps) {
        if (row < step.firstRow || row > step.lastRow) continue;
        limit = applied ? std::min(limit, step.limit) : step.limit;
        applied = true;
    }
    return limit;
}

}  // namespace twinfold

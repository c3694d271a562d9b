/*
 * Holds the language table in force and the fixed description of how its rows are put on the
 * window. BuiltInLanguage maps a language index to one of three built-in tables. LanguageTable
 * either copies one of them in or takes a file's rows, and LangText falls back to the built-in
 * table last loaded for any row the current rows lack. kNamedSteps lists every apply step beside
 * its LanguageStep name; a compile-time check holds it to the enum's order, and it is then
 * stripped into kLanguageApplySteps, which ApplyLanguageSteps walks and RowLengthLimit searches.
 */
#include "common/language_table.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace twinfold {

namespace {

// These are the first rows of the DayNames, MonthNames and AttentionCaption steps in kNamedSteps,
// so the texts cached at construction are the same ones an apply later overwrites.
constexpr int kFirstDayNameRow = 56;    // понедельник .. воскресенье
constexpr int kFirstMonthNameRow = 64;  // января .. декабря
constexpr int kAttentionRow = 1;

}  // namespace

// Any index outside 0 to 2, negative ones included, gives nullptr, which LoadBuiltIn turns into a
// false return.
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
    // This load runs first, so the LangText calls below read Russian rows and fallbackIndex_ is 0.
    LoadBuiltIn(0);
    for (size_t i = 0; i < DayNames.size(); ++i)
        DayNames[i] = LangText(kFirstDayNameRow + static_cast<int>(i));
    for (size_t i = 0; i < MonthNames.size(); ++i)
        MonthNames[i] = LangText(kFirstMonthNameRow + static_cast<int>(i));
    AttentionCaption = LangText(kAttentionRow);
}

std::string LanguageTable::LangText(int row) const {
    if (row < 0) return {};
    // An own row that is empty counts as absent, so a file's empty row never reaches a message.
    if (row < RowCount() && !rows_[static_cast<size_t>(row)].empty()) {
        return rows_[static_cast<size_t>(row)];
    }
    // The fallback is the index of the last successful LoadBuiltIn; SetRows and Clear leave it as
    // it is, so after a file load, missing rows read from the built-in table loaded before it.
    // Rows at or past kBuiltInRowCount exist in no table and read empty.
    const BuiltInTable* table = BuiltInLanguage(fallbackIndex_);
    if (table == nullptr || row >= kBuiltInRowCount) return {};
    return std::string((*table)[static_cast<size_t>(row)]);
}

bool LanguageTable::LoadBuiltIn(int index) {
    const BuiltInTable* table = BuiltInLanguage(index);
    // An unknown index returns before rows_ or fallbackIndex_ is touched, so the table in force is
    // kept.
    if (table == nullptr) return false;
    rows_.assign(table->begin(), table->end());
    fallbackIndex_ = index;
    return true;
}

void LanguageTable::SetRows(std::vector<std::string> rows) {
    // Replaces every row without any check and leaves fallbackIndex_ unchanged.
    rows_ = std::move(rows);
}

namespace {

struct NamedStep {
    LanguageStep name;
    LanguageApplyStep step;
};

// Rows 3 to 13 are the descriptions of the fourth tab: the first may run to 210 characters, the
// rest to 190.
constexpr NamedStep kNamedSteps[] = {
    {LanguageStep::DayNames, {56, 62, 15}},
    {LanguageStep::MonthNames, {64, 75, 15}},
    {LanguageStep::AttentionCaption, {1, 1, 20}},
    {LanguageStep::ChooseSkin, {21, 21, 30}},
    {LanguageStep::OpenFileTitle, {92, 92, 30}},
    {LanguageStep::PopupClose, {93, 93, 30}},
    {LanguageStep::PopupNext, {94, 94, 30}},
    {LanguageStep::PopupPrevious, {95, 95, 30}},
    {LanguageStep::PopupOf, {96, 96, 10}},
    {LanguageStep::TrayOpen, {50, 50, 30}},
    {LanguageStep::TrayExit, {54, 54, 30}},
    {LanguageStep::SyncPage, {23, 23, 40}},
    {LanguageStep::ChooseFolder, {29, 29, 40}},
    {LanguageStep::Synchronise, {41, 41, 40}},
    {LanguageStep::PauseAll, {160, 160, 40}},
    {LanguageStep::AbortAll, {42, 42, 40}},
    {LanguageStep::CreateFolder, {156, 156, 40}},
    {LanguageStep::RenameFolder, {149, 149, 40}},
    {LanguageStep::MoveFolder, {162, 162, 40}},
    {LanguageStep::DeleteFolder, {148, 148, 40}},
    {LanguageStep::CountFolder, {168, 168, 40}},
    {LanguageStep::ClearFolder, {91, 91, 40}},
    {LanguageStep::ShowHiddenMenu, {51, 51, 50}},
    {LanguageStep::CopyOnlyFiles, {146, 146, 50}},
    {LanguageStep::CopyRandomly, {145, 145, 50}},
    {LanguageStep::NoDeleteMenu, {52, 52, 30}},
    {LanguageStep::RememberSyncs, {53, 53, 40}},
    {LanguageStep::TasksPage, {76, 76, 35}},
    {LanguageStep::TaskEditorTitle, {77, 77, 30}},
    {LanguageStep::From, {78, 78, 30}},
    {LanguageStep::To, {79, 79, 30}},
    {LanguageStep::Note, {80, 80, 30}},
    {LanguageStep::RunAll, {81, 81, 40}},
    {LanguageStep::CountAll, {82, 82, 40}},
    {LanguageStep::Weekdays, {33, 39, 4}},
    {LanguageStep::Or, {83, 83, 5}},
    {LanguageStep::Date, {32, 32, 20}},
    {LanguageStep::Time, {31, 31, 20}},
    {LanguageStep::AddTask, {14, 14, 40}},
    {LanguageStep::EditTask, {15, 15, 40}},
    {LanguageStep::DeleteTask, {16, 16, 40}},
    {LanguageStep::OnPause, {84, 84, 15}},
    {LanguageStep::Apply, {22, 22, 30}},
    {LanguageStep::ColumnWhen, {44, 44, 30}},
    {LanguageStep::ColumnRemaining, {45, 45, 30}},
    {LanguageStep::ColumnSize, {85, 85, 30}},
    {LanguageStep::ColumnPaths, {86, 86, 30}},
    {LanguageStep::FolderSizes, {87, 87, 30}},
    {LanguageStep::PauseToggle, {88, 88, 50}},
    {LanguageStep::EditTaskAs, {89, 89, 50}},
    {LanguageStep::History, {90, 90, 50}},
    {LanguageStep::ClearHistory, {91, 91, 30}},
    {LanguageStep::RepeatSync, {139, 139, 40}},
    {LanguageStep::SettingsPage, {30, 30, 35}},
    {LanguageStep::LanguageLabel, {97, 97, 15}},
    {LanguageStep::LanguageFileLabel, {17, 17, 35}},
    {LanguageStep::LanguageFileButton, {18, 18, 10}},
    {LanguageStep::Help, {28, 28, 20}},
    {LanguageStep::Thanks, {27, 27, 30}},
    {LanguageStep::Site, {98, 98, 30}},
    {LanguageStep::UseSound, {99, 99, 40}},
    {LanguageStep::AutoStart, {19, 19, 50}},
    {LanguageStep::StartInTray, {20, 20, 50}},
    {LanguageStep::RunAllAtStart, {100, 100, 70}},
    {LanguageStep::RunTodaysPassed, {101, 101, 70}},
    {LanguageStep::CloseAfterSync, {141, 141, 70}},
    {LanguageStep::ShowWarnings, {102, 102, 70}},
    {LanguageStep::IfIdentical, {103, 103, 70}},
    {LanguageStep::ShowPopups, {104, 104, 70}},
    {LanguageStep::PopupSeconds, {105, 105, 55}},
    {LanguageStep::DeletePassedTasks, {43, 43, 70}},
    {LanguageStep::RandomIncludesFolders, {147, 147, 30}},
    {LanguageStep::NoDeleteBox, {106, 106, 70}},
    {LanguageStep::UseRecycleBin, {107, 107, 70}},
    {LanguageStep::Threading, {108, 108, 55}},
    {LanguageStep::MainThread, {109, 109, 20}},
    {LanguageStep::MultiThreaded, {110, 110, 20}},
    {LanguageStep::IncludeHiddenBox, {111, 111, 100}},
    {LanguageStep::LimitFileSize, {112, 112, 55}},
    {LanguageStep::FileSizeUnit, {115, 115, 5}},
    {LanguageStep::ProgramsPage, {2, 2, 30}},
    {LanguageStep::FirstProgram, {3, 3, 210}},
    {LanguageStep::OtherPrograms, {4, 13, 190}},
};

// Every step written once, beside its own name, in the order of the names.
constexpr bool StepsFollowTheirNames() {
    // Makes the static_assert below fail when the list and the enum differ in length, or when an
    // entry sits at a position other than its name's enum value.
    if (std::size(kNamedSteps) != kLanguageStepCount) return false;
    for (size_t i = 0; i < std::size(kNamedSteps); ++i) {
        if (StepIndex(kNamedSteps[i].name) != i) return false;
    }
    return true;
}
static_assert(StepsFollowTheirNames());

// Drops the names once the check above has proved that position i holds step i, so
// kLanguageApplySteps can be indexed by StepIndex.
constexpr std::array<LanguageApplyStep, kLanguageStepCount> StepsInOrder() {
    std::array<LanguageApplyStep, kLanguageStepCount> steps{};
    for (size_t i = 0; i < steps.size(); ++i) steps[i] = kNamedSteps[i].step;
    return steps;
}

}  // namespace

const std::array<LanguageApplyStep, kLanguageStepCount> kLanguageApplySteps = StepsInOrder();

// Takes the smallest limit among all steps whose row range includes the row. Row 91 is in both
// ClearFolder (40) and ClearHistory (30), giving 30; row 3 is only in FirstProgram, giving 210; a
// row in no step, such as 120, keeps kMaxLanguageLineLength, which is 180.
int RowLengthLimit(int row) {
    int limit = kMaxLanguageLineLength;
    bool applied = false;
    for (const LanguageApplyStep& step : kLanguageApplySteps) {
        if (row < step.firstRow || row > step.lastRow) continue;
        // The first matching step replaces the default outright instead of taking a minimum with
        // it, so a step's limit above 180 is returned as it stands.
        limit = applied ? std::min(limit, step.limit) : step.limit;
        applied = true;
    }
    return limit;
}

}  // namespace twinfold

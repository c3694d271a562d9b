#pragma once
// The language table in force: every text the program shows is fetched from it by row number,
// so a message raised after a change of language already speaks the new language.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/language_steps.h"

namespace twinfold {

// Rows of a complete table (0 to 168).
constexpr int kLanguageRowCount = 169;
// "Резервный диск не существует": the destination's drive or folder is missing.
constexpr int kNoDestinationRow = 120;
// The pause commands' texts: "all paused" while paused, "all running" otherwise.
constexpr int kPausedAllRow = 159;
constexpr int kRunningAllRow = 160;
// Built-in tables: 0 Russian, 1 Belarusian, 2 Ukrainian (the values of LanguageIndex).
constexpr int kBuiltInLanguageCount = 3;

// The built-in tables carry rows beyond a complete language file's: texts added later, which a
// language file may lack (the built-in row is read then).
constexpr int kBuiltInRowCount = 460;
// "The source folder is empty: the drive seems not to be connected. Nothing was deleted."
constexpr int kEmptySourceRow = 169;
// "не удалось": the count of entries a run could not process, after the other counts.
constexpr int kFailedCountRow = 170;
// "Показать ошибки": the history menu's list of the entries a run could not process.
constexpr int kShowFailuresRow = 171;
// The side file beside the data file did not read: "Не могу прочитать фаил дополнительных
// настроек" (then the path and the reason), and what follows from it.
constexpr int kSideFileUnreadRow = 218;
constexpr int kSideFileDefaultsRow = 219;
// The settings page's "Сохранять владельцев и группы (под root)".
constexpr int kKeepOwnersRow = 220;
// Why an entry cannot be stored on the mirror's drive (a FAT or exFAT one, say): "не может
// храниться на этом диске", then ": " and one of the reasons after it.
constexpr int kCannotStoreRow = 172;
constexpr int kNoControlCharactersRow = 173;
constexpr int kNoSuchCharacterRow = 174;  // followed by the character
constexpr int kNoTrailingDotRow = 175;
constexpr int kNotTextNameRow = 176;
constexpr int kNameTooLongRow = 177;
constexpr int kNoLinksRow = 178;
constexpr int kFileTooLargeRow = 179;
// "рядом с" NAME ": имена различаются только регистром букв"
constexpr int kBesideRow = 180;
constexpr int kCaseOnlyRow = 181;
// Refusal of a path the data file cannot hold (298 UTF-16 units at most), followed by the path.
constexpr int kPathTooLongRow = 182;
// Refusal to run a task whose stored path is at the limit (it may have been cut), followed by
// the path.
constexpr int kPathMayBeCutRow = 183;
// After a folder path: a drive is mounted there, so a delete or clear left it and its parents.
constexpr int kMountedDriveRow = 184;
// After a path at a source drive's root: the drive's own folder (its lost+found, its Trash),
// left out of the mirror.
constexpr int kDriveOwnFolderRow = 191;
// A move to another drive refused before anything was copied, followed by ":" and the entries.
constexpr int kCannotMoveRow = 185;
constexpr int kSocketRow = 186;
constexpr int kDeviceNeedsAdminRow = 187;
constexpr int kNoSpecialFilesRow = 188;
// A move to another drive that left entries in the source, followed by ":" and the entries.
constexpr int kStayedInSourceRow = 189;
constexpr int kChangedDuringMoveRow = 190;
// A hand run's question about a drive that seems missing, in a person's words, and its answers.
constexpr int kDriveNotPluggedInRow = 192;
constexpr int kRunAnywayRow = 193;
constexpr int kCancelRow = 194;
// The mirror's drive or share went away in the middle of a run, which stopped there.
constexpr int kDriveWentAwayRow = 256;
// What a drive cannot keep, said once in each run onto it.
constexpr int kNoExtendedAttributesRow = 257;
constexpr int kNoOwnersRow = 258;
constexpr int kNoLinkTimesRow = 259;
// A hand-started run whose destination folder is missing asks: "Папка назначения не
// существует" (then the folder), "Возможно, диск не подключён", "Создать папку и
// синхронизировать в неё" (then "?").
constexpr int kMissingDestinationRow = 200;
constexpr int kDriveMayBeUnpluggedRow = 201;
constexpr int kCreateAndMirrorRow = 202;
// The end of a run with failures: "Синхронизация завершена с ошибками" (then ": " and the count),
// and of one in which nothing could be copied.
constexpr int kFinishedWithFailuresRow = 203;
constexpr int kNothingCopiedRow = 204;
// The tray's hint: "Следующая синхронизация" (then ": " and its date and time).
constexpr int kNextRunRow = 205;
// Refusals of an unattended run whose drive seems to be missing, and the hint after them.
constexpr int kOtherFileSystemRow = 206;
constexpr int kMirrorGoneRow = 207;
constexpr int kConnectTheDriveRow = 208;
// The question of a hand-started run facing such a drive: "Всё равно синхронизировать" ("?").
constexpr int kMirrorAnywayRow = 213;
// The remembered drives cannot be used (then the path and the system's reason): an unattended
// run is refused with the hint after it, a run by hand is warned with the second hint.
constexpr int kDriveMemoryRow = 214;
constexpr int kFixStateFolderRow = 215;
constexpr int kDriveCheckOffRow = 216;
// "Не удалось записать журнал синхронизаций" (then the path and the system's reason).
constexpr int kRunLogNotWrittenRow = 217;
// The notice that the schedule runs only while the program does, its button and its check box.
constexpr int kOnlyWhileRunningRow = 209;
constexpr int kTurnAutoStartOnRow = 210;
constexpr int kDoNotShowAgainRow = 211;
// "Закрыть": the button of the failures list.
constexpr int kCloseRow = 212;
// A task whose mirror folder is another task's with another source: "Папка зеркала" (the
// folder) "уже занята заданием с другим источником" (": " and the task), then "Укажите другую
// папку «Куда», например" (and a destination that would do).
constexpr int kMirrorFolderRow = 223;
constexpr int kMirrorTakenRow = 224;
constexpr int kOtherDestinationRow = 225;
// A run whose mirror folder was made from another source (": " and that source), and the hint
// after the refusal of an unattended one.
constexpr int kMirrorOfOtherSourceRow = 226;
constexpr int kGiveAnotherDestinationRow = 227;
// A warning after an entry written without an extended attribute its drive refused (too large
// for it, say), followed by ": ", the attribute's name and the system's reason.
constexpr int kAttributeNotKeptRow = 228;
// The big-deletion guard. A hand run asks "Эта синхронизация удалит %1 из %2 элементов вашей
// резервной копии", the likely cause, the list ("Будут удалены", "и ещё %1", "Показать все")
// and "Всё равно удалить их" ("?"). An unattended run holds its deletions back: its history row
// and pop-up say "Отложено удалений: %1" and why; "Удалить их сейчас" approves them.
constexpr int kBigDeletionRow = 310;
constexpr int kBigDeletionCauseRow = 311;
constexpr int kDeleteAnywayRow = 312;
constexpr int kWouldGoRow = 313;
constexpr int kAndMoreRow = 314;
constexpr int kShowAllRow = 315;
constexpr int kDeletionsHeldRow = 316;
constexpr int kDeletionsHeldWhyRow = 317;
constexpr int kDeleteThemNowRow = 318;
constexpr int kHeldDeletionsDoneRow = 319;
constexpr int kNoHeldDeletionsRow = 320;
constexpr int kHeldDeletionsNotKeptRow = 321;  // then the path and the system's reason
// The settings page's two limits of the guard.
constexpr int kGuardShareRow = 322;
constexpr int kGuardCountRow = 323;
// "Нельзя копировать саму в себя": the folder a run writes into and its source overlap.
constexpr int kCopyIntoItselfRow = 122;

// A refused run's pop-up: "Синхронизация не выполнена"; a one-time task left missed: "Пропущено".
constexpr int kNotRunRow = 233;
constexpr int kMissedRow = 234;
// A step of the window's start that failed (then ": " and the reason).
constexpr int kLanguageNotAppliedRow = 235;
constexpr int kSkinNotAppliedRow = 236;
// A data file that is there but did not load: the headline, the reason (damaged, or another
// version), the button that starts anew and the name the file is then kept under.
constexpr int kDataFileNotLoadedRow = 237;
constexpr int kDataFileDamagedReasonRow = 238;
constexpr int kDataFileOtherVersionRow = 239;
constexpr int kStartAnewRow = 240;
constexpr int kDamagedKeptAsRow = 241;
// "Выход": the tray's command, also the button that ends the program at a damaged data file.
constexpr int kExitRow = 54;
// Changes the end of a session could not save went to a recovery file beside the data file;
// the next start offers them.
constexpr int kRecoveryWrittenRow = 242;
constexpr int kRecoveryFoundRow = 243;
constexpr int kRecoveryTakeRow = 244;
constexpr int kCannotRenameRow = 245;
// What a screen reader says for the page tabs' scroll buttons.
constexpr int kScrollTabsLeftRow = 246;
constexpr int kScrollTabsRightRow = 247;

// Why the task editor refuses its fields.
constexpr int kNoSourceGivenRow = 248;
constexpr int kNoDestinationGivenRow = 249;
constexpr int kBadTimeRow = 250;
constexpr int kNoScheduleRow = 251;
constexpr int kSourceMissingRow = 252;    // followed by the path and the system's reason
constexpr int kSourceNotFolderRow = 253;  // followed by the path
// "Ежедневно": the editor's box that ticks all seven weekdays.
constexpr int kEveryDayRow = 254;
// The status bar's credit line, before the maker's name: "Программа разработана и создана".
constexpr int kCreditRow = 255;

// Units of a time left: "ч", "мин", "с".
constexpr int kHoursUnitRow = 330;
constexpr int kMinutesUnitRow = 331;
constexpr int kSecondsUnitRow = 332;
// The folder picker's type of a folder: "Папка".
constexpr int kFolderTypeRow = 333;
// The question above the Yes and No of the box before a run: "Синхронизировать?".
constexpr int kSyncQuestionRow = 334;
// A count of bytes: its word in each plural form, "one|few|many|other" (see CountedWord).
constexpr int kBytesCountRow = 335;
// The data file's failures: cannot open, save or read it (save and read followed by the path
// and the reason); the reasons for something other than a plain file in its place ("folder|
// pipe, socket or device|link to nothing"), for a file left unread at start, for data that
// does not pack.
constexpr int kDataFileDamagedRow = 336;
constexpr int kDataFileNotSavedRow = 337;
constexpr int kDataFileUnreadableRow = 338;
constexpr int kDataFilePlaceRow = 339;
constexpr int kDataFileKeptUnreadRow = 340;
constexpr int kDataDoesNotPackRow = 341;
// The command line's question and its answer "no": "Продолжить? [д/Н]", "Ничего не сделано.".
constexpr int kProceedRow = 342;
constexpr int kNothingDoneRow = 343;
// What the command line will do with a source: "mirror %1 into %2|copy the files of %1 into %2".
constexpr int kMirrorIntoRow = 344;
// The command line's size cells: "not counted|no folder".
constexpr int kSizeCellRow = 345;
// What could not be done to an entry, one part per FailedAction, then "and %1 more".
constexpr int kFailedActionRow = 346;
// Who started a run the log keeps: "window|daemon|command line".
constexpr int kStartedByRow = 347;
// A logged run's result, one part per RunResult then "failed".
constexpr int kRunResultRow = 348;
constexpr int kNoTasksRow = 349;
// Verified copies: the reason of a copy that read back otherwise than its source twice, the
// settings page's box, and how the drive was read back ("past the cache|after dropping it").
constexpr int kReadsBackWrongRow = 410;
constexpr int kVerifyCopiesRow = 411;
constexpr int kReadBackWayRow = 412;
// The command line's refusals and hints.
constexpr int kNoTerminalRow = 195;
constexpr int kNoTaskToRunRow = 196;
constexpr int kNoTaskNumberRow = 197;          // %1 the number, %2 the count
constexpr int kNotCreatedUnattendedRow = 198;  // %1 the destination
constexpr int kSourceEmptyLeftRow = 199;       // %1 the source
constexpr int kAllowEmptySourceRow = 229;      // "for sync|for the daemon"
constexpr int kWindowHasDataFileRow = 230;     // %1 the data file
constexpr int kWouldAskFirstRow = 231;
constexpr int kPlanActionRow = 232;  // "delete|new|replace"
// What a task's patterns leave out: the plan's word for such an entry, the count after a plan
// ("%1" the count), the task editor's field and its hint.
constexpr int kLeftOutWordRow = 380;
constexpr int kLeftOutCountRow = 381;
constexpr int kExclusionsCaptionRow = 382;
constexpr int kExclusionsHintRow = 383;
// Why the plan replaces or skips an entry: "time|size|attributes|unreadable|refused name|too
// big|letter case" (PlanReason's order from Time), and its word for a skipped entry.
constexpr int kPlanReasonRow = 384;
constexpr int kSkippedWordRow = 385;

using BuiltInTable = std::array<std::string_view, kBuiltInRowCount>;

// The built-in tables, UTF-8, the same rows in the same order.
extern const BuiltInTable kRussianTable;
extern const BuiltInTable kBelarusianTable;
extern const BuiltInTable kUkrainianTable;

// The built-in table of a language index, or nullptr for an index that names none.
const BuiltInTable* BuiltInLanguage(int index);

class LanguageTable {
  public:
    // Starts with the Russian table, so texts fetched before a language is applied (or by the
    // command line, which never applies one) still read sensibly.
    LanguageTable();

    // Row n of the table. A row the table lacks or holds empty (a short or older language
    // file) reads as the same row of the built-in table last loaded: a message must never come
    // out empty, since an empty refusal would read as no refusal. Empty only for rows no table
    // has.
    std::string LangText(int row) const;

    // Copies a built-in table in. False, with the table unchanged, for an unknown index.
    bool LoadBuiltIn(int index);
    // Takes the rows of a language file, line k being row k - 1. No line is checked here; the
    // built-in table loaded before stays the fallback for rows the file lacks.
    void SetRows(std::vector<std::string> rows);
    void Clear() { rows_.clear(); }

    int RowCount() const { return static_cast<int>(rows_.size()); }
    // Whether the table itself holds the row (not only the built-in fallback).
    bool HasRow(int row) const {
        return row >= 0 && row < RowCount() && !rows_[static_cast<size_t>(row)].empty();
    }
    const std::vector<std::string>& Rows() const { return rows_; }

    // Texts taken from the table when a language is applied and used between applies; they
    // start as the Russian ones. A failed apply may leave single entries empty.
    std::array<std::string, 7> DayNames;     // Monday first
    std::array<std::string, 12> MonthNames;  // genitive: "5 марта"
    std::string AttentionCaption;            // caption of the message boxes
    // The language whose plural rules pick counted words: a built-in table's; English for a
    // language file, which names no language of its own.
    std::string PluralLanguage = "ru";

  private:
    std::vector<std::string> rows_;
    int fallbackIndex_ = 0;
};

// Part `index` (from 0) of a row that lists several texts separated by "|"; the last part for
// an index beyond them, so a row with one text serves every index.
std::string RowPart(const std::string& row, size_t index);
// `text` with %1, %2 ... replaced by the values in order.
std::string FillIn(std::string text, std::initializer_list<std::string> values);
// Which plural form the language in force gives `count`: 0 one, 1 few, 2 many, 3 other
// (ICU's plural rules of PluralLanguage).
size_t PluralForm(const LanguageTable& language, int64_t count);
// The word of a counted row ("one|few|many|other", as the language's plural rules name the
// forms; a missing form reads as the last one given) for `count`: 4 gives "байта" in Russian.
std::string CountedWord(const LanguageTable& language, int row, int64_t count);

// Longest line a language file may hold, in characters.
constexpr int kMaxLanguageLineLength = 180;

// One step of putting the table on the window: rows first..last, each checked against the
// limit (in characters) of the control it goes to. In the order the window applies them.
struct LanguageApplyStep {
    int firstRow;
    int lastRow;
    int limit;
};
// Indexed by StepIndex of a LanguageStep.
extern const std::array<LanguageApplyStep, kLanguageStepCount> kLanguageApplySteps;

// The narrowest limit any control puts on the row; kMaxLanguageLineLength for rows that only
// go into messages.
int RowLengthLimit(int row);

}  // namespace twinfold

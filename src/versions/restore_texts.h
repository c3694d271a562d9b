#pragma once
// The words of previous versions and their restores: the language rows they take, the text of
// a restore's closing box, and its record in the run log.

#include <string>

#include "common/date_time.h"
#include "common/language_table.h"
#include "common/text_helpers.h"
#include "notify/run_log.h"
#include "versions/restore.h"
#include "versions/versioned_pair.h"

namespace twinfold::versions {

// Rows of the language table.
enum VersionRow : int {
    kVersionsBusyRow = 267,  // "Версии этой пары сейчас заняты её синхронизацией или очисткой…"
    kVersionsTitleRow = 280,    // "Версии"
    kFolderPairRow = 281,       // "Пара папок"
    kRunsListRow = 282,         // "Запуски, сохранившие версии"
    kRunColumnRow = 283,        // "Запуск"
    kKeptColumnRow = 284,       // "Сохранено"
    kSizeColumnRow = 285,       // "Размер"
    kRunTreeRow = 286,          // "Что сохранил запуск"
    kSearchFieldRow = 287,      // "Имя для поиска по всем запускам"
    kFindRow = 288,             // "Найти"
    kPathColumnRow = 289,       // "Путь"
    kModifiedColumnRow = 290,   // "Изменён"
    kRestoreToPlaceRow = 291,   // "Восстановить на место"
    kRestoreToFolderRow = 292,  // "Восстановить в папку…"
    kReplaceCurrentRow = 293,  // "Заменить текущие (они уйдут в Корзину)"
    kRestoreDeletedRow = 294,   // "Восстановить удалённые файлы"
    kWholeFolderAsOfRow = 295,  // "Вся папка на момент запуска…"
    kReadingVersionsRow = 296,  // "Читаются версии…"
    kNoVersionsRow = 297,       // "Сохранённых версий нет"
    kRestoredRow = 298,         // "Восстановлено"
    kNotRestoredRow = 299,      // "Не удалось восстановить"
    kKeptBesideRow = 300,  // "Текущий оставлен, восстановленный записан как"
    kSentToTrashRow = 301,        // "В Корзину отправлено"
    kNothingToRestoreRow = 302,   // "Нечего восстанавливать"
    kPreviousVersionsRow = 303,   // "Предыдущие версии…"
    kRestoreIntoFolderRow = 304,  // "Папка, в которую восстановить"
    kFoundRow = 305,              // "Найдено"
    kRestoringRow = 306,          // "Восстановление версий"
    kChooseWhatRow = 307,  // "Выберите запуск и то, что восстановить"
    kFromRunRow = 308,     // "из запуска"
    kNothingFoundRow = 309,  // "Ничего не найдено"
};

// What a restore did, for its closing box ("\r" between lines): the count and size restored,
// the entries written beside one in the way and those sent to the Trash, and how many failed
// (the failures themselves go to the list behind the box's button).
std::string RestoreBoxText(const RestoreReport& report, const LanguageTable& language,
                           const TextFormats& formats = TextFormats{});

// The run log's record of a restore of `what` (a path inside the mirror, or the action's name)
// from the run named `runName`.
RunLogRecord RestoreLogRecord(const VersionedPair& pair, const RestoreReport& report,
                              const std::string& what, const std::string& runName, TDateTime start,
                              double seconds, const std::string& startedBy, bool interrupted,
                              const LanguageTable& language);

}  // namespace twinfold::versions

#pragma once
// The texts a run shows: the confirmation question and the result kept in the history.

#include <cstdint>
#include <string>
#include <vector>

#include "common/language_table.h"
#include "common/run_outcome.h"
#include "common/text_helpers.h"

namespace twinfold {

// "Обнаружено: " and one line each for the extra, new and changed entries with their sizes.
// Lines are separated by a carriage return, as the message box takes them.
std::string ConfirmationText(const LanguageTable& language, const RunCounts& counts,
                             const TextFormats& formats);

// "удалено = 1  ( 5 байт ), добавлено = 2, заменено = 0".
std::string CountsText(const LanguageTable& language, const RunCounts& counts,
                       const TextFormats& formats);

// "Отложено удалений: N": the deletions a run held back.
std::string HeldDeletionsText(const LanguageTable& language, int64_t count);

// The row with "%1", "%2"... replaced by the values, in order.
std::string FillIn(std::string text, const std::vector<std::string>& values);

// What follows the pair for a run that ended before it started: the reason of a refusal,
// "Папки идентичны", or the count of folders that could not be read. Also the second text of
// its pop-up and box.
std::string SettledMessage(const LanguageTable& language, const RunOutcome& outcome);

// "12 previous versions kept": the row's "%1" is the count (a language file's row without it
// gets the count in front).
std::string VersionsKeptText(const LanguageTable& language, int64_t count);

// The history's text of a run, worked out from its outcome: the pair, then the reason of a
// refusal, "Папки идентичны", or "Синхронизация прервана" as they apply, and the counts of
// what was done with the number of entries that failed.
std::string ResultText(const LanguageTable& language, const std::string& pairText,
                       const RunOutcome& outcome, const TextFormats& formats);

}  // namespace twinfold

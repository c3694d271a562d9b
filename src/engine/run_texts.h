#pragma once
// The texts a run shows: the confirmation question and the result kept in the history.

#include <cstdint>
#include <string>

#include "common/language_table.h"
#include "common/task.h"

namespace twinfold {

struct RunCounts {
    int32_t kud = 0;
    int64_t kudRzm = 0;
    int32_t kei = 0;
    int64_t keiRzm = 0;
    int32_t kzm = 0;
    int64_t kzmRzm = 0;

    static RunCounts Of(const AListZadan& task);
    RunCounts& operator+=(const RunCounts& other);
    int64_t Entries() const { return int64_t{kud} + kei + kzm; }
};

// "Обнаружено: " and one line each for the extra, new and changed entries with their sizes.
// Lines are separated by a carriage return, as the message box takes them.
std::string ConfirmationText(const LanguageTable& language, const RunCounts& counts);

// "удалено = 1  ( 5 байт ), добавлено = 2, заменено = 0".
std::string CountsText(const LanguageTable& language, const RunCounts& counts);

// The result of a run as the history shows it: the pair, "  -  Синхронизация прервана" when
// it was interrupted, and the counts of what was done.
std::string ResultText(const LanguageTable& language, const std::string& pairText,
                       const RunCounts& done, bool interrupted);

}  // namespace twinfold

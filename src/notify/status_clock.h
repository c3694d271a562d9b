#pragma once
// The clock text of the status bar.

#include <string>

#include "common/date_time.h"
#include "common/language_table.h"

namespace twinfold {

// " Сегодня  вторник  05 марта 2024   07:04:09": the word for today, the weekday, the long date
// and the time of day, which the caller formats in the user's long time format.
std::string StatusClockText(TDateTime now, const LanguageTable& language,
                            const std::string& timeText);

}  // namespace twinfold

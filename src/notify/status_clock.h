#pragma once
// The clock text of the status bar.

#include <string>

#include "common/date_time.h"
#include "common/language_table.h"
#include "common/text_helpers.h"

namespace twinfold {

// " Сегодня  вторник  05.03.2024  07:04:09": the word for today, the weekday, then the date and
// the time of day in the forms of the language in force, the ones the history and the pop-ups
// show.
std::string StatusClockText(TDateTime now, const LanguageTable& language,
                            const TextFormats& formats);

}  // namespace twinfold

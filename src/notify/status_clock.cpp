/*
 * Builds the status-bar clock line from the language's word for today, the weekday name, and the
 * date and time in the active formats.
 */
#include "notify/status_clock.h"

#include "common/text_helpers.h"

namespace twinfold {

namespace {
constexpr int kTodayRow = 55;
}

std::string StatusClockText(TDateTime now, const LanguageTable& language,
                            const TextFormats& formats) {
    const int weekday = IsoDayOfWeek(now);  // 1 = Monday
    std::string dayName;
    // An out-of-range weekday leaves the name empty instead of indexing past the seven names.
    if (weekday >= 1 && weekday <= 7) dayName = language.DayNames[static_cast<size_t>(weekday - 1)];
    return " " + language.LangText(kTodayRow) + " " + " " + dayName + "  " +
           DateText(now, formats) + "  " + LongTimeText(now, formats);
}

}  // namespace twinfold

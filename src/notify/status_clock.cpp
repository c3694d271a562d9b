#include "notify/status_clock.h"

#include "common/text_helpers.h"

namespace twinfold {

namespace {
constexpr int kTodayRow = 55;
}

std::string StatusClockText(TDateTime now, const LanguageTable& language,
                            const std::string& timeText) {
    const int weekday = IsoDayOfWeek(now);  // 1 = Monday
    std::string dayName;
    if (weekday >= 1 && weekday <= 7) dayName = language.DayNames[static_cast<size_t>(weekday - 1)];
    return " " + language.LangText(kTodayRow) + " " + " " + dayName + "  " +
           LongDateText(now, language) + "  " + timeText;
}

}  // namespace twinfold

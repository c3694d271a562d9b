/*
 * Reads a comma-separated weekday list into seven Monday-first flags. ParseWeekdayList splits on
 * commas and trims blanks and tabs, AddItem turns each item into flags, and DayIndex names one day
 * by a digit, an English name, or a built-in language table's short or full name, all compared in
 * upper case. Flags only ever get set, so repeated or overlapping items are harmless. A single
 * item that cannot be read rejects the whole list.
 */
#include "tasks/weekday_list.h"

#include <string>

#include "common/language_table.h"
#include "common/text_case.h"

namespace twinfold {

namespace {

// Rows of Monday's short and full names in each built-in language table; Tuesday to Sunday follow
// each.
constexpr int kShortMondayRow = 33;
constexpr int kFullMondayRow = 56;

constexpr std::array<std::string_view, 7> kEnglishShort = {"MON", "TUE", "WED", "THU",
                                                           "FRI", "SAT", "SUN"};
constexpr std::array<std::string_view, 7> kEnglishFull = {
    "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// 0 for Monday up to 6 for Sunday; -1 for no day.
int DayIndex(std::string_view item) {
    // A single digit 1 to 7 maps to 0 to 6; any other digit falls through to the name checks.
    if (item.size() == 1 && item[0] >= '1' && item[0] <= '7') return item[0] - '1';
    const std::string upper = UpperCase(item);
    for (int day = 0; day < 7; ++day) {
        if (upper == kEnglishShort[day] || upper == kEnglishFull[day]) return day;
        for (int language = 0; language < kBuiltInLanguageCount; ++language) {
            const BuiltInTable& table = *BuiltInLanguage(language);
            if (upper == UpperCase(table[kShortMondayRow + day]) ||
                upper == UpperCase(table[kFullMondayRow + day]))
                return day;
        }
    }
    return -1;
}

bool AddItem(std::string_view item, std::array<bool, 7>& days) {
    const std::string upper = UpperCase(item);
    if (upper == "DAILY") {
        days.fill(true);
        return true;
    }
    if (upper == "WEEKDAYS" || upper == "WEEKENDS") {
        const bool weekend = upper == "WEEKENDS";
        // Sets days 5 and 6 for weekends or 0 to 4 for weekdays, keeping every flag already set.
        for (int day = 0; day < 7; ++day) days[day] = days[day] || (day >= 5) == weekend;
        return true;
    }
    // Keywords are tested before any dash. Only the first dash splits the item, so in
    // "Mon-Wed-Fri" the second half "Wed-Fri" names no day and the item is refused.
    const size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
        const int day = DayIndex(item);
        if (day < 0) return false;
        days[day] = true;
        return true;
    }
    const int first = DayIndex(Trimmed(item.substr(0, dash)));
    const int last = DayIndex(Trimmed(item.substr(dash + 1)));
    if (first < 0 || last < 0) return false;
    // Walks forward modulo 7 from first to last, both included: "Sat-Mon" sets 5, 6 and 0, and
    // equal ends set one day.
    for (int day = first;; day = (day + 1) % 7) {
        days[day] = true;
        if (day == last) break;
    }
    return true;
}

}  // namespace

std::optional<std::array<bool, 7>> ParseWeekdayList(std::string_view text) {
    std::array<bool, 7> days{};
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string_view item =
            Trimmed(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (!AddItem(item, days)) return std::nullopt;
        if (comma == std::string_view::npos) return days;
        start = comma + 1;
    }
}

}  // namespace twinfold

#pragma once
// Weekdays as people write them on the command line: "Mon,Wed", "1-5", "Пн-Пт", "weekdays".

#include <array>
#include <optional>
#include <string_view>

namespace twinfold {

// Items separated by commas, each one of: a day's short or full name in Russian, Belarusian,
// Ukrainian or English (any letter case), a number 1 to 7 (Monday = 1), a range of two such
// days ("Mon-Fri", "1-5"; "Sat-Mon" runs over the week's end), or "daily", "weekdays",
// "weekends". The flags are Monday first; nullopt when an item is none of these.
std::optional<std::array<bool, 7>> ParseWeekdayList(std::string_view text);

}  // namespace twinfold

#pragma once
// Letter case of UTF-8 text, for the comparisons that ignore it (paths in the task editor and
// the panes, sorting by text). Covers Latin, Greek and Cyrillic; other characters stay as they are.

#include <string>
#include <string_view>

namespace twinfold {

std::string UpperCase(std::string_view text);
// Compares after upper-casing: negative, zero or positive.
int CompareIgnoringCase(std::string_view a, std::string_view b);
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace twinfold

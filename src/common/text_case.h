#pragma once
// Letter case of UTF-8 text, for the comparisons that ignore it: names on drives that ignore
// case (FAT, exFAT), paths in the task editor and the panes, sorting by text. The letters are
// Unicode's, from ICU; bytes that are not UTF-8 stay as they are.

#include <string>
#include <string_view>

namespace twinfold {

std::string UpperCase(std::string_view text);
// Unicode's simple case folding, one character for one: the form in which two names that
// differ only in letter case become equal ("ΛΌΓΟΣ" and "λόγος", "Ⅻ" and "ⅻ").
std::string FoldCase(std::string_view text);
// Compares the folded texts: negative, zero or positive.
int CompareIgnoringCase(std::string_view a, std::string_view b);
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace twinfold

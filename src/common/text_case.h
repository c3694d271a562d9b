#pragma once
// Letter case of UTF-8 text, for the comparisons that ignore it: names on drives that ignore
// case (FAT, exFAT), paths in the task editor and the panes, sorting by text. The letters are
// Unicode's, from ICU; bytes that are not UTF-8 stay as they are.

#include <functional>
#include <string>
#include <string_view>

namespace twinfold {

std::string UpperCase(std::string_view text);
// Unicode's simple case folding, one character for one: the form in which two names that
// differ only in letter case become equal ("ΛΌΓΟΣ" and "λόγος", "Ⅻ" and "ⅻ").
std::string FoldCase(std::string_view text);
// FoldCase for a drive whose own up-case table is narrower than Unicode's: a letter that does
// not upper-case back from its folded form (the capital sharp s, the long s, the micro sign,
// the title-case digraphs...) stays as it is when `keptApart(letter, folded)` says the drive
// keeps the two apart. Such a letter is never the folded form of another, so no two names the
// drive keeps apart fold equal.
std::string FoldCaseKeepingApart(std::string_view text,
                                 const std::function<bool(char32_t, char32_t)>& keptApart);
// Compares the folded texts: negative, zero or positive.
int CompareIgnoringCase(std::string_view a, std::string_view b);
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace twinfold

#pragma once
// The language the command line speaks, and the number and date forms that go with it: the
// window's choice saved in the data file, else (nothing chosen yet) yazik.txt's or the locale's,
// as at the window's first start.

#include <string>

#include "common/program_state.h"

namespace twinfold::cli {

// Fills the state's language table and formats from the settings' choice. `chosen`: the
// settings come from a data file; otherwise the first start's choice is made first. A language
// file that cannot be used falls back to a built-in table, its reason printed on stderr.
void SpeakLanguage(ProgramState& state, Settings settings, bool chosen);

// For commands that read no data file of their own (sync, log): the choice saved in the data
// file of the program folder, else the first start's.
void SpeakSavedLanguage(ProgramState& state);

// Row `row` of the table in force with %1, %2 ... filled in.
std::string Said(const ProgramState& state, int row,
                 std::initializer_list<std::string> values = {});
// Part `part` of row `row` (RowPart) with %1, %2 ... filled in.
std::string SaidPart(const ProgramState& state, int row, size_t part,
                     std::initializer_list<std::string> values = {});

// A size as the window shows it ("1,5 Мб"), but nothing at all is "0 bytes", never a bare 0.
std::string SizeWords(const ProgramState& state, int64_t bytes);

// Whether the table in force is the built-in Russian one, whose help texts the command line
// has; every other language gets the English help.
bool SpeaksRussian(const LanguageTable& language);

}  // namespace twinfold::cli

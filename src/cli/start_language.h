#pragma once
// The language a command speaks when none is given: the one the window saved, else the one the
// locale chooses, as at the window's first start.

#include <string>

#include "common/language_table.h"
#include "common/settings.h"

namespace twinfold::cli {

// The language settings saved in the program folder's data file; without one, the locale's.
Settings StartLanguageSettings();

// Loads that language; a saved file that fails leaves a built-in table, the failure printed on
// standard error after "twinfold COMMAND: ".
void LoadStartLanguage(const std::string& command, LanguageTable& language);

}  // namespace twinfold::cli

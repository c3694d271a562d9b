#pragma once
// The help of the program and of each command, and finding -h, --help and --version among the
// arguments of any command. The help speaks Russian where the built-in Russian table is in
// force and English in every other language (the manual pages are English too).

#include <string>
#include <vector>

#include "common/language_table.h"

namespace twinfold::cli {

// The help of the program.
const char* ProgramHelp(const LanguageTable& language);

// The help of a command; nullptr for an unknown one.
const char* CommandHelp(const std::string& command, const LanguageTable& language);

bool IsCommand(const std::string& command);

// How --days is written, for the help and the refusal of a --days that does not read.
const char* DaysForms(const LanguageTable& language);

// "twinfold (Velmor Twinfold) 0.1".
std::string VersionText();

enum class HelpRequest { None, Help, Version };

// Looks for -h, --help or --version among a command's arguments. The values of options that take
// one (--note -h is a note) and everything after "--" are not looked at.
HelpRequest FindHelpRequest(const std::vector<std::string>& args);

}  // namespace twinfold::cli

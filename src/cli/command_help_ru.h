#pragma once
// The Russian help of the program and of each command, for a command line that speaks Russian.
// The layout and the option names are those of the English help.

#include <string>

namespace twinfold::cli {

// How --days is written.
extern const char kRussianDaysForms[];

// The help of a command; the program's own for an empty command; nullptr for an unknown one.
const char* RussianHelp(const std::string& command);

}  // namespace twinfold::cli

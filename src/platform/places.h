#pragma once
// Where the program keeps its files.

#include <string>

namespace twinfold::platform {

// The executable's folder when writable, else $XDG_CONFIG_HOME/velmor-twinfold (created).
// Ends without a slash.
std::string ProgramDir();

// The user's home folder.
std::string HomeDir();

}  // namespace twinfold::platform

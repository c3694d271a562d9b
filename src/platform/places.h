#pragma once
// Where the program keeps its files.

#include <string>

namespace twinfold::platform {

// The executable's folder when writable, else $XDG_CONFIG_HOME/velmor-twinfold (created).
// Ends without a slash.
std::string ProgramDir();

// The user's home folder.
std::string HomeDir();

// $XDG_CONFIG_HOME, or ~/.config when unset (the autostart entry goes below it).
std::string ConfigHomeDir();

// The running executable's full path (from /proc/self/exe); empty when unknown.
std::string ExecutablePath();

}  // namespace twinfold::platform

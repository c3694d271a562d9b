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

// The shared data folder of an installed copy: <prefix>/share/velmor-twinfold beside the
// executable's <prefix>/bin. Ends without a slash; the folder need not exist.
std::string InstalledDataDir();

// Where a program file named by the user is read from: a name with a folder as it is; a bare
// name from the program folder when it is there, else from the installed data folder.
std::string FindProgramFile(const std::string& name);

// The running executable's full path (from /proc/self/exe); empty when unknown.
std::string ExecutablePath();

}  // namespace twinfold::platform

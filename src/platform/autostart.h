#pragma once
// The XDG autostart entry that starts the window program when the user logs in.

#include <string>

#include "platform/status.h"

namespace twinfold::platform {

// $XDG_CONFIG_HOME/autostart/Velmor Twinfold.desktop
std::string AutoStartEntryPath();

// The entry's text: the program started from its own folder, so that it finds yazik.txt and
// the help file there. The path is quoted and escaped so that any byte string survives the
// desktop-entry rules.
std::string AutoStartEntryText(const std::string& executable, const std::string& programDir);

// Writes the entry (replacing any) or removes it (nothing to do when absent). The failure
// carries the system's reason.
Status WriteAutoStartEntry(const std::string& path, const std::string& executable,
                           const std::string& programDir);
Status RemoveAutoStartEntry(const std::string& path);

}  // namespace twinfold::platform

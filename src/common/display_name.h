#pragma once
// Turning byte strings (file names are never decoded by the engine) into text that shows safely,
// on a terminal or in a window.

#include <string>
#include <string_view>

namespace twinfold {

// Valid UTF-8 passes unchanged; every byte that is not part of valid UTF-8, every control
// character and the backslash are written as \xNN (backslash as \\), so a name that is not
// valid UTF-8 or holds a line break still shows as one unambiguous line.
std::string EscapeForDisplay(std::string_view text);

}  // namespace twinfold

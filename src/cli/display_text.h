#pragma once
// Turning byte strings (file names are never decoded by the engine) into text a terminal shows
// safely.

#include <string>
#include <string_view>

#include "common/display_name.h"

namespace twinfold::cli {

using twinfold::EscapeForDisplay;

// Message-box text for a terminal: carriage returns become line breaks, each line loses its
// padding.
std::string BoxTextForTerminal(std::string_view text);

}  // namespace twinfold::cli

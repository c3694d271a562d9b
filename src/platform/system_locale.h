#pragma once
// The locale the user's session runs in.

#include <string>

#include "common/text_helpers.h"

namespace twinfold::platform {

// The locale of messages: LC_ALL, else LC_MESSAGES, else LANG, the first one set and not empty;
// empty when none is.
std::string MessagesLocaleName();

// The separators and the short date form of the session's locale (LC_NUMERIC and LC_TIME as the
// environment sets them; the C locale's where that locale is not installed), for the command
// line, which has no toolkit to ask.
TextFormats SystemTextFormats();

}  // namespace twinfold::platform

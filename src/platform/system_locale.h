#pragma once
// The locale the user's session runs in.

#include <string>

namespace twinfold::platform {

// The locale of messages: LC_ALL, else LC_MESSAGES, else LANG, the first one set and not empty;
// empty when none is.
std::string MessagesLocaleName();

}  // namespace twinfold::platform

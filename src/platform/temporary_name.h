#pragma once
// Names for copies in progress: ".twinfold-XXXXXX.part" in the target's own folder.

#include <functional>
#include <string>

#include "platform/status.h"

namespace twinfold::platform {

// Calls `create` with fresh temporary names until one does not clash (`create` returns 0 or
// the errno of its attempt); `name` receives the name that was created.
Status CreateTemporary(std::string& name, const std::function<int(const std::string&)>& create);

}  // namespace twinfold::platform

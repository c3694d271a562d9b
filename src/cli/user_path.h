#pragma once
// Folder paths as the user types them on the command line.

#include <string>

namespace twinfold::cli {

// An absolute path with the links of its existing part resolved, so the engine's checks see the
// folders the user means (a source given as a link is the folder it points to).
std::string ResolvePath(const std::string& path);

}  // namespace twinfold::cli

#pragma once
// Path helpers shared by the engine, the panes and the texts. "/" is the separator.

#include <string>

namespace twinfold {

// One "/" appended unless the path is empty or already ends with one.
std::string AddBackslash(const std::string& path);
// One trailing "/" removed, except from the root "/".
std::string RemoveTrailingSlash(const std::string& path);
// Joins a folder and a name with exactly one "/".
std::string JoinPath(const std::string& folder, const std::string& name);
// A leading "~" or "~/" stands for the home folder, as in a shell; "~name" and the rest are kept.
std::string ExpandHome(const std::string& path, const std::string& home);

}  // namespace twinfold

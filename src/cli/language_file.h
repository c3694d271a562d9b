#pragma once
// A minimal reader of language files (UTF-16 little-endian text, one row per line) for
// `--lang FILE`. Lines are taken as they are; checking them is the window's business.

#include <string>
#include <vector>

namespace twinfold::cli {

// False when the file cannot be read or holds no text.
bool ReadLanguageFile(const std::string& path, std::vector<std::string>& rows);

}  // namespace twinfold::cli

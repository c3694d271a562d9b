#pragma once
// twinfold edit N: changes a task's time, days or date, note and folders.

#include <string>
#include <vector>

namespace twinfold::cli {

// The exit status: 0 changed, 1 refused (the reason printed), 2 wrong usage.
int EditCommand(const std::vector<std::string>& args);

}  // namespace twinfold::cli

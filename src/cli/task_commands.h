#pragma once
// The task commands of twinfold: list, add and remove scheduled tasks in the data file.

#include <string>
#include <vector>

namespace twinfold::cli {

// Each returns the exit status: 0 done, 1 refused (the reason printed), 2 wrong usage.
int TasksCommand(const std::vector<std::string>& args);
int AddCommand(const std::vector<std::string>& args);
int RemoveCommand(const std::vector<std::string>& args);

}  // namespace twinfold::cli

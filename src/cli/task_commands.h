#pragma once
// The task commands of twinfold: list, add and remove scheduled tasks in the data file.

#include <string>
#include <vector>

#include "common/user_interface.h"

namespace twinfold::cli {

// Each returns the exit status: 0 done, 1 refused (the reason printed), 2 wrong usage.
int TasksCommand(const std::vector<std::string>& args, UserInterface& ui);
int AddCommand(const std::vector<std::string>& args, UserInterface& ui);
int RemoveCommand(const std::vector<std::string>& args, UserInterface& ui);

}  // namespace twinfold::cli

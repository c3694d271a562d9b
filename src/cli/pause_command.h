#pragma once
// twinfold pause N... and twinfold resume N...: put tasks on pause and take them off it.

#include <string>
#include <vector>

namespace twinfold::cli {

// Each returns the exit status: 0 done, 1 refused (the reason printed), 2 wrong usage.
int PauseCommand(const std::vector<std::string>& args);
int ResumeCommand(const std::vector<std::string>& args);

}  // namespace twinfold::cli

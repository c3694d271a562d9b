#pragma once
// twinfold run and twinfold daemon: running the data file's tasks from the terminal.

#include <string>
#include <vector>

namespace twinfold::cli {

// Runs the tasks of the given numbers, or all tasks not on pause, by hand.
int RunCommand(const std::vector<std::string>& args);
// The scheduler without a window, until SIGINT or SIGTERM.
int DaemonCommand(const std::vector<std::string>& args);

}  // namespace twinfold::cli

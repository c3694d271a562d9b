#pragma once
// The task list as `twinfold tasks` prints it, which the commands that change tasks print too.

#include <cstddef>
#include <string>
#include <vector>

#include "common/program_state.h"

namespace twinfold::cli {

// Prints the heading and the rows of the tasks at `indices` (0-based; numbered from 1 as the
// list numbers them), their remaining times computed for now. `sizesCounted`: SizeO and SizeK
// hold counted sizes; otherwise the size columns say they were not counted.
void PrintTaskTable(ProgramState& state, const std::vector<size_t>& indices, bool sizesCounted);

// One line for a task: when it runs and its folder pair.
std::string TaskLine(const AListZadan& task, const ProgramState& state);

}  // namespace twinfold::cli

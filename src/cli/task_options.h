#pragma once
// What the commands that add and change tasks read from their arguments, and the checks they
// make before taking the data file's lock.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "tasks/task_fields.h"

namespace twinfold::cli {

// Each reason is printed in the language of `said`.

// How --days is written, for the usage and help texts (English).
extern const char kDaysForms[];

// Reads a --days value into the fields; false (the forms printed on stderr) when it does not
// read.
bool TakeDays(const ProgramState& said, const std::string& value, TaskFields& fields);

// The time must read HH:MM; a one-time task needs a valid date still to come. Returns the
// exit status: 0 fine, 1 a date and time already passed, 2 a time or date that does not read
// (each reason printed).
int CheckWhen(const ProgramState& said, const TaskFields& fields, bool dateTask);

// A source that is not there now would make a task that is refused at every run. False with
// the reason printed.
bool CheckSourceFolder(const ProgramState& said, const std::string& source);

// Task numbers as `tasks` shows them, 1 to `count`; false (the bad one printed) otherwise.
bool TakeTaskNumbers(const ProgramState& said, const std::vector<std::string>& args, size_t count,
                     std::set<size_t>& numbers);

}  // namespace twinfold::cli

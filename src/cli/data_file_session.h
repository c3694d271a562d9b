#pragma once
// Opening the data file for a command: where it is (--data FILE or the program folder's), and
// loading it so that a damaged or foreign file is never overwritten by a command.

#include <string>
#include <vector>

#include "common/program_state.h"
#include "common/user_interface.h"

namespace twinfold::cli {

// Takes "--data FILE" out of the arguments; the program folder's Posl.ofs otherwise.
std::string TakeDataFileOption(std::vector<std::string>& args);

// Loads the file into the state. False (the reason printed on stderr) when the file exists but
// is damaged or of another version: commands that would save must then leave it alone.
bool LoadForCommand(ProgramState& state, UserInterface& ui, const std::string& path);

}  // namespace twinfold::cli

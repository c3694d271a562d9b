#pragma once
// The help of the program and of each command, and finding -h, --help and --version among the
// arguments of any command.

#include <string>
#include <vector>

namespace twinfold::cli {

extern const char kProgramHelp[];

// The help of a command; nullptr for an unknown one.
const char* CommandHelp(const std::string& command);

// "twinfold (Velmor Twinfold) 0.1".
std::string VersionText();

enum class HelpRequest { None, Help, Version };

// Looks for -h, --help or --version among a command's arguments. The values of options that take
// one (--note -h is a note) and everything after "--" are not looked at.
HelpRequest FindHelpRequest(const std::vector<std::string>& args);

}  // namespace twinfold::cli

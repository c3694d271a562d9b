#pragma once
// Shell commands for the fixtures that set up real mounts and servers.

#include <cstdlib>
#include <string>

namespace twinfold::testing {

// The path as one word of a shell command, whatever bytes it holds.
inline std::string ShellQuoted(const std::string& path) {
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the command with its output thrown away; true when it succeeded.
inline bool RunQuietly(const std::string& command) {
    return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace twinfold::testing

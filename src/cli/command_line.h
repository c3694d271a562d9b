#pragma once
// One command's arguments, read with CLI11 the way command-line users expect (--limit-mb=5,
// bundled -nq, -- before a path that begins with a dash). The help stays the hand-written
// text each command has; a usage error prints one line naming it and where the help is, in the
// language in force (the one saved in the program folder's data file, else the locale's).

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/sync_command.h"  // the exit statuses
#include "common/program_state.h"

namespace twinfold::cli {

class CommandLine {
  public:
    explicit CommandLine(std::string command);

    CLI::App& app() { return app_; }

    // --data FILE: the data file the command works on; the program folder's when not given.
    void AddDataFileOption(std::string& path);

    // False when the arguments do not read; the error was printed.
    bool Parse(const std::vector<std::string>& args);

    // Prints "twinfold COMMAND: MESSAGE; see 'twinfold COMMAND --help'" on stderr and returns
    // the exit status of wrong usage.
    int UsageError(const std::string& message) const;
    // The same with part `part` of row `row`, %1, %2 ... filled in.
    int UsageError(int row, size_t part, std::initializer_list<std::string> values = {}) const;

    // The language the command's messages before its data file is read speak; read at the
    // first use, since most runs never need it.
    const ProgramState& Texts() const;

  private:
    std::string command_;
    CLI::App app_;
    mutable std::unique_ptr<ProgramState> texts_;
};

}  // namespace twinfold::cli

#pragma once
// Runs the built twinfold program for end-to-end tests: in the foreground with its output
// captured, or in the background to be signalled.

#include <sys/types.h>

#include <string>
#include <vector>

namespace twinfold::testing {

struct CliResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs twinfold with the arguments in `folder`, stdin from /dev/null (no terminal).
CliResult RunCli(const std::vector<std::string>& args, const std::string& folder);
// The same, but file permissions bind it even when the tests run as root (the capabilities
// that override them are dropped), so unreadable folders and files can be made.
CliResult RunCliBoundByPermissions(const std::vector<std::string>& args, const std::string& folder);

// Runs twinfold with stdin, stdout and stderr on one pseudo-terminal, typing `input`; `out`
// holds everything the terminal showed (its echo of the input too).
CliResult RunCliOnTerminal(const std::vector<std::string>& args, const std::string& folder,
                           const std::string& input);

// A twinfold process in the background, its output going to files of its own in `folder`, so
// several may run there at once.
class BackgroundCli {
  public:
    BackgroundCli(const std::vector<std::string>& args, const std::string& folder);
    ~BackgroundCli();
    // Waits up to `seconds` for the text to appear on its standard output (or error).
    bool WaitForOutput(const std::string& text, int seconds);
    bool WaitForErrors(const std::string& text, int seconds);
    // Sends the signal and waits for the exit; returns the exit status (-1 when killed).
    int Stop(int signal);
    // Waits for the exit; returns the exit status.
    int Wait();
    std::string Output() const;
    std::string Errors() const;

  private:
    pid_t pid_ = -1;
    std::string outPath_;
    std::string errPath_;
};

}  // namespace twinfold::testing

#include "cli/cli_runner.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace twinfold::testing {

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& folder,
            const std::string& outPath, const std::string& errPath,
            bool boundByPermissions = false) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (boundByPermissions && geteuid() == 0) {
        // Out of the bounding set, root's program does not get them back when it starts.
        if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0) {
            _exit(126);
        }
    }
    if (chdir(folder.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    std::string program = TWINFOLD_CLI;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

int ExitStatus(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

CliResult RunAndWait(const std::vector<std::string>& args, const std::string& folder,
                     bool boundByPermissions) {
    const std::string outPath = folder + "/.cli-out";
    const std::string errPath = folder + "/.cli-err";
    const pid_t pid = Spawn(args, folder, outPath, errPath, boundByPermissions);
    int raw = 0;
    waitpid(pid, &raw, 0);
    CliResult result{ExitStatus(raw), Slurp(outPath), Slurp(errPath)};
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return result;
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& folder) {
    return RunAndWait(args, folder, false);
}

CliResult RunCliBoundByPermissions(const std::vector<std::string>& args,
                                   const std::string& folder) {
    return RunAndWait(args, folder, true);
}

BackgroundCli::BackgroundCli(const std::vector<std::string>& args, const std::string& folder)
    : outPath_(folder + "/.daemon-out") {
    pid_ = Spawn(args, folder, outPath_, folder + "/.daemon-err");
}

BackgroundCli::~BackgroundCli() {
    if (pid_ > 0) Stop(SIGKILL);
}

bool BackgroundCli::WaitForOutput(const std::string& text, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Output().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int BackgroundCli::Stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int raw = 0;
    waitpid(pid_, &raw, 0);
    pid_ = -1;
    return ExitStatus(raw);
}

std::string BackgroundCli::Output() const {
    return Slurp(outPath_);
}

}  // namespace twinfold::testing

#include "cli/cli_runner.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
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

// The texts follow the locale: the tests read the Russian ones unless they name another
// (ScopedEnv on LC_ALL), whatever locale the tests themselves were started under.
const bool kRussianUnlessNamed = [] {
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    unsetenv("LANGUAGE");
    return true;
}();

// In the child: the folder to run in.
void EnterFolder(const std::string& folder) {
    // The run log and the mirrors' file systems stay with the test, not the user running it.
    if (getenv("XDG_STATE_HOME") == nullptr)
        setenv("XDG_STATE_HOME", (folder + "/.state").c_str(), 1);
    if (chdir(folder.c_str()) != 0) _exit(127);
}

// In the child: becomes twinfold with the arguments.
[[noreturn]] void ExecTwinfold(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // A test run as another user names a copy that user can reach (the build may be in a
    // private folder).
    const char* copy = getenv("TWINFOLD_TEST_PROGRAM");
    std::string program = copy != nullptr ? copy : TWINFOLD_CLI;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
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
    EnterFolder(folder);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    ExecTwinfold(args);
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

CliResult RunCliOnTerminal(const std::vector<std::string>& args, const std::string& folder,
                           const std::string& input) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        EnterFolder(folder);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        if (slave > 2) close(slave);
        ExecTwinfold(args);
    }
    close(slave);
    // The line discipline keeps the typed line until the program reads it.
    [[maybe_unused]] const ssize_t typed = write(master, input.data(), input.size());
    CliResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) break;  // EIO once the program has closed the terminal
        result.out.append(buffer, static_cast<size_t>(got));
    }
    close(master);
    kill(pid, SIGKILL);  // only when it outlived the deadline
    int raw = 0;
    waitpid(pid, &raw, 0);
    result.status = ExitStatus(raw);
    return result;
}

BackgroundCli::BackgroundCli(const std::vector<std::string>& args, const std::string& folder) {
    std::string name = folder + "/.background-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd >= 0) close(fd);
    outPath_ = name;
    errPath_ = name + ".err";
    pid_ = Spawn(args, folder, outPath_, errPath_);
}

BackgroundCli::~BackgroundCli() {
    if (pid_ > 0) Stop(SIGKILL);
    unlink(outPath_.c_str());
    unlink(errPath_.c_str());
}

namespace {

bool WaitFor(const std::function<std::string()>& read, const std::string& text, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (read().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

bool BackgroundCli::WaitForOutput(const std::string& text, int seconds) {
    return WaitFor([this] { return Output(); }, text, seconds);
}

bool BackgroundCli::WaitForErrors(const std::string& text, int seconds) {
    return WaitFor([this] { return Errors(); }, text, seconds);
}

int BackgroundCli::Wait() {
    if (pid_ <= 0) return -1;
    int raw = 0;
    waitpid(pid_, &raw, 0);
    pid_ = -1;
    return ExitStatus(raw);
}

std::string BackgroundCli::Errors() const {
    return Slurp(errPath_);
}

int BackgroundCli::Stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    return Wait();
}

std::string BackgroundCli::Output() const {
    return Slurp(outPath_);
}

}  // namespace twinfold::testing

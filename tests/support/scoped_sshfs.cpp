#include "support/scoped_sshfs.h"

#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace twinfold::testing {

namespace {

std::string Quoted(const std::string& path) {
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool Run(const std::string& command) {
    return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

// A port of 127.0.0.1 nobody listens on now.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool Listening(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return up;
}

}  // namespace

std::unique_ptr<ScopedSshfs> ScopedSshfs::Serve(const std::string& served, const std::string& at,
                                                std::string& why, Account account) {
    if (geteuid() != 0) {
        why = "serving a share over SSH needs root";
        return nullptr;
    }
    if (!Run("command -v sshfs && command -v ssh-keygen && test -x /usr/sbin/sshd")) {
        why = "sshfs or openssh-server is not installed";
        return nullptr;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        why = "/dev/fuse is missing";
        return nullptr;
    }
    std::unique_ptr<ScopedSshfs> share(new ScopedSshfs);
    char pattern[] = "/tmp/twinfold-sshd-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        why = "no folder for the server's keys";
        return nullptr;
    }
    share->work_ = pattern;
    share->at_ = at;
    share->served_ = served;
    share->user_ = account == Account::Root ? "root" : "nobody";
    if (account == Account::Ordinary) {
        Run("chown -R nobody: " + Quoted(served));
        // The account must reach the served folder through the test's private folders.
        for (std::string at = served; at.size() > 1; at = at.substr(0, at.rfind('/')))
            Run("chmod o+x " + Quoted(at));
    }
    const std::string& work = share->work_;
    const int port = FreePort();
    share->port_ = std::to_string(port);
    if (port < 0 ||
        !Run("ssh-keygen -q -t ed25519 -N '' -f " + Quoted(work + "/host") +
             " && ssh-keygen -q -t ed25519 -N '' -f " + Quoted(work + "/user") + " && cp " +
             Quoted(work + "/user.pub") + " " + Quoted(work + "/keys") + " && chmod 755 " +
             Quoted(work) + " && chmod 644 " + Quoted(work + "/keys") + " && mkdir -p /run/sshd")) {
        why = "could not make the test's keys";
        return nullptr;
    }
    std::ofstream(work + "/sshd_config")
        << "Port " << port << "\nListenAddress 127.0.0.1\nHostKey " << work << "/host\n"
        << "AuthorizedKeysFile " << work << "/keys\nPasswordAuthentication no\n"
        << "PermitRootLogin prohibit-password\nStrictModes no\nUsePAM no\n"
        << "PidFile " << work << "/sshd.pid\nSubsystem sftp internal-sftp\n"
        << "ForceCommand internal-sftp\n";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-f", (work + "/sshd_config").c_str(), "-E",
              (work + "/sshd.log").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    share->sshdPid_ = pid;
    for (int i = 0; i < 200 && !Listening(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    share->source_ = share->user_ + "@127.0.0.1:" + served;
    if (!share->Mount(why)) return nullptr;
    return share;
}

bool ScopedSshfs::Mount(std::string& why) {
    if (!Run("sshfs -p " + port_ + " -o IdentityFile=" + Quoted(work_ + "/user") +
             " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes " +
             Quoted(source_) + " " + Quoted(at_))) {
        why = "sshfs could not mount the test's share";
        return false;
    }
    mounted_ = true;
    return true;
}

bool ScopedSshfs::Remount(std::string& why) {
    Run("fusermount -u " + Quoted(at_));
    mounted_ = false;
    // Another FUSE mount meanwhile takes the anonymous device number the share had.
    char other[] = "/tmp/twinfold-other-XXXXXX";
    if (mkdtemp(other) == nullptr) {
        why = "no folder for another mount";
        return false;
    }
    const std::string between = other;
    const bool otherMounted =
        Run("sshfs -p " + port_ + " -o IdentityFile=" + Quoted(work_ + "/user") +
            " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes " +
            Quoted(user_ + "@127.0.0.1:" + work_) + " " + Quoted(between));
    const bool mounted = Mount(why);
    if (otherMounted) Run("fusermount -u " + Quoted(between));
    rmdir(between.c_str());
    return mounted;
}

void ScopedSshfs::Detach() {
    // The connection drops (the client dies), then the mount point is let go.
    Run("pkill -KILL -f -- " + Quoted("sshfs .* " + at_ + "$"));
    Run("fusermount -u -z " + Quoted(at_));
    mounted_ = false;
}

ScopedSshfs::~ScopedSshfs() {
    if (mounted_) Run("fusermount -u " + Quoted(at_) + " || fusermount -u -z " + Quoted(at_));
    if (sshdPid_ > 0) {
        kill(sshdPid_, SIGTERM);
        waitpid(sshdPid_, nullptr, 0);
    }
    if (!work_.empty()) Run("rm -rf " + Quoted(work_));
}

}  // namespace twinfold::testing

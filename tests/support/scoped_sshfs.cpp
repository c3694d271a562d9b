#include "support/scoped_sshfs.h"

#include "support/shell_command.h"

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

// A port of 127.0.0.1 nobody listens on now.
int FreePort() {
    // Binding port 0, which sin_port holds after value-initialisation, makes the kernel choose an
    // unused port; getsockname reads it back. Any failure returns -1.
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

// A successful connect means something now accepts on the port; the probe is closed at once.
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
    if (!RunQuietly("command -v sshfs && command -v ssh-keygen && test -x /usr/sbin/sshd")) {
        why = "sshfs or openssh-server is not installed";
        return nullptr;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        why = "/dev/fuse is missing";
        return nullptr;
    }
    // From here on, returning null destroys share, whose destructor undoes whatever was already
    // set up.
    std::unique_ptr<ScopedSshfs> share(new ScopedSshfs);
    char pattern[] = "/tmp/twinfold-sshd-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        why = "no folder for the server's keys";
        return nullptr;
    }
    share->work_ = pattern;
    share->at_ = at;
    share->served_ = served;
    // Ordinary logs in as "nobody"; Root logs in as root.
    share->user_ = account == Account::Root ? "root" : "nobody";
    if (account == Account::Ordinary) {
        RunQuietly("chown -R nobody: " + ShellQuoted(served));
        // The account must reach the served folder through the test's private folders.
        for (std::string at = served; at.size() > 1; at = at.substr(0, at.rfind('/')))
            RunQuietly("chmod o+x " + ShellQuoted(at));
    }
    const std::string& work = share->work_;
    const int port = FreePort();
    share->port_ = std::to_string(port);
    // Both keys have empty passphrases, so BatchMode logins work; the user's public key becomes
    // the only authorized key. The 755 and 644 modes let "nobody" read it, and sshd needs
    // /run/sshd to exist.
    if (port < 0 ||
        !RunQuietly("ssh-keygen -q -t ed25519 -N '' -f " + ShellQuoted(work + "/host") +
                    " && ssh-keygen -q -t ed25519 -N '' -f " + ShellQuoted(work + "/user") +
                    " && cp " + ShellQuoted(work + "/user.pub") + " " +
                    ShellQuoted(work + "/keys") + " && chmod 755 " + ShellQuoted(work) +
                    " && chmod 644 " + ShellQuoted(work + "/keys") + " && mkdir -p /run/sshd")) {
        why = "could not make the test's keys";
        return nullptr;
    }
    // ForceCommand internal-sftp limits every login to SFTP, which is all sshfs needs.
    // PasswordAuthentication no and prohibit-password leave key login as the only way in, root
    // included.
    std::ofstream(work + "/sshd_config")
        << "Port " << port << "\nListenAddress 127.0.0.1\nHostKey " << work << "/host\n"
        << "AuthorizedKeysFile " << work << "/keys\nPasswordAuthentication no\n"
        << "PermitRootLogin prohibit-password\nStrictModes no\nUsePAM no\n"
        << "PidFile " << work << "/sshd.pid\nSubsystem sftp internal-sftp\n"
        << "ForceCommand internal-sftp\n";
    const pid_t pid = fork();
    if (pid == 0) {
        // -D keeps sshd in the foreground as this child, so sshdPid_ is the server itself and the
        // destructor can stop and reap it.
        execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-f", (work + "/sshd_config").c_str(), "-E",
              (work + "/sshd.log").c_str(), static_cast<char*>(nullptr));
        // _exit ends a child whose exec failed without running the parent's exit handlers or
        // flushing its copied buffers.
        _exit(127);
    }
    share->sshdPid_ = pid;
    // The wait lasts at most 200 × 10 ms = 2 s and fails nothing by itself; a server that never
    // came up shows as Mount failing.
    for (int i = 0; i < 200 && !Listening(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    share->source_ = share->user_ + "@127.0.0.1:" + served;
    if (!share->Mount(why)) return nullptr;
    return share;
}

bool ScopedSshfs::Mount(std::string& why) {
    // The host key is not checked and no known_hosts is kept, since the host key is made fresh for
    // each test.
    if (!RunQuietly(
            "sshfs -p " + port_ + " -o IdentityFile=" + ShellQuoted(work_ + "/user") +
            " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes " +
            ShellQuoted(source_) + " " + ShellQuoted(at_))) {
        why = "sshfs could not mount the test's share";
        return false;
    }
    mounted_ = true;
    return true;
}

bool ScopedSshfs::Remount(std::string& why) {
    RunQuietly("fusermount -u " + ShellQuoted(at_));
    mounted_ = false;
    // Another FUSE mount meanwhile takes the anonymous device number the share had.
    char other[] = "/tmp/twinfold-other-XXXXXX";
    if (mkdtemp(other) == nullptr) {
        why = "no folder for another mount";
        return false;
    }
    const std::string between = other;
    const bool otherMounted = RunQuietly(
        "sshfs -p " + port_ + " -o IdentityFile=" + ShellQuoted(work_ + "/user") +
        " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes " +
        ShellQuoted(user_ + "@127.0.0.1:" + work_) + " " + ShellQuoted(between));
    // The share is mounted again while the other mount still holds the old device number; the
    // other mount is let go only afterwards.
    const bool mounted = Mount(why);
    if (otherMounted) RunQuietly("fusermount -u " + ShellQuoted(between));
    rmdir(between.c_str());
    return mounted;
}

void ScopedSshfs::Detach() {
    // The connection drops (the client dies), then the mount point is let go.
    RunQuietly("pkill -KILL -f -- " + ShellQuoted("sshfs .* " + at_ + "$"));
    // -z detaches the mount point at once even though it is busy or its client is gone.
    RunQuietly("fusermount -u -z " + ShellQuoted(at_));
    mounted_ = false;
}

ScopedSshfs::~ScopedSshfs() {
    if (mounted_)
        RunQuietly("fusermount -u " + ShellQuoted(at_) + " || fusermount -u -z " +
                   ShellQuoted(at_));
    if (sshdPid_ > 0) {
        // waitpid reaps the stopped sshd so it leaves no zombie.
        kill(sshdPid_, SIGTERM);
        waitpid(sshdPid_, nullptr, 0);
    }
    if (!work_.empty()) RunQuietly("rm -rf " + ShellQuoted(work_));
}

}  // namespace twinfold::testing

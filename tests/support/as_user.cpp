/*
 * Runs a test body as an unprivileged user. The folder tree is first handed to that user, then a
 * forked child drops its groups, group id and user id, runs the body, and writes the body's text
 * into a pipe, which the parent reads to the end before reaping the child.
 */
#include "support/as_user.h"

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace twinfold::testing {

namespace {

constexpr uid_t kUser = 65534;  // nobody
constexpr gid_t kGroup = 65534;

// An nftw callback. lchown changes a symlink itself rather than its target, and a nonzero return
// stops the walk, so RunAsUser then reports the folder.
int GiveAway(const char* path, const struct stat*, int, struct FTW*) {
    return lchown(path, kUser, kGroup) == 0 ? 0 : 1;
}

}  // namespace

bool CanRunAsUser() {
    return geteuid() == 0;
}

std::string RunAsUser(const std::string& folder, const std::function<std::string()>& body) {
    // FTW_PHYS keeps the walk from following symlinks; 32 caps the descriptors nftw holds open.
    if (nftw(folder.c_str(), GiveAway, 32, FTW_PHYS) != 0) return "cannot give away " + folder;
    int channel[2];
    if (pipe(channel) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        close(channel[0]);
        std::string result;
        // Groups and group id are dropped first, because once the user id is no longer root the
        // process may no longer change them.
        if (setgroups(0, nullptr) != 0 || setresgid(kGroup, kGroup, kGroup) != 0 ||
            setresuid(kUser, kUser, kUser) != 0) {
            result = "cannot drop privileges";
        } else {
            result = body();
        }
        const char* at = result.data();
        size_t left = result.size();
        // write may take fewer bytes than asked, so the loop resumes where it stopped; an error
        // drops the rest of the text.
        while (left > 0) {
            const ssize_t written = write(channel[1], at, left);
            if (written <= 0) break;
            at += written;
            left -= static_cast<size_t>(written);
        }
        // _exit skips the atexit handlers and static destructors inherited from the test process.
        _exit(0);
    }
    // The parent closes its write end so that read returns 0 once the child has closed its own.
    close(channel[1]);
    std::string result;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(channel[0], buffer, sizeof buffer);
        if (got <= 0) break;
        result.append(buffer, static_cast<size_t>(got));
    }
    close(channel[0]);
    int raw = 0;
    waitpid(pid, &raw, 0);
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) result += " (the child did not end cleanly)";
    return result;
}

}  // namespace twinfold::testing

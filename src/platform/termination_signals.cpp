#include "platform/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace twinfold::platform {

namespace {

constexpr int kSignals[3] = {SIGTERM, SIGHUP, SIGINT};

// A signal handler can reach nothing but a global; it is set while an instance lives.
std::atomic<int> gWriteFd{-1};

void OnSignal(int signal) {
    // The handler can interrupt code that is about to read errno, and write may change it, so
    // errno is put back.
    const int saved = errno;
    const int fd = gWriteFd.load();
    const char byte = static_cast<char>(signal);
    if (fd >= 0) (void)!::write(fd, &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    int fds[2];
    // Non-blocking so that the handler never stalls when the pipe is full; a signal that does not
    // fit is dropped.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        status_ = Status::Fail(errno);
        return;
    }
    read_.Reset(fds[0]);
    write_.Reset(fds[1]);
    int expected = -1;
    if (!gWriteFd.compare_exchange_strong(expected, write_.get())) {
        status_ = Status::Fail(EBUSY);
        read_.Reset();
        write_.Reset();
        return;
    }
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &previous_[i]);
    installed_ = true;
}

TerminationSignals::~TerminationSignals() {
    if (!installed_) return;
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    gWriteFd = -1;
}

int TerminationSignals::Take() {
    char byte = 0;
    if (!read_.valid() || ::read(read_.get(), &byte, 1) != 1) return 0;
    return static_cast<unsigned char>(byte);
}

}  // namespace twinfold::platform

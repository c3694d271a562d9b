#pragma once
// SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl-C) turned into bytes on a pipe,
// so that the program ends cleanly from its own event loop, saving first, rather than inside a
// signal handler or not at all.

#include <csignal>

#include "platform/status.h"
#include "platform/unique_fd.h"

namespace twinfold::platform {

class TerminationSignals {
  public:
    // Catches the signals until destroyed (one instance at a time; a second one fails with
    // EBUSY and catches nothing).
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    Status status() const { return status_; }
    // Readable when a signal came; -1 when the signals could not be caught.
    int ReadFd() const { return read_.get(); }
    // The signal that came, or 0 when none is waiting.
    int Take();

  private:
    Status status_;
    bool installed_ = false;
    UniqueFd read_;
    UniqueFd write_;
    struct sigaction previous_[3] = {};
};

}  // namespace twinfold::platform

#pragma once
// The result of one operating-system operation: 0 or the errno it failed with, or the program's
// own code for a path that holds something other than the regular file it must be.

#include <string>

namespace twinfold::platform {

struct Status {
    // Not an errno: a FIFO, a socket or a device where a regular file of the program's own
    // belongs (opening one for writing would block, or write into a device).
    static constexpr int kNotRegularFile = -1;
    // Not an errno: a verified copy read back from the drive differed from its source, again
    // after one more copy, while the source itself read the same.
    static constexpr int kReadsBackWrong = -2;

    int error = 0;
    // A copy failed reading its source, not writing its target: the failure is the source's.
    bool inSource = false;

    static Status Ok() { return {}; }
    static Status Fail(int err) {
        Status status;
        status.error = err;
        return status;
    }
    static Status FailInSource(int err) {
        Status status = Fail(err);
        status.inSource = true;
        return status;
    }
    static Status NotRegularFile() { return Fail(kNotRegularFile); }
    bool ok() const { return error == 0; }
    explicit operator bool() const { return ok(); }
    // The system's own reason, e.g. "No space left on device".
    std::string Message() const;
};

}  // namespace twinfold::platform

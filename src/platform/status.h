#pragma once
// The result of one operating-system operation: 0 or the errno it failed with.

#include <string>

namespace twinfold::platform {

struct Status {
    int error = 0;

    static Status Ok() { return {}; }
    static Status Fail(int err) { return Status{err}; }
    bool ok() const { return error == 0; }
    explicit operator bool() const { return ok(); }
    // The system's own reason, e.g. "No space left on device".
    std::string Message() const;
};

}  // namespace twinfold::platform

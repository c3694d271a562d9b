#include "platform/status.h"

#include <cstring>

namespace twinfold::platform {

std::string Status::Message() const {
    if (error == 0) return {};
    if (error == kNotRegularFile) return "Not a regular file";
    if (error == kReadsBackWrong) return "Copy does not read back as written";
    char buffer[256];
    // GNU strerror_r returns the text; the XSI one fills the buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return strerror_r(error, buffer, sizeof buffer);
#else
    if (strerror_r(error, buffer, sizeof buffer) != 0) return "error " + std::to_string(error);
    return buffer;
#endif
}

}  // namespace twinfold::platform

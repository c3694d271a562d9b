/*
 * Builds, writes and removes the desktop entry that starts the program at login. The executable
 * path is first quoted as one Exec argument, then escaped as a string value, and the file is
 * written atomically after its folders are made.
 */
#include "platform/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>

#include "platform/file_io.h"
#include "platform/places.h"

namespace twinfold::platform {

namespace {

// A desktop-entry string value: backslash and line breaks written as escapes.
std::string EscapeValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// One argument of Exec: in double quotes, with the characters that stay special there
// backslash-escaped, and % doubled (field codes).
std::string QuoteArgument(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
        if (c == '%') out += '%';
    }
    return out + "\"";
}

Status MakeFolder(const std::string& path) {
    // An existing folder counts as made; new ones get mode 0700.
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return Status::Ok();
    return Status::Fail(errno);
}

}  // namespace

std::string AutoStartEntryPath() {
    return ConfigHomeDir() + "/autostart/Velmor Twinfold.desktop";
}

std::string AutoStartEntryText(const std::string& executable, const std::string& programDir) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Velmor Twinfold\n"
           "Exec=" +
           EscapeValue(QuoteArgument(executable)) + "\nPath=" + EscapeValue(programDir) + "\n";
}

Status WriteAutoStartEntry(const std::string& path, const std::string& executable,
                           const std::string& programDir) {
    const size_t slash = path.rfind('/');
    // Only the entry's folder and the one above it are made, e.g. for X/autostart/e.desktop first
    // X, then X/autostart. A path whose only slash is its first byte makes none.
    if (slash != std::string::npos && slash > 0) {
        const std::string folder = path.substr(0, slash);
        const size_t parentSlash = folder.rfind('/');
        if (parentSlash != std::string::npos && parentSlash > 0)
            if (Status made = MakeFolder(folder.substr(0, parentSlash)); !made.ok()) return made;
        if (Status made = MakeFolder(folder); !made.ok()) return made;
    }
    const std::string text = AutoStartEntryText(executable, programDir);
    return WriteFileAtomically(
        path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Status RemoveAutoStartEntry(const std::string& path) {
    // A missing entry counts as removed; any other failure returns errno.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return Status::Ok();
    return Status::Fail(errno);
}

}  // namespace twinfold::platform

/*
 * Walks the text byte by byte. Printable ASCII is copied, the backslash doubled and control bytes
 * escaped; a non-ASCII byte either starts a complete, well-formed UTF-8 sequence, which is copied
 * whole, or is escaped alone.
 */
#include "common/display_name.h"

#include <cstdint>
#include <cstdio>

namespace twinfold {

namespace {

// Length of the valid UTF-8 sequence starting at `i`, or 0.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    size_t length = 0;
    uint32_t minimum = 0;
    uint32_t code = 0;
    // Lead bytes C0, C1 and F5 and above are rejected outright; overlong forms after E0 or F0 are
    // caught by the minimum below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void AppendEscaped(std::string& out, uint8_t byte) {
    char buffer[5];
    // Five bytes hold the four characters of \xNN and the terminating NUL.
    std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
    out += buffer;
}

}  // namespace

std::string EscapeForDisplay(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if (byte == '\\') {
            out += "\\\\";
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendEscaped(out, byte);
            ++i;
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
        } else if (const size_t length = Utf8SequenceLength(text, i); length != 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // An invalid sequence escapes only its first byte and resumes at the next, so its
            // stray continuation bytes are escaped one by one as well.
            AppendEscaped(out, byte);
            ++i;
        }
    }
    return out;
}

}  // namespace twinfold

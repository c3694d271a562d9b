/*
 * Turns message-box text into terminal lines: each carriage return becomes a line break, and each
 * line is stripped of leading and trailing spaces and escaped for display.
 */
#include "cli/display_text.h"

namespace twinfold::cli {

std::string BoxTextForTerminal(std::string_view text) {
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\r', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        // The start != 0 test keeps the break after a first line that ended up empty.
        if (!out.empty() || start != 0) out += '\n';
        out += EscapeForDisplay(line);
        start = end + 1;
    }
    return out;
}

}  // namespace twinfold::cli

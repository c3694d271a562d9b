#include "cli/task_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "cli/display_text.h"
#include "common/text_helpers.h"
#include "engine/file_ops.h"
#include "platform/clock.h"
#include "tasks/schedule.h"
#include "tasks/task_text.h"

namespace twinfold::cli {

namespace {

// Pads UTF-8 text with spaces to `width` characters.
std::string PadRight(const std::string& text, int width) {
    const int length = Utf8Length(text);
    return length >= width ? text : text + std::string(static_cast<size_t>(width - length), ' ');
}

std::string PadLeft(const std::string& text, int width) {
    const int length = Utf8Length(text);
    return length >= width ? text : std::string(static_cast<size_t>(width - length), ' ') + text;
}

// The time left with its units: "6 d 23 h 05 min", "2 h 00 min", "14 min 24 s"; a passed
// one-time task reads "3 h 10 min ago".
std::string RemainingWithUnits(double ostal) {
    const auto seconds = static_cast<int64_t>(std::fabs(ostal) * 86400.0);
    const int64_t days = seconds / 86400, hours = seconds % 86400 / 3600,
                  minutes = seconds % 3600 / 60;
    const auto two = [](int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    std::string text;
    if (days > 0) {
        text = std::to_string(days) + " d " + two(hours) + " h " + two(minutes) + " min";
    } else if (hours > 0) {
        text = std::to_string(hours) + " h " + two(minutes) + " min";
    } else {
        text = std::to_string(minutes) + " min " + two(seconds % 60) + " s";
    }
    return ostal < 0 ? text + " ago" : text;
}

std::string SizeCell(int64_t size, bool counted) {
    if (!counted) return "not counted";
    return size < 0 ? "no folder" : FormatMegabytes(size);
}

}  // namespace

std::string TaskLine(const AListZadan& task, const LanguageTable& language) {
    return FormatTaskWhen(task, language) + "  " +
           EscapeForDisplay(PairText(task.Otkuda, task.Kuda, true));
}

void PrintTaskTable(ProgramState& state, const std::vector<size_t>& indices, bool sizesCounted) {
    const TDateTime now = platform::SystemClock().Now();
    constexpr int kColumns = 7;
    using Row = std::array<std::string, kColumns>;
    // Numbers and sizes are right-aligned.
    constexpr std::array<bool, kColumns> kRight = {true, false, true, true, true, false, false};
    std::vector<Row> rows{{"#", "When", "Remaining", "Source, MB", "Dest, MB", "Folders", "Note"}};
    for (size_t i : indices) {
        AListZadan& task = *state.TaskList[i];
        RecalcRemaining(task, now);
        rows.push_back({std::to_string(i + 1), FormatTaskWhen(task, state.Language),
                        task.NaPause ? "on pause" : RemainingWithUnits(task.Ostal),
                        SizeCell(task.SizeO, sizesCounted), SizeCell(task.SizeK, sizesCounted),
                        EscapeForDisplay(PairText(task.Otkuda, task.Kuda, true)),
                        EscapeForDisplay(task.Prim)});
    }
    std::array<int, kColumns> widths{};
    for (const Row& row : rows) {
        for (int c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], Utf8Length(row[c]));
    }
    for (const Row& row : rows) {
        std::string line;
        for (int c = 0; c < kColumns; ++c) {
            if (c > 0) line += "  ";
            line += kRight[c] ? PadLeft(row[c], widths[c]) : PadRight(row[c], widths[c]);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
    }
}

}  // namespace twinfold::cli

/*
 * Formats tasks as a plain text table and as one-line summaries. PrintTaskTable first builds every
 * cell as a string, heading row included, then measures each column's widest cell in UTF-8
 * characters and pads every cell to that width, with two spaces between columns. Each task's
 * remaining time is recomputed against a single clock reading before its row is built. Paths and
 * notes go through EscapeForDisplay before they are measured.
 */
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
    // Counting characters rather than bytes keeps Cyrillic text aligned. Text already at or past
    // the width is returned unchanged, never cut.
    const int length = Utf8Length(text);
    return length >= width ? text : text + std::string(static_cast<size_t>(width - length), ' ');
}

std::string PadLeft(const std::string& text, int width) {
    const int length = Utf8Length(text);
    return length >= width ? text : std::string(static_cast<size_t>(width - length), ' ') + text;
}

// The window's rows: the column headings, the size unit, "На паузе".
constexpr int kWhenRow = 44;
constexpr int kRemainingRow = 45;
constexpr int kSourceRow = 78;
constexpr int kDestinationRow = 79;
constexpr int kNoteRow = 80;
constexpr int kPausedRow = 84;
constexpr int kPathsRow = 86;
constexpr int kMegabytesRow = 115;

// A size that was not counted shows part 0 of the size-cell row, a negative counted size shows
// part 1, and any other size is formatted in megabytes.
std::string SizeCell(const ProgramState& state, int64_t size, bool counted) {
    const std::string words = state.Language.LangText(kSizeCellRow);
    if (!counted) return RowPart(words, 0);
    return size < 0 ? RowPart(words, 1) : FormatMegabytes(size, state.Formats);
}

// The time left with its units and the date and time of the run, as the window's list shows it.
std::string RemainingCell(const ProgramState& state, const AListZadan& task, TDateTime now) {
    // When FormatNextRun gives nothing, only the remaining text is shown, with no empty brackets.
    std::string text = FormatRemaining(task, state.Language, state.Formats);
    const std::string next = FormatNextRun(task, now, state.Formats);
    return next.empty() ? text : text + "  (" + next + ")";
}

}  // namespace

std::string TaskLine(const AListZadan& task, const ProgramState& state) {
    return FormatTaskWhen(task, state.Language, state.Formats) + "  " +
           EscapeForDisplay(PairText(task.Otkuda, task.Kuda, true));
}

void PrintTaskTable(ProgramState& state, const std::vector<size_t>& indices, bool sizesCounted) {
    // The clock is read once, so every row is computed against the same moment.
    const TDateTime now = platform::SystemClock().Now();
    constexpr int kColumns = 7;
    using Row = std::array<std::string, kColumns>;
    // Numbers and sizes are right-aligned.
    constexpr std::array<bool, kColumns> kRight = {true, false, true, true, true, false, false};
    const LanguageTable& language = state.Language;
    // The unit is appended to both size headings after a comma.
    const std::string megabytes = ", " + language.LangText(kMegabytesRow);
    std::vector<Row> rows{{"#", language.LangText(kWhenRow), language.LangText(kRemainingRow),
                           language.LangText(kSourceRow) + megabytes,
                           language.LangText(kDestinationRow) + megabytes,
                           language.LangText(kPathsRow), language.LangText(kNoteRow)}};
    for (size_t i : indices) {
        AListZadan& task = *state.TaskList[i];
        // RecalcRemaining updates the task itself, which is why the state is taken by non-const
        // reference.
        RecalcRemaining(task, now);
        rows.push_back(
            {std::to_string(i + 1), FormatTaskWhen(task, language, state.Formats),
             task.NaPause ? language.LangText(kPausedRow) : RemainingCell(state, task, now),
             SizeCell(state, task.SizeO, sizesCounted), SizeCell(state, task.SizeK, sizesCounted),
             EscapeForDisplay(PairText(task.Otkuda, task.Kuda, true)),
             EscapeForDisplay(task.Prim)});
    }
    std::array<int, kColumns> widths{};
    for (const Row& row : rows) {
        // The heading row is measured too, so a column is never narrower than its heading.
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

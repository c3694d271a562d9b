/*
 * Builds the user-facing strings of a run from numbered language-table rows: the confirmation list
 * of counts and sizes, the one-line counts summary, placeholder filling, and the history line of a
 * run. ResultText sits on top, choosing pieces by the outcome's result and calling SettledMessage,
 * CountsText, HeldDeletionsText, VersionsKeptText and the failed-count helper. It joins them with
 * "  -  ". Wording comes from the language file through LangText; the numbers are placed by string
 * concatenation, FillIn or VersionsKeptText.
 */
#include "engine/run_texts.h"

#include "common/text_helpers.h"

namespace twinfold {

namespace {

// Fifteen spaces padding each confirmation line on both sides.
const std::string kIndent(15, ' ');
constexpr int kInterruptedRow = 130;  // "Синхронизация прервана"
constexpr int kIdenticalRow = 131;    // "Папки идентичны"
constexpr int kVersionsKeptRow = 260;

// "не удалось = 3", or empty when nothing failed.
std::string FailedCountText(const LanguageTable& language, const RunOutcome& outcome) {
    // An empty result lets callers skip the failure part entirely when every entry succeeded.
    if (outcome.FailureCount() == 0) return {};
    return language.LangText(kFailedCountRow) + " = " + std::to_string(outcome.FailureCount());
}

}  // namespace

std::string ConfirmationText(const LanguageTable& language, const RunCounts& counts,
                             const TextFormats& formats) {
    // One padded line per category: count, dash, the row's label and the size in parentheses.
    auto line = [&](int32_t count, int row, int64_t bytes) {
        return kIndent + std::to_string(count) + "  -  " + language.LangText(row) +
               SizeInParentheses(bytes, language, formats) + kIndent;
    };
    // The heading is followed by two carriage returns and each category line by one, giving a
    // blank line under the heading.
    return language.LangText(133) + ": " + "\r\r" + line(counts.kud, 134, counts.kudRzm) + "\r" +
           line(counts.kei, 135, counts.keiRzm) + "\r" + line(counts.kzm, 136, counts.kzmRzm);
}

std::string CountsText(const LanguageTable& language, const RunCounts& counts,
                       const TextFormats& formats) {
    // One "label = count (size)" part; the three parts are joined with ", ".
    auto part = [&](int row, int32_t count, int64_t bytes) {
        return language.LangText(row) + " = " + std::to_string(count) +
               SizeInParentheses(bytes, language, formats);
    };
    return part(142, counts.kud, counts.kudRzm) + ", " + part(143, counts.kei, counts.keiRzm) +
           ", " + part(144, counts.kzm, counts.kzmRzm);
}

std::string VersionsKeptText(const LanguageTable& language, int64_t count) {
    std::string text = language.LangText(kVersionsKeptRow);
    const std::string number = std::to_string(count);
    // Only the first "%1" is replaced, e.g. a row "kept: %1" with count 3 gives "kept: 3".
    const size_t mark = text.find("%1");
    // A row lacking the mark still shows the count, e.g. "3 kept".
    if (mark == std::string::npos) return number + " " + text;
    return text.replace(mark, 2, number);
}

std::string HeldDeletionsText(const LanguageTable& language, int64_t count) {
    // Unlike VersionsKeptText, a row without "%1" comes back with no number at all.
    return FillIn(language.LangText(kDeletionsHeldRow), {std::to_string(count)});
}

std::string FillIn(std::string text, const std::vector<std::string>& values) {
    // Right to left, so "%1" never eats the start of "%10".
    for (size_t i = values.size(); i > 0; --i) {
        const std::string mark = "%" + std::to_string(i);
        for (size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + values[i - 1].size())) {
            text.replace(at, mark.size(), values[i - 1]);
        }
    }
    return text;
}

std::string SettledMessage(const LanguageTable& language, const RunOutcome& outcome) {
    // Only the three settled results yield text; Running, Done and Interrupted give an empty
    // string.
    switch (outcome.result) {
        case RunResult::Refused:
            // A refusal's reason is shown verbatim, not looked up in the language table.
            return outcome.reason;
        case RunResult::Identical:
            return language.LangText(kIdenticalRow);
        case RunResult::NothingToDo:
            // Yields an empty string when no entry failed.
            return FailedCountText(language, outcome);
        default:
            return {};
    }
}

std::string ResultText(const LanguageTable& language, const std::string& pairText,
                       const RunOutcome& outcome, const TextFormats& formats) {
    const std::string dash = "  -  ";
    // Running shows just the pair, and Refused the pair and reason without notices; the other
    // settled results add their notices, while Done and Interrupted fall through to the full
    // report.
    switch (outcome.result) {
        case RunResult::Running:
            return pairText;
        case RunResult::Refused:
            return pairText + dash + SettledMessage(language, outcome);
        case RunResult::Identical:
        case RunResult::NothingToDo: {
            std::string result = pairText + dash + SettledMessage(language, outcome);
            for (const std::string& notice : outcome.notices) result += dash + notice;
            return result;
        }
        case RunResult::Done:
        case RunResult::Interrupted:
            break;
    }
    std::string result = pairText;
    // "Identical" takes precedence over the interrupted text, so an interrupted run whose folders
    // matched is reported as identical.
    if (outcome.foldersIdentical) {
        result += dash + language.LangText(kIdenticalRow);
    } else if (outcome.result == RunResult::Interrupted) {
        result +=
            dash + (outcome.reason.empty() ? language.LangText(kInterruptedRow) : outcome.reason);
    }
    if (outcome.heldDeletions > 0)
        result += dash + HeldDeletionsText(language, outcome.heldDeletions);
    result += dash + CountsText(language, outcome.done, formats);
    // The failure count joins the counts with ", " rather than the dash, e.g. "...counts...,
    // <failed row> = 2".
    if (outcome.FailureCount() != 0) result += ", " + FailedCountText(language, outcome);
    if (outcome.versionsKept > 0) result += dash + VersionsKeptText(language, outcome.versionsKept);
    for (const std::string& notice : outcome.notices) result += dash + notice;
    return result;
}

}  // namespace twinfold

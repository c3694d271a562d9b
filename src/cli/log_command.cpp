/*
 * Implements twinfold log. It parses --failures and --since, asks the run log in the state folder
 * for its records from that day on, and prints one line per run in the language in force. Each
 * line is followed by the run's notices, its version pruning and, with --failures, each failed
 * entry. Result and starter words are kept in English in the log and are mapped by position onto
 * parts of language rows; words it does not know pass through unchanged. A restore gets its own
 * label and counts only the entries it brought back.
 */
#include "cli/log_command.h"

#include <cstdio>
#include <iterator>
#include <optional>

#include "cli/command_language.h"
#include "cli/command_line.h"
#include "cli/command_rows.h"
#include "cli/display_text.h"
#include "cli/exit_status.h"
#include "cli/sync_command.h"
#include "cli/terminal_ui.h"
#include "common/date_time.h"
#include "engine/file_ops.h"
#include "notify/run_log.h"
#include "platform/state_files.h"

namespace twinfold::cli {

const char kLogHelp[] =
    "Usage: twinfold log [--failures] [--since DATE]\n"
    "Lists the runs kept in the run log, oldest first: those of the window, its schedule, the\n"
    "daemon and the command line. The log is $XDG_STATE_HOME/velmor-twinfold/runs.jsonl\n"
    "(~/.local/state/velmor-twinfold/ by default), one JSON object a line; it is rotated at\n"
    "1 MiB, keeping one older file (runs.jsonl.1).\n"
    "Options:\n"
    "      --failures        only the runs with entries that could not be processed, each\n"
    "                        listed with its reason (the first hundred of a run; the\n"
    "                        others are counted)\n"
    "      --since DATE      only runs that started on DATE (YYYY-MM-DD or DD.MM.YYYY) or later\n";

namespace {

// Accepts YYYY-MM-DD or DD.MM.YYYY. The trailing %c catches extra text: sscanf then returns 4
// instead of 3, and the text is refused.
std::optional<TDateTime> ParseDay(const std::string& text) {
    int year = 0, month = 0, day = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3 &&
        std::sscanf(text.c_str(), "%2d.%2d.%4d%c", &day, &month, &year, &tail) != 3)
        return std::nullopt;
    // Digits that scan but name no day, such as month 13, are refused here.
    if (!IsValidDate(year, month, day)) return std::nullopt;
    return EncodeDate(year, month, day);
}

// The log keeps its words in English; the line says them in the language in force.
std::string ResultWords(const ProgramState& state, const RunOutcome& outcome) {
    static constexpr const char* kLabels[] = {
        "running", "done", "interrupted", "identical", "nothing to do", "refused", "failed"};
    const std::string label = RunLogLabel(outcome);
    for (size_t i = 0; i < std::size(kLabels); ++i)
        if (label == kLabels[i]) return RowPart(state.Language.LangText(kRunResultRow), i);
    return label;
}

// Same scheme as ResultWords: the index in kStarters picks the part of kStartedByRow.
std::string StarterWords(const ProgramState& state, const std::string& startedBy) {
    static constexpr const char* kStarters[] = {"window", "daemon", "command line"};
    for (size_t i = 0; i < std::size(kStarters); ++i)
        if (startedBy == kStarters[i]) return RowPart(state.Language.LangText(kStartedByRow), i);
    return startedBy;
}

// Prints one run as date, time, seconds, pair, starter, result and counts, followed by indented
// detail lines.
void PrintRecord(const ProgramState& state, const RunLogRecord& record, bool failures) {
    // The window's rows: "удалено", "добавлено", "заменено"; then "не удалось".
    constexpr int kDeletedRow = 142, kAddedRow = 143, kReplacedRow = 144;
    const LanguageTable& language = state.Language;
    const RunOutcome& outcome = record.outcome;
    std::string result = ResultWords(state, outcome);
    // The number of held-back deletions follows the result in brackets.
    if (outcome.heldDeletions > 0) result += " (" + std::to_string(outcome.heldDeletions) + ")";
    if (!outcome.reason.empty()) result += ": " + outcome.reason;
    const RunCounts& done = outcome.done;
    std::string counts = language.LangText(kDeletedRow) + " " + std::to_string(done.kud) + ", " +
                         language.LangText(kAddedRow) + " " + std::to_string(done.kei) + ", " +
                         language.LangText(kReplacedRow) + " " + std::to_string(done.kzm) + ", " +
                         language.LangText(kFailedCountRow) + " " +
                         std::to_string(outcome.FailureCount());
    // A restore only writes what it brings back.
    if (!record.kind.empty()) {
        // Any other kind is shown by its own stored word.
        const std::string kind =
            record.kind == kRestoreKind ? SaidPart(state, kLogRestoreRow, 0) : record.kind;
        result = kind + " " + result;
        counts = SaidPart(state, kLogRestoreRow, 1, {std::to_string(done.kei)}) + ", " +
                 language.LangText(kFailedCountRow) + " " + std::to_string(outcome.FailureCount());
    }
    // %6.0f rounds the duration to whole seconds in a six-wide field. The pair and the result go
    // through EscapeForDisplay before printing.
    std::printf("%s %s  %6.0f %s  %s  [%s]  %s; %s\n",
                DateText(record.start, state.Formats).c_str(),
                LongTimeText(record.start, state.Formats).c_str(), record.seconds,
                language.LangText(kSecondsUnitRow).c_str(),
                EscapeForDisplay(PairText(record.Otkuda, record.Kuda, true)).c_str(),
                StarterWords(state, record.startedBy).c_str(), EscapeForDisplay(result).c_str(),
                counts.c_str());
    for (const std::string& notice : outcome.notices)
        std::printf("    %s\n", EscapeForDisplay(notice).c_str());
    // This line appears only when the run kept or pruned versions.
    if (outcome.versionsKept > 0 || outcome.versionRunsPruned > 0) {
        std::printf("    %s\n", SaidPart(state, kLogRestoreRow, 2,
                                         {std::to_string(outcome.versionsKept),
                                          std::to_string(outcome.versionRunsPruned),
                                          SizeWords(state, outcome.versionBytesPruned)})
                                    .c_str());
    }
    // Without --failures, failed entries are counted above but not listed.
    if (!failures) return;
    for (const FailedEntry& entry : outcome.failures)
        std::printf("    %s %s: %s\n", ActionWords(language, entry.action).c_str(),
                    EscapeForDisplay(entry.path).c_str(), EscapeForDisplay(entry.reason).c_str());
    // Failures beyond those kept in the record are only counted, using part 5 of kFailedActionRow.
    if (outcome.failuresNotKept > 0)
        std::printf("    %s\n", FillIn(RowPart(language.LangText(kFailedActionRow), 5),
                                       {std::to_string(outcome.failuresNotKept)})
                                    .c_str());
}

}  // namespace

// Returns kExitUsage for bad arguments or an unreadable --since day; otherwise kExitDone, even
// when no record was printed.
int LogCommand(const std::vector<std::string>& args) {
    CommandLine line("log");
    bool failures = false;
    std::string sinceText;
    line.app().add_flag("--failures", failures);
    line.app().add_option("--since", sinceText);
    if (!line.Parse(args)) return kExitUsage;
    // Without --since, a start far in the past lets every record through.
    TDateTime since = -1e9;
    if (line.app().count("--since") > 0) {
        const std::optional<TDateTime> day = ParseDay(sinceText);
        if (!day) return line.UsageError(kTakesValueRow, 1, {"--since"});
        since = *day;
    }
    ProgramState state;
    SpeakSavedLanguage(state);
    const RunLog log(platform::StateDir());
    for (const RunLogRecord& record : log.Read(since)) {
        // With --failures, runs whose FailureCount is zero are skipped.
        if (failures && record.outcome.FailureCount() == 0) continue;
        PrintRecord(state, record, failures);
    }
    return kExitDone;
}

}  // namespace twinfold::cli

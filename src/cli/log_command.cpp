#include "cli/log_command.h"

#include <cstdio>
#include <optional>

#include "cli/command_line.h"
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

std::optional<TDateTime> ParseDay(const std::string& text) {
    int year = 0, month = 0, day = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3 &&
        std::sscanf(text.c_str(), "%2d.%2d.%4d%c", &day, &month, &year, &tail) != 3)
        return std::nullopt;
    if (!IsValidDate(year, month, day)) return std::nullopt;
    return EncodeDate(year, month, day);
}

void PrintRecord(const RunLogRecord& record, bool failures) {
    const RunOutcome& outcome = record.outcome;
    std::string result = RunLogLabel(outcome);
    if (outcome.heldDeletions > 0) result += " (" + std::to_string(outcome.heldDeletions) + ")";
    if (!outcome.reason.empty()) result += ": " + outcome.reason;
    const RunCounts& done = outcome.done;
    std::printf("%s  %6.0fs  %s  [%s]  %s; deleted %d, added %d, replaced %d, failed %lld\n",
                LogTimeText(record.start).c_str(), record.seconds,
                EscapeForDisplay(PairText(record.Otkuda, record.Kuda, true)).c_str(),
                record.startedBy.c_str(), EscapeForDisplay(result).c_str(), done.kud, done.kei,
                done.kzm, static_cast<long long>(outcome.FailureCount()));
    for (const std::string& notice : outcome.notices)
        std::printf("    %s\n", EscapeForDisplay(notice).c_str());
    if (!failures) return;
    for (const FailedEntry& entry : outcome.failures)
        std::printf("    %s %s: %s\n", ActionWords(entry.action),
                    EscapeForDisplay(entry.path).c_str(), EscapeForDisplay(entry.reason).c_str());
    if (outcome.failuresNotKept > 0)
        std::printf("    and %lld more\n", static_cast<long long>(outcome.failuresNotKept));
}

}  // namespace

int LogCommand(const std::vector<std::string>& args) {
    CommandLine line("log");
    bool failures = false;
    std::string sinceText;
    line.app().add_flag("--failures", failures);
    line.app().add_option("--since", sinceText);
    if (!line.Parse(args)) return kExitUsage;
    TDateTime since = -1e9;
    if (line.app().count("--since") > 0) {
        const std::optional<TDateTime> day = ParseDay(sinceText);
        if (!day) return line.UsageError("--since takes a date, YYYY-MM-DD or DD.MM.YYYY");
        since = *day;
    }
    const RunLog log(platform::StateDir());
    for (const RunLogRecord& record : log.Read(since)) {
        if (failures && record.outcome.FailureCount() == 0) continue;
        PrintRecord(record, failures);
    }
    return kExitDone;
}

}  // namespace twinfold::cli

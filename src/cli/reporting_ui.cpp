/*
 * Adapts the terminal interface for runs without a window. Questions are answered from the options
 * or from stdin, and history records and pop-up reports are printed as the engine signals them.
 * Each history signal rescans the whole history and prints only records that are finished (Size
 * not negative) and not yet printed; printed_ remembers them by address. Refused records go to
 * stderr with a hint for their reason, everything else goes to stdout, and stdout is flushed
 * before any stderr line so the two streams keep their order. Free helpers turn the confirmation
 * text into a plan and pop-up markup into indented plain lines.
 */
#include "cli/reporting_ui.h"

#include <unistd.h>

#include <cstdio>

#include "cli/display_text.h"
#include "common/language_table.h"
#include "engine/file_ops.h"
#include "engine/validation.h"
#include "notify/history.h"
#include "notify/popup_queue.h"
#include "platform/file_system.h"

namespace twinfold::cli {

namespace {}  // namespace

ReportingUserInterface::ReportingUserInterface(ProgramState& state, const ReportingOptions& options)
    : TerminalUserInterface(state, stderr, options.showProgress),
      state_(state),
      options_(options) {}

bool ReportingUserInterface::ConfirmBox(const std::string& text, bool) {
    // The progress bar is cleared first so its line on stderr does not run into the plan.
    ClearBar();
    const std::string plan = PlanText(state_, text);
    // The plan goes to stdout up front when no terminal question will follow (--yes, or stdin not
    // a terminal), or when stdout is redirected, so the redirected output still holds the plan. A
    // terminal stdout gets the plan inside the question instead.
    if (options_.answerYes || isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        std::printf("%s\n", plan.c_str());
        std::fflush(stdout);
    }
    if (options_.answerYes) return true;
    // With no terminal on stdin no answer can be read, so the question counts as No.
    // questionRefused_ lets the caller tell this apart from a typed No.
    if (isatty(STDIN_FILENO) == 0) {
        std::fprintf(stderr, "twinfold: %s\n", state_.Language.LangText(kNoTerminalRow).c_str());
        questionRefused_ = true;
        return false;
    }
    // Asked where the user looks: the plan is already in a redirected stdout.
    std::FILE* ask = isatty(STDOUT_FILENO) != 0 ? stdout : stderr;
    std::fprintf(ask, "%s\n%s ", plan.c_str(), state_.Language.LangText(kProceedRow).c_str());
    std::fflush(ask);
    bool ended = false;
    const bool yes = ReadAnswer(ended);
    // When ReadAnswer reports that the input ended, the cursor is still after the prompt; this
    // newline closes that line.
    if (ended) std::fputc('\n', ask);
    if (!yes) {
        std::printf("%s\n", state_.Language.LangText(kNothingDoneRow).c_str());
        std::fflush(stdout);
    }
    return yes;
}

void ReportingUserInterface::HistoryAppended(bool) {
    PrintFinishedRecords();
}

void ReportingUserInterface::HistoryChanged() {
    PrintFinishedRecords();
}

void ReportingUserInterface::PrintFinishedRecords() {
    for (const HistoryPtr& record : state_.HistoryList) {
        // A record with a negative Size is passed over. A later HistoryAppended or HistoryChanged
        // call prints it once its Size is set.
        if (record->Size < 0 || printed_.count(record.get())) continue;
        printed_.insert(record.get());
        ClearBar();
        std::string line;
        if (options_.pairOnly) {
            line = record->Puti;
        } else {
            const HistoryRowText row = FormatHistoryRow(*record, state_.Formats);
            line = row.when + "  ";
            if (!row.duration.empty()) line += row.duration + "  ";
            line += SizeText(record->Size, state_.Language, state_.Formats) + "  " + row.pair;
        }
        if (RecordRefused(*record)) {
            // stdout is flushed before the stderr line so that earlier results appear ahead of the
            // refusal on a shared terminal.
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", EscapeForDisplay(line).c_str());
            PrintRefusalHint(*record);
        } else {
            std::printf("%s\n", EscapeForDisplay(line).c_str());
        }
    }
    std::fflush(stdout);
}

void ReportingUserInterface::PrintRefusalHint(const AListZadany& record) {
    const int reason = record.outcome.reasonRow;
    platform::EntryInfo info;
    // The hint that the destination was not created is given only when Lstat finds nothing at
    // Kuda. A dangling link counts as present, since Lstat does not follow it.
    if (reason == kNoDestinationRow && !platform::RealFileSystem().Lstat(record.Kuda, info).ok()) {
        std::fprintf(stderr, "twinfold: %s\n",
                     FillIn(state_.Language.LangText(kNotCreatedUnattendedRow),
                            {EscapeForDisplay(record.Kuda)})
                         .c_str());
    } else if (reason == kEmptySourceRow) {
        std::string hint = FillIn(state_.Language.LangText(kSourceEmptyLeftRow),
                                  {EscapeForDisplay(record.Otkuda)});
        // A hint value of -1 adds nothing. The value 0 or 1 picks the part of the row that
        // suggests how to allow an empty source.
        if (options_.allowEmptySourceHint >= 0)
            hint += "; " + RowPart(state_.Language.LangText(kAllowEmptySourceRow),
                                   static_cast<size_t>(options_.allowEmptySourceHint));
        std::fprintf(stderr, "twinfold: %s\n", hint.c_str());
    }
}

void ReportingUserInterface::PopupQueued() {
    ClearBar();
    // The whole queue is drained, and each report is popped only after it has been printed, so
    // `report` stays valid while it is used.
    while (!state_.PopupQueue.empty()) {
        const std::string& report = state_.PopupQueue.front();
        // A refused run's report is the window's way to say it; here the refusal has gone to
        // standard error with its reason already, and standard output keeps to results.
        if (report.find(kWarningPopupMark) == std::string::npos)
            std::printf("%s\n", PlainPopupText(report).c_str());
        state_.PopupQueue.pop_front();
    }
    std::fflush(stdout);
}

std::string PlanText(const ProgramState& state, const std::string& question) {
    std::string counts = question;
    const std::string asked = "\r\r" + state.Language.LangText(kSyncQuestionRow);
    // The trailing "\r\r" plus question row is cut off so only the counts remain. The terminal
    // asks with its own kProceedRow instead.
    if (counts.ends_with(asked)) counts.resize(counts.size() - asked.size());
    std::string plan = BoxTextForTerminal(counts);
    for (const TaskPtr& entry : state.RunQueue)
        plan += "\n" + MirrorIntoText(state, entry->Otkuda, *entry);
    return plan;
}

std::string MirrorIntoText(const ProgramState& state, const std::string& source,
                           const AListZadan& entry) {
    const bool filesOnly = state.settings.CopyOnlyFiles;
    // Part 1 of the row is used when CopyOnlyFiles is set, part 0 otherwise. The folder shown is
    // the one that WriteFolder gives for the same setting.
    return FillIn(RowPart(state.Language.LangText(kMirrorIntoRow), filesOnly ? 1 : 0),
                  {EscapeForDisplay(source), EscapeForDisplay(WriteFolder(entry, filesOnly))});
}

bool RecordRefused(const AListZadany& record) {
    return record.outcome.result == RunResult::Refused;
}

std::string PlainPopupText(const std::string& html) {
    std::string text;
    // Every tag is dropped, and only "br", "br/" and "br /" become line breaks. An unclosed '<'
    // keeps the rest of the text as it is.
    for (size_t i = 0; i < html.size();) {
        if (html[i] != '<') {
            text += html[i++];
            continue;
        }
        const size_t close = html.find('>', i);
        if (close == std::string::npos) {
            text += html.substr(i);
            break;
        }
        const std::string tag = html.substr(i + 1, close - i - 1);
        if (tag == "br" || tag == "br/" || tag == "br /") text += '\n';
        i = close + 1;
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::string lines;
    size_t start = 0;
    // The condition `<=` lets the last line, or an empty text, still get one pass. For example,
    // "a\nb" becomes "  a\n  b\n", and the final newline is then popped; an empty text gives "  ".
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines += "  " + EscapeForDisplay(text.substr(start, end - start)) + "\n";
        start = end + 1;
    }
    if (!lines.empty()) lines.pop_back();
    return lines;
}

}  // namespace twinfold::cli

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
    ClearBar();
    const std::string plan = PlanText(state_, text);
    if (options_.answerYes || isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        std::printf("%s\n", plan.c_str());
        std::fflush(stdout);
    }
    if (options_.answerYes) return true;
    if (isatty(STDIN_FILENO) == 0) {
        std::fprintf(stderr,
                     "twinfold: not run: there is no terminal to ask on; "
                     "give --yes to run without asking\n");
        questionRefused_ = true;
        return false;
    }
    // Asked where the user looks: the plan is already in a redirected stdout.
    std::FILE* ask = isatty(STDOUT_FILENO) != 0 ? stdout : stderr;
    std::fprintf(ask, "%s\nProceed? [y/N] ", plan.c_str());
    std::fflush(ask);
    bool ended = false;
    const bool yes = ReadAnswer(ended);
    if (ended) std::fputc('\n', ask);
    if (!yes) {
        std::printf("Nothing was done.\n");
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
    if (reason == kNoDestinationRow && !platform::RealFileSystem().Lstat(record.Kuda, info).ok()) {
        std::fprintf(stderr,
                     "twinfold: %s does not exist, and a run nobody confirms on a terminal never "
                     "creates it (an unplugged drive looks like that): create it once by hand, "
                     "or run the command on a terminal\n",
                     EscapeForDisplay(record.Kuda).c_str());
    } else if (reason == kEmptySourceRow) {
        std::fprintf(stderr, "twinfold: %s is empty, so its mirror was left as it is%s%s\n",
                     EscapeForDisplay(record.Otkuda).c_str(),
                     options_.allowEmptySourceHint.empty() ? "" : "; if it is meant to be empty, ",
                     options_.allowEmptySourceHint.c_str());
    }
}

void ReportingUserInterface::PopupQueued() {
    ClearBar();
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
    std::string plan = BoxTextForTerminal(question);
    for (const TaskPtr& entry : state.RunQueue) {
        const std::string into = WriteFolder(*entry, state.settings.CopyOnlyFiles);
        plan += state.settings.CopyOnlyFiles ? "\ncopy the files of " : "\nmirror ";
        plan += EscapeForDisplay(entry->Otkuda) + " into " + EscapeForDisplay(into);
    }
    return plan;
}

bool RecordRefused(const AListZadany& record) {
    return record.outcome.result == RunResult::Refused;
}

std::string PlainPopupText(const std::string& html) {
    std::string text;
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

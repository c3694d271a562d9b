#include "cli/reporting_ui.h"

#include <unistd.h>

#include <cstdio>

#include "cli/display_text.h"
#include "engine/file_ops.h"
#include "notify/history.h"

namespace twinfold::cli {

ReportingUserInterface::ReportingUserInterface(ProgramState& state, const ReportingOptions& options)
    : TerminalUserInterface(state, stderr, options.showProgress),
      state_(state),
      options_(options) {}

bool ReportingUserInterface::ConfirmBox(const std::string& text, bool warningTone) {
    if (options_.echoQuestions) {
        std::printf("%s\n", BoxTextForTerminal(text).c_str());
        std::fflush(stdout);
    }
    if (options_.answerYes) return true;
    if (isatty(STDIN_FILENO) == 0) {
        if (!options_.echoQuestions) std::fprintf(stderr, "%s\n", BoxTextForTerminal(text).c_str());
        std::fprintf(stderr,
                     "twinfold: not run: there is no terminal to ask on; "
                     "give --yes to run without asking\n");
        questionRefused_ = true;
        return false;
    }
    return TerminalUserInterface::ConfirmBox(text, warningTone);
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
        if (options_.pairOnly) {
            std::printf("%s\n", EscapeForDisplay(record->Puti).c_str());
            continue;
        }
        const HistoryRowText row = FormatHistoryRow(*record, state_.Formats);
        std::string line = row.when + "  ";
        if (!row.duration.empty()) line += row.duration + "  ";
        line += SizeText(record->Size, state_.Language, state_.Formats) + "  " + row.pair;
        std::printf("%s\n", EscapeForDisplay(line).c_str());
    }
    std::fflush(stdout);
}

void ReportingUserInterface::PopupQueued() {
    while (!state_.PopupQueue.empty()) {
        std::printf("%s\n", PlainPopupText(state_.PopupQueue.front()).c_str());
        state_.PopupQueue.pop_front();
    }
    std::fflush(stdout);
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

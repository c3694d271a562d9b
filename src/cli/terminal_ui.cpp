/*
 * Implements the terminal side of the user interface: messages, questions and a one-line progress
 * bar are written to the given stream, and answers are read from standard input. The bar is
 * redrawn in place with carriage-return and erase-line codes, at most once per kDrawEvery, and
 * barShown_ records that it is on screen. Every method that prints a whole line calls ClearBar
 * first, so text never runs into a drawn bar. Questions take their answer words from the language
 * table, and the English ones are always accepted as well. Calls queued by RunOnMainThread wait
 * until ProcessPendingEvents runs them on whichever thread calls it.
 */
#include "cli/terminal_ui.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "cli/command_rows.h"
#include "cli/display_text.h"
#include "common/text_helpers.h"

namespace twinfold::cli {

namespace {

constexpr auto kDrawEvery = std::chrono::milliseconds(100);
constexpr size_t kBarCells = 24;

int TerminalWidth(std::FILE* stream) {
    winsize size{};
    // A width of 20 columns or less, or a failed ioctl (for example a stream that is not a
    // terminal), falls back to 80.
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 20) return size.ws_col;
    return 80;
}

// The tail of a UTF-8 text of at most `limit` characters, starting on a character boundary.
std::string Tail(const std::string& text, size_t limit) {
    size_t characters = 0;
    // Walks back from the end, counting bytes that are not UTF-8 continuation bytes (10xxxxxx).
    // When the count passes limit, everything from i on is kept behind an ellipsis: "abcdef" with
    // limit 3 gives "…def", and limit 0 gives just "…".
    for (size_t i = text.size(); i > 0; --i) {
        if ((static_cast<unsigned char>(text[i - 1]) & 0xC0) != 0x80 && ++characters > limit) {
            return "…" + text.substr(i);
        }
    }
    return text;
}

// Yes in each language the program speaks: the questions show the first letter.
bool IsYes(const std::string& answer) {
    // The match is whole and case-sensitive once trailing whitespace is trimmed, so "Yes" is yes
    // but "YES" is not.
    for (const char* yes : {"y", "Y", "yes", "д", "Д", "да", "Да", "т", "Т", "так", "Так"})
        if (answer == yes) return true;
    return false;
}

}  // namespace

std::string ActionWords(const LanguageTable& language, FailedAction action) {
    const std::string words = language.LangText(kFailedActionRow);
    switch (action) {
        case FailedAction::Delete:
            return RowPart(words, 0);
        case FailedAction::Copy:
            return RowPart(words, 1);
        case FailedAction::Replace:
            return RowPart(words, 2);
        case FailedAction::CreateFolder:
            return RowPart(words, 3);
        case FailedAction::ReadFolder:
            return RowPart(words, 4);
    }
    // Reached only for a value outside the listed cases; it falls back to the copy words.
    return RowPart(words, 1);
}

TerminalUserInterface::TerminalUserInterface(ProgramState& state, std::FILE* err, bool showProgress)
    : state_(state), err_(err), showProgress_(showProgress) {}

void TerminalUserInterface::WarningBox(const std::string& text, bool suppressible, BoxPicture) {
    // Suppressible warnings are dropped entirely when ShowWarnings is off, and the bar is then
    // left as it is.
    if (suppressible && !state_.settings.ShowWarnings) return;
    ClearBar();
    std::fprintf(err_, "%s\n", BoxTextForTerminal(text).c_str());
}

bool TerminalUserInterface::ConfirmBox(const std::string& text, bool) {
    ClearBar();
    // The answers the language's own question offers: "[д/Н]".
    const std::string proceed = state_.Language.LangText(kProceedRow);
    // The answer hint is the proceed row from its last "[" to the end; a row without "[" gets
    // "[y/N]".
    const size_t bracket = proceed.rfind('[');
    std::fprintf(err_, "%s\n%s ", BoxTextForTerminal(text).c_str(),
                 bracket == std::string::npos ? "[y/N]" : proceed.substr(bracket).c_str());
    std::fflush(err_);
    bool ended = false;
    const bool yes = ReadAnswer(ended);
    // At end of input or on abort no newline was typed, so one is added to end the prompt line,
    // and the empty answer counts as no.
    if (ended) std::fputc('\n', err_);
    return yes;
}

bool TerminalUserInterface::AskBigDeletion(const DeletionQuestion& question) {
    ClearBar();
    bool all = false;
    while (true) {
        // Lines are joined with "\r" and blank lines with "\r\r", and the whole text then goes
        // through BoxTextForTerminal.
        std::string text = question.text + "\r\r" + question.listTitle + ":";
        // At first at most kShownAtOnce paths are listed; after an "all" answer the loop asks
        // again with every path shown.
        const size_t shown = all ? question.paths.size()
                                 : std::min(question.paths.size(), DeletionQuestion::kShownAtOnce);
        // A name may hold control characters: each is shown escaped, never sent raw.
        for (size_t i = 0; i < shown; ++i) text += "\r" + EscapeForDisplay(question.paths[i]);
        const bool more = shown < question.paths.size();
        if (more) text += "\r" + question.andMore;
        text += "\r\r" + question.yes + "?";
        const std::string answers = state_.Language.LangText(kDeletionAnswersRow);
        // The answers row has two prompts: part 1, offered while paths are still hidden, includes
        // the all answer, and part 0 is used otherwise.
        std::fprintf(err_, "%s\n%s ", BoxTextForTerminal(text).c_str(),
                     RowPart(answers, more ? 1 : 0).c_str());
        std::fflush(err_);
        bool ended = false;
        const std::string answer = ReadLine(ended);
        if (ended) {
            std::fputc('\n', err_);
            return false;
        }
        // The English words are taken in every language, as "y" is.
        if (more && (answer == "all" || answer == "a" || answer == RowPart(answers, 2) ||
                     answer == RowPart(answers, 3))) {
            all = true;
            continue;
        }
        // Anything else, an empty line included, is no.
        return IsYes(answer);
    }
}

std::string TerminalUserInterface::ReadLine(bool& ended) {
    std::string answer;
    ended = false;
    // Polls stdin every 100 ms instead of blocking in read, so an abort request is noticed within
    // that time even while nothing is typed.
    while (!state_.AbortRequested.load()) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, 100);
        // A timeout or a poll error just loops back to check the abort flag.
        if (ready <= 0) continue;
        char c = 0;
        // read returns 0 at end of input and -1 on error; either ends the question with an empty
        // answer.
        if (read(STDIN_FILENO, &c, 1) != 1) {
            ended = true;
            return {};
        }
        if (c == '\n') break;
        answer += c;
    }
    // An abort ends the question as end of input would, and whatever was typed is discarded.
    if (state_.AbortRequested.load()) {
        ended = true;
        return {};
    }
    // Trims trailing whitespace, including the "\r" of a line ended with CR LF.
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) {
        answer.pop_back();
    }
    return answer;
}

bool TerminalUserInterface::ReadAnswer(bool& ended) {
    return IsYes(ReadLine(ended));
}

void TerminalUserInterface::ShowCurrentEntry(const std::string&, const std::string& name) {
    // The name is only stored here; it appears at the next Draw.
    currentName_ = name;
}

void TerminalUserInterface::ShowProgress(int percent, int64_t done, int64_t total) {
    percent_ = percent;
    done_ = done;
    total_ = total;
    const auto now = std::chrono::steady_clock::now();
    // The values are stored on every call, but the bar is redrawn at most once per kDrawEvery, so
    // the next draw shows the latest numbers.
    if (now - lastDraw_ < kDrawEvery) return;
    lastDraw_ = now;
    Draw();
}

void TerminalUserInterface::Draw() {
    // With showProgress_ off nothing is drawn and barShown_ stays false, so ClearBar prints
    // nothing either.
    if (!showProgress_) return;
    // E.g. 50% fills 12 of the 24 cells; the division rounds down, so 99% fills 23.
    const size_t filled = static_cast<size_t>(percent_) * kBarCells / 100;
    std::string bar = "[" + std::string(filled, '#') + std::string(kBarCells - filled, '-') + "]";
    const LanguageTable& language = state_.Language;
    const TextFormats& formats = state_.Formats;
    std::string line = bar + " " + std::to_string(percent_) + "%  " +
                       SizeText(done_, language, formats) + " / " +
                       SizeText(total_, language, formats) + "  ";
    const int width = TerminalWidth(err_);
    // The name gets the width left after the bar text, less 2 columns, and only when more than 4
    // columns remain; otherwise room is 0. E.g. width 80 and a 40-byte line give room 38.
    const size_t room = width > static_cast<int>(line.size()) + 4
                            ? static_cast<size_t>(width) - line.size() - 2
                            : 0;
    // The name is escaped first, so control characters cannot move the cursor, and is then cut
    // from the left so its end stays visible.
    line += Tail(EscapeForDisplay(currentName_), room);
    std::fprintf(err_, "\r\033[K%s", line.c_str());
    std::fflush(err_);
    barShown_ = true;
}

void TerminalUserInterface::ClearBar() {
    if (!barShown_) return;
    std::fprintf(err_, "\r\033[K");
    barShown_ = false;
}

void TerminalUserInterface::EntryFailed(FailedAction action, const std::string& path,
                                        const std::string& reason) {
    ClearBar();
    std::fprintf(err_, "twinfold: %s %s: %s\n", ActionWords(state_.Language, action).c_str(),
                 EscapeForDisplay(path).c_str(), reason.c_str());
}

void TerminalUserInterface::EntryWarning(const std::string& path, const std::string& text) {
    ClearBar();
    // The text says what is wrong in the language in force; no word of another before it.
    std::fprintf(err_, "twinfold: %s: %s\n", EscapeForDisplay(path).c_str(), text.c_str());
}

void TerminalUserInterface::EntryLeftOut(const std::string& path, const std::string& reason) {
    ClearBar();
    std::fprintf(err_, "twinfold: %s: %s\n", EscapeForDisplay(path).c_str(), reason.c_str());
}

void TerminalUserInterface::ProcessPendingEvents() {
    // The acquire load pairs with the release store in RunOnMainThread, so the usual empty case
    // returns without taking the mutex.
    if (!queued_.load(std::memory_order_acquire)) return;
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(queueMutex_);
        // Calls are swapped out under the lock and run after it is released, so a call may queue
        // another call without deadlocking; that call runs on a later pass.
        calls.swap(queue_);
        queued_ = false;
    }
    for (auto& call : calls) call();
}

void TerminalUserInterface::RunOnMainThread(std::function<void()> call) {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(call));
    // The flag is set under the same lock after the push, so a ProcessPendingEvents that sees it
    // true finds the call in the queue.
    queued_.store(true, std::memory_order_release);
}

}  // namespace twinfold::cli

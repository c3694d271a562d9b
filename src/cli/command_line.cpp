#include "cli/command_line.h"

#include <algorithm>
#include <cstdio>

#include "cli/command_language.h"
#include "cli/command_rows.h"
#include "cli/display_text.h"
#include "cli/sync_command.h"
#include "platform/places.h"
#include "store/data_file.h"

namespace twinfold::cli {

namespace {

enum UsageKind : size_t { kUnknownOption, kUnexpectedArgument, kNeedsValue, kDoesNotRead };

// CLI11's messages name its own notions ("1 required TEXT missing") in English only; these say
// what went wrong in the language in force.
std::string PlainMessage(const ProgramState& texts, const CLI::ParseError& error,
                         const std::vector<std::string>& args) {
    const std::string what = error.what();
    const auto said = [&texts](UsageKind kind, const std::string& value) {
        return SaidPart(texts, kUsageKindRow, kind, {value});
    };
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        const size_t colon = what.find(':');
        if (colon != std::string::npos && what.compare(colon, 10, ": 1 requir") == 0)
            return said(kNeedsValue, what.substr(0, colon));
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        // "The following argument(s) was/were not expected: A B": name the first, as the user
        // wrote it (it may hold spaces, so it is matched against the arguments).
        const size_t colon = what.find(": ");
        const std::string rest = colon == std::string::npos ? what : what.substr(colon + 2);
        for (const std::string& arg : args) {
            if (arg.empty() || rest.compare(0, arg.size(), arg) != 0) continue;
            if (rest.size() != arg.size() && rest[arg.size()] != ' ') continue;
            if (arg.size() > 1 && arg[0] == '-') return said(kUnknownOption, EscapeForDisplay(arg));
            return said(kUnexpectedArgument, EscapeForDisplay(arg));
        }
        // A letter of bundled short options (-nz) is named alone.
        const std::string first = rest.substr(0, rest.find(' '));
        if (first.size() > 1 && first[0] == '-') return said(kUnknownOption, first);
    }
    return said(kDoesNotRead, EscapeForDisplay(what));
}

}  // namespace

CommandLine::CommandLine(std::string command) : command_(std::move(command)), app_("", command_) {
    // Each command prints its own help, before any parsing (main.cpp).
    app_.set_help_flag();
    app_.allow_extras(false);
}

void CommandLine::AddDataFileOption(std::string& path) {
    path = DataFilePath(platform::ProgramDir());
    app_.add_option("--data", path);
}

bool CommandLine::Parse(const std::vector<std::string>& args) {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app_.parse(reversed);
    } catch (const CLI::ParseError& error) {
        UsageError(PlainMessage(Texts(), error, args));
        return false;
    }
    return true;
}

int CommandLine::UsageError(const std::string& message) const {
    const std::string program = "twinfold " + command_;
    std::fprintf(stderr, "%s: %s\n", program.c_str(),
                 SaidPart(Texts(), kSeeHelpRow, 0, {message, program}).c_str());
    return kExitUsage;
}

int CommandLine::UsageError(int row, size_t part, std::initializer_list<std::string> values) const {
    return UsageError(SaidPart(Texts(), row, part, values));
}

const ProgramState& CommandLine::Texts() const {
    if (!texts_) {
        texts_ = std::make_unique<ProgramState>();
        SpeakSavedLanguage(*texts_);
    }
    return *texts_;
}

}  // namespace twinfold::cli

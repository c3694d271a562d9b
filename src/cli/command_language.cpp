/*
 * Fills in the language table and number formats that the command line speaks, and builds messages
 * from rows of that table. SpeakSavedLanguage reads the program folder's data file and passes its
 * saved settings to SpeakLanguage. Said and SaidPart fill %1, %2 ... into a row or a part of a
 * row.
 */
#include "cli/command_language.h"

#include <cstdio>
#include <vector>

#include "cli/data_file_session.h"
#include "cli/display_text.h"
#include "common/language_file.h"
#include "common/text_helpers.h"
#include "platform/file_io.h"
#include "platform/places.h"
#include "platform/system_locale.h"
#include "store/data_file.h"

namespace twinfold::cli {

// Settings arrive by value, so ChooseFirstLanguage alters only this copy and never the caller's
// settings.
void SpeakLanguage(ProgramState& state, Settings settings, bool chosen) {
    if (!chosen) ChooseFirstLanguage(settings);
    const LanguageLoad load = LoadLanguageAndFormats(settings, state.Language, state.Formats,
                                                     platform::SystemTextFormats());
    // A nonzero errorLine marks a language file that could not be used; only its reason is printed
    // here.
    if (load.errorLine != 0)
        std::fprintf(stderr, "twinfold: %s\n",
                     BoxTextForTerminal(LanguageLoadErrorText(load)).c_str());
}

void SpeakSavedLanguage(ProgramState& state) {
    std::vector<uint8_t> packed;
    ProgramState saved;
    // A missing file, a file over kMaxDataFileBytes, or one that does not load gives default
    // settings with chosen false, so the first-start choice is made.
    const bool chosen =
        platform::ReadWholeFile(DataFilePath(platform::ProgramDir()), packed, kMaxDataFileBytes)
            .ok() &&
        ParseDataFile(packed, saved) == DataFileResult::Loaded;
    SpeakLanguage(state, chosen ? saved.settings : Settings{}, chosen);
}

std::string Said(const ProgramState& state, int row, std::initializer_list<std::string> values) {
    return FillIn(state.Language.LangText(row), values);
}

std::string SaidPart(const ProgramState& state, int row, size_t part,
                     std::initializer_list<std::string> values) {
    return FillIn(RowPart(state.Language.LangText(row), part), values);
}

std::string SizeWords(const ProgramState& state, int64_t bytes) {
    // SizeText is bypassed for zero so the text reads as a counted number of bytes, never a bare
    // 0.
    if (bytes == 0) return "0 " + CountedWord(state.Language, kBytesCountRow, 0);
    return SizeText(bytes, state.Language, state.Formats);
}

bool SpeaksRussian(const LanguageTable& language) {
    // A language file names no language of its own and reads its plurals as English.
    return language.PluralLanguage == "ru";
}

}  // namespace twinfold::cli

/*
 * Finds the language a command should use before any data file is chosen. It reads the data file
 * in the program folder and takes its saved language index and file; if that file is absent or
 * fails to parse, it falls back to the locale-based first-start choice, then loads the result.
 */
#include "cli/start_language.h"

#include <cstdio>
#include <vector>

#include "cli/data_file_session.h"
#include "cli/display_text.h"
#include "common/language_file.h"
#include "common/paths.h"
#include "common/program_state.h"
#include "platform/file_io.h"
#include "platform/places.h"
#include "store/data_file.h"

namespace twinfold::cli {

Settings StartLanguageSettings() {
    Settings settings;
    std::vector<uint8_t> packed;
    ProgramState saved;
    // Any failure, whether the read, the size cap or the parse, leads to the locale choice rather
    // than an error.
    if (platform::ReadWholeFile(DataFilePath(platform::ProgramDir()), packed, kMaxDataFileBytes)
            .ok() &&
        ParseDataFile(packed, saved) == DataFileResult::Loaded) {
        settings.LanguageIndex = saved.settings.LanguageIndex;
        settings.LanguageFile = saved.settings.LanguageFile;
        return settings;
    }
    ChooseFirstLanguage(settings);
    return settings;
}

void LoadStartLanguage(const std::string& command, LanguageTable& language) {
    Settings settings = StartLanguageSettings();
    const LanguageLoad load = LoadLanguage(settings, language);
    // A non-zero error line marks a failed load; the table that LoadLanguage leaves behind is
    // still used.
    if (load.errorLine != 0)
        std::fprintf(stderr, "twinfold %s: %s\n", command.c_str(),
                     BoxTextForTerminal(LanguageLoadErrorText(load)).c_str());
}

}  // namespace twinfold::cli

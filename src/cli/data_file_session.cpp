#include "cli/data_file_session.h"

#include <cstdio>

#include "platform/places.h"
#include "store/data_file.h"

namespace twinfold::cli {

std::string TakeDataFileOption(std::vector<std::string>& args) {
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--data") {
            std::string path = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
            return path;
        }
    }
    return DataFilePath(platform::ProgramDir());
}

bool LoadForCommand(ProgramState& state, UserInterface& ui, const std::string& path) {
    switch (LoadDataFile(state, ui, path)) {
        case DataFileResult::Loaded:
            // The texts of the language the file chose (a language file stays the window's).
            state.Language.LoadBuiltIn(state.settings.LanguageIndex);
            return true;
        case DataFileResult::Missing:
            return true;
        case DataFileResult::OtherVersion:
            std::fprintf(stderr,
                         "twinfold: %s was written by another version of the program; "
                         "it is left unchanged.\n",
                         path.c_str());
            return false;
        case DataFileResult::Damaged:
            // The user interface has shown why; say what happens to the file.
            std::fprintf(stderr, "twinfold: %s is left unchanged.\n", path.c_str());
            return false;
    }
    return false;
}

}  // namespace twinfold::cli

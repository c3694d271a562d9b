/*
 * Picks a language from a locale name's leading code, cut at the first of _ . @ -, and lowercased:
 * "RU_ru" and "ru" both give built-in index 0, and anything else, "C" included, gets English.lng.
 */
#include "common/language_choice.h"

namespace twinfold {

LanguageChoice LanguageForLocale(std::string_view localeName) {
    const size_t end = localeName.find_first_of("_.@-");
    std::string language(localeName.substr(0, end));
    for (char& c : language)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    LanguageChoice choice;
    if (language == "ru") {
        choice.LanguageIndex = 0;
    } else if (language == "be") {
        choice.LanguageIndex = 1;
    } else if (language == "uk") {
        choice.LanguageIndex = 2;
    } else {
        choice.LanguageFile = kEnglishLanguageFile;
    }
    return choice;
}

}  // namespace twinfold

#pragma once
// The language of a start on which nobody has chosen one yet.

#include <cstdint>
#include <string>
#include <string_view>

namespace twinfold {

// The English language file shipped with the program.
inline constexpr char kEnglishLanguageFile[] = "English.lng";

struct LanguageChoice {
    uint8_t LanguageIndex = 0;
    std::string LanguageFile;  // empty: the built-in table of LanguageIndex
};

// From a locale name as the environment gives it ("ru_RU.UTF-8", "be_BY@latin", "uk", "C"):
// Russian, Belarusian and Ukrainian get their built-in tables, every other locale English.lng.
LanguageChoice LanguageForLocale(std::string_view localeName);

}  // namespace twinfold

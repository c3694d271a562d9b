#include "platform/system_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

namespace twinfold::platform {

namespace {

// A strftime date form as the pattern TextFormats takes: "%d.%m.%Y" gives "dd.MM.yyyy".
std::string DatePattern(const std::string& strftime) {
    std::string pattern;
    for (size_t i = 0; i < strftime.size(); ++i) {
        const char c = strftime[i];
        if (c != '%' || i + 1 == strftime.size()) {
            // Letters would be read as fields: they are quoted.
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (c == '\'')
                pattern += "''";
            else if (letter)
                pattern += std::string("'") + c + "'";
            else
                pattern += c;
            continue;
        }
        switch (strftime[++i]) {
            case 'd':
                pattern += "dd";
                break;
            case 'e':
                pattern += "d";
                break;
            case 'm':
                pattern += "MM";
                break;
            case 'Y':
                pattern += "yyyy";
                break;
            case 'y':
                pattern += "yy";
                break;
            case 'D':
                pattern += "MM/dd/yy";
                break;
            case 'F':
                pattern += "yyyy-MM-dd";
                break;
            default:
                // A month or weekday in words, or anything else: a form the program does not
                // use for dates in a row (FormatsForLanguage turns it numeric).
                pattern += "MMM";
                break;
        }
    }
    return pattern;
}

// The first character between the fields of a strftime time form: ":" in "%H:%M:%S".
std::string TimeSeparator(const std::string& strftime) {
    for (size_t i = 0; i < strftime.size(); ++i) {
        if (strftime[i] == '%') {
            ++i;
            continue;
        }
        const char c = strftime[i];
        if (c != ' ' && !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return std::string(1, c);
    }
    return ":";
}

}  // namespace

std::string MessagesLocaleName() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

TextFormats SystemTextFormats() {
    // A locale object of its own: the process's locale (and so every number it parses) stays C.
    locale_t locale = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        locale = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "C", static_cast<locale_t>(0));
    TextFormats formats;
    if (locale == static_cast<locale_t>(0)) return formats;
    formats.DecimalSeparator = nl_langinfo_l(RADIXCHAR, locale);
    formats.ShortDateFormat = DatePattern(nl_langinfo_l(D_FMT, locale));
    formats.TimeSeparator = TimeSeparator(nl_langinfo_l(T_FMT, locale));
    freelocale(locale);
    return formats;
}

}  // namespace twinfold::platform

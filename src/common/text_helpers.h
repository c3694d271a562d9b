#pragma once
// Small text helpers: byte counts, dates and times as the program shows them, padding for
// captions and hints, and the folder parts of a path.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/date_time.h"
#include "common/language_table.h"

namespace twinfold {

// The user's formats. The window passes the system's; the defaults are the Russian ones, which
// the command line and the tests use.
struct TextFormats {
    std::string DecimalSeparator = ",";
    std::string TimeSeparator = ":";
    // A Qt-style pattern: d, dd, M, MM, yy and yyyy are replaced, text in single quotes is kept
    // as it is ('' is one quote), every other character is copied.
    std::string ShortDateFormat = "dd.MM.yyyy";
};

// Characters (code points) of UTF-8 text.
int Utf8Length(std::string_view text);

// " " + text + " ": hints get a space on both sides.
std::string SpacePad(const std::string& text);
// Centres the text in the width with spaces, one more on each side than the arithmetic asks
// for; a text more than one character wider than the width is returned as it is.
std::string CenterPad(const std::string& text, int width);

// "0", a count below 1024 (or a negative one) in bytes, otherwise Кб, Мб or Гб with at most
// two decimals: 1536 gives "1,5 Кб".
// Two digits, "07".
std::string TwoDigits(int value);
// "hh:nn" and "hh:nn:ss" of a time of day (or a duration below a day), the user's separator.
std::string ShortTimeText(TDateTime value, const TextFormats& formats = TextFormats{});
std::string LongTimeText(TDateTime value, const TextFormats& formats = TextFormats{});

std::string SizeText(int64_t bytes, const LanguageTable& language,
                     const TextFormats& formats = TextFormats{});
// "  ( " + SizeText + " )" for a count above 0, otherwise empty.
std::string SizeInParentheses(int64_t bytes, const LanguageTable& language,
                              const TextFormats& formats = TextFormats{});

// The date in the user's short form: "05.03.2024".
std::string DateText(TDateTime value, const TextFormats& formats = TextFormats{});
// DateText, three spaces and the time of day to the second: "05.03.2024   07:04:09".
std::string DateTimeText(TDateTime value, const TextFormats& formats = TextFormats{});
// "05 марта 2024 " followed by row 425 of the table (which a language file may supply).
std::string LongDateText(TDateTime value, const LanguageTable& language);

// The last part of a folder path after one trailing "/" is removed: "/home/ann/Photos/" gives
// "Photos"; empty for the root. Nothing for a path that holds a NUL character.
std::optional<std::string> FolderName(const std::string& path);
// The containing folder after one trailing "/" is removed: "/home/ann" for "/home/ann/Photos",
// "/" for "/home", empty for the root and for a bare name. Nothing for an empty path or one
// that holds a NUL character.
std::optional<std::string> ParentFolder(const std::string& path);

// A path cut in its middle to fit, the file's name kept: "/home/ann/Doc…/2026/March.odt".
// The characters dropped are those of the folders, from the middle of them outwards; only a
// name that does not fit by itself after "…/" is cut too, in its own middle, keeping its end
// (the type). `fits` says whether a text fits the place. Cuts fall between characters.
std::string ElidePathMiddle(const std::string& path,
                            const std::function<bool(const std::string&)>& fits);

// The formats of the language in force: the built-in tables speak with "," and dd.MM.yyyy
// whatever the system's locale; a language file (English) writes "." in numbers and takes the
// system's time separator and short date, a numeric one where the system's spells out the month
// or the weekday.
TextFormats FormatsForLanguage(bool builtInTable, const TextFormats& system);

}  // namespace twinfold

#pragma once
// Language files: UTF-16 little-endian text, one row of the language table per line. The window
// and the command line read them here, with the same line rules and the same fallbacks.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/language_table.h"
#include "common/text_helpers.h"

namespace twinfold {

struct Settings;

enum class LanguageFileState {
    Loaded,      // every line passed the check
    Missing,     // no file at the path
    Unreadable,  // there is something at the path, but it cannot be read as a file
    BadLine,     // a line is empty or longer than kMaxLanguageLineLength
};

struct LanguageFileContents {
    LanguageFileState state = LanguageFileState::Missing;
    std::vector<std::string> rows;  // UTF-8, line k is row k - 1; only when Loaded
    int badLine = 0;                // 1-based line number, when BadLine
    std::string reason;             // the system's reason, when Unreadable
};

// Splits UTF-16LE bytes into rows: an FF FE mark is skipped, CR LF or a lone CR or LF ends a
// line, and a break after the last line adds no row. An odd last byte is ignored.
LanguageFileContents ParseLanguageFile(std::span<const uint8_t> bytes);

// Reads and checks the file at `path`.
LanguageFileContents ReadLanguageFile(const std::string& path);

// Where a language file named by the user is read from: blanks name nothing (empty result); a
// name with a folder is taken as it is; a bare name is looked up among the program's files.
std::string LanguageFilePath(const std::string& languageFile);

// "Ошибка доступа к файлу. Строка N" with its English twin, N being the 1-based line.
std::string LanguageAccessErrorText(int line);

// Fills `table` from the settings: the language file when one is named and passes the line
// check, otherwise the built-in table of LanguageIndex (the Russian one for an index that names
// none). A missing, unreadable or bad file empties settings.LanguageFile, so the built-in table
// is used now and at the next start: the table is never left empty.
struct LanguageLoad {
    bool fromFile = false;  // the rows came from a language file
    int errorLine = 0;      // a line failed the check; 0 when none did
    std::string path;       // the file tried, empty when none
    std::string reason;     // why a file that exists could not be read
};
LanguageLoad LoadLanguage(
    Settings& settings, LanguageTable& table,
    const std::function<std::string(const std::string&)>& resolve = LanguageFilePath);

// The one decision of the language in force, for the window and the command line alike: the
// table as LoadLanguage fills it, and the number and date forms that go with it (the built-in
// tables' own, or for a language file the system's, FormatsForLanguage).
LanguageLoad LoadLanguageAndFormats(
    Settings& settings, LanguageTable& table, TextFormats& formats, const TextFormats& system,
    const std::function<std::string(const std::string&)>& resolve = LanguageFilePath);

// The warning for a load with an errorLine: the access error, and for a file that could not be
// read its path and the system's reason.
std::string LanguageLoadErrorText(const LanguageLoad& load);

// Puts a loaded table in place step by step in the order of kLanguageApplySteps. The day and
// month names and the attention caption are taken into `table` here; `put` receives every step
// (its index and its row texts) to put them on the controls. At the first row that is empty or
// longer than its step's limit the apply stops: earlier steps stay applied, later ones are not
// given, and for day and month names the failing entry itself becomes empty. Returns the line
// (row + 1) to name in the access error, 0 when all rows fitted.
int ApplyLanguageSteps(
    LanguageTable& table,
    const std::function<void(size_t step, const std::vector<std::string>& texts)>& put);

}  // namespace twinfold

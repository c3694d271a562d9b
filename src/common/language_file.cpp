/*
 * Reads a UTF-16LE language file into UTF-8 rows, checks the length of every line, and decides
 * which table the program uses. ReadLanguageFile opens the file and hands its bytes to
 * ParseLanguageFile. LoadLanguage reads through a resolved path; on any outcome but Loaded it
 * clears settings.LanguageFile and falls back to a built-in table. LoadLanguageAndFormats adds the
 * number and date forms to that choice. ApplyLanguageSteps runs later over the loaded table,
 * checks each row against its control's limit and hands the row texts to a callback step by step.
 */
#include "common/language_file.h"

#include <cerrno>

#include "common/settings.h"
#include "common/text_helpers.h"
#include "common/utf16_text.h"
#include "platform/file_io.h"
#include "platform/places.h"

namespace twinfold {

namespace {

// A complete file is some 61 KB; anything far larger is not a language file.
constexpr size_t kMaxLanguageFileBytes = 1 << 20;

// An empty string is blank, and so is one made only of spaces; tabs and other whitespace do not
// count as blank.
bool Blank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

// The length is Utf8Length's count, not a byte count. An empty line fails as surely as one over
// the limit, so an empty line in the middle of a file is a bad line.
bool Fits(const std::string& text, int limit) {
    const int length = Utf8Length(text);
    return length >= 1 && length <= limit;
}

}  // namespace

LanguageFileContents ParseLanguageFile(std::span<const uint8_t> bytes) {
    LanguageFileContents contents;
    contents.state = LanguageFileState::Loaded;
    // The FF FE mark is skipped only when it is the first two bytes; a file without it is still
    // read as little-endian from offset 0.
    size_t i = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE ? 2 : 0;
    std::vector<std::u16string> lines;
    std::u16string line;
    bool lastWasCr = false;
    // The test i + 1 < size stops before a lone trailing byte. Example: FF FE 41 00 0D 00 0A 00
    // skips the mark, builds "A", ends it at the CR and drops the LF, which gives one row.
    for (; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == u'\n' && lastWasCr) {
            lastWasCr = false;  // the second half of CR LF
            continue;
        }
        // This is set after the pair check, so only an LF that directly follows a CR is swallowed;
        // CR CR still yields an empty line between the two.
        lastWasCr = unit == u'\r';
        if (unit == u'\r' || unit == u'\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += unit;
        }
    }
    // A file that ends in a break leaves line empty here, so no extra row is added; an empty file
    // gives no rows and stays Loaded.
    if (!line.empty()) lines.push_back(std::move(line));

    contents.rows.reserve(lines.size());
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string text = Utf16ToUtf8(lines[n]);
        // The first failing line clears every row converted so far, so a BadLine result never
        // carries a partial table.
        if (!Fits(text, kMaxLanguageLineLength)) {
            contents.state = LanguageFileState::BadLine;
            contents.badLine = static_cast<int>(n) + 1;
            contents.rows.clear();
            return contents;
        }
        contents.rows.push_back(std::move(text));
    }
    return contents;
}

LanguageFileContents ReadLanguageFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    bool opened = false;
    const platform::Status status =
        platform::ReadWholeFile(path, bytes, kMaxLanguageFileBytes, &opened);
    if (!status.ok()) {
        LanguageFileContents contents;
        // Only a failure to open with ENOENT or ENOTDIR counts as missing; any other error, or a
        // failure after the file opened, is Unreadable and keeps the system's message.
        const bool missing = !opened && (status.error == ENOENT || status.error == ENOTDIR);
        contents.state = missing ? LanguageFileState::Missing : LanguageFileState::Unreadable;
        if (!missing) contents.reason = status.Message();
        return contents;
    }
    return ParseLanguageFile(bytes);
}

std::string LanguageFilePath(const std::string& languageFile) {
    if (Blank(languageFile)) return {};
    return platform::FindProgramFile(languageFile);
}

std::string LanguageAccessErrorText(int line) {
    const std::string number = std::to_string(line);
    return "Ошибка доступа к файлу. Строка " + number + "\r" + std::string(15, ' ') +
           "The error of the access to file. Line " + number;
}

std::string LanguageLoadErrorText(const LanguageLoad& load) {
    std::string text = LanguageAccessErrorText(load.errorLine);
    if (!load.reason.empty()) text += "\r" + load.path + ": " + load.reason;
    return text;
}

LanguageLoad LoadLanguage(Settings& settings, LanguageTable& table,
                          const std::function<std::string(const std::string&)>& resolve) {
    LanguageLoad load;
    table.Clear();
    // A blank setting is never resolved and leaves path empty; resolve may also return an empty
    // path, and both cases end in the built-in table below.
    if (!Blank(settings.LanguageFile)) load.path = resolve(settings.LanguageFile);
    if (!load.path.empty()) {
        LanguageFileContents contents = ReadLanguageFile(load.path);
        // Every state but Loaded falls out of the switch to the built-in table; Missing leaves
        // errorLine at 0, so no warning follows for it.
        switch (contents.state) {
            case LanguageFileState::Loaded:
                table.SetRows(std::move(contents.rows));
                load.fromFile = true;
                return load;
            case LanguageFileState::Missing:
                break;
            case LanguageFileState::Unreadable:
                // Reported like a bad first line, with the reason: a table read from nothing
                // would blank every text of the program, now and at every later start.
                load.errorLine = 1;
                load.reason = contents.reason;
                break;
            case LanguageFileState::BadLine:
                load.errorLine = contents.badLine;
                break;
        }
    }
    // This line is reached on every outcome except Loaded, including a blank or unresolved name,
    // so the next start does not try the same file again.
    settings.LanguageFile.clear();
    // An index that names no table (a damaged setting) still gets readable texts.
    if (!table.LoadBuiltIn(settings.LanguageIndex)) table.LoadBuiltIn(0);
    return load;
}

LanguageLoad LoadLanguageAndFormats(Settings& settings, LanguageTable& table, TextFormats& formats,
                                    const TextFormats& system,
                                    const std::function<std::string(const std::string&)>& resolve) {
    const LanguageLoad load = LoadLanguage(settings, table, resolve);
    // FormatsForLanguage receives true for a built-in table and false for a language file.
    formats = FormatsForLanguage(!load.fromFile, system);
    return load;
}

int ApplyLanguageSteps(
    LanguageTable& table,
    const std::function<void(size_t step, const std::vector<std::string>& texts)>& put) {
    for (size_t step = 0; step < kLanguageApplySteps.size(); ++step) {
        const LanguageApplyStep& s = kLanguageApplySteps[step];
        const auto name = static_cast<LanguageStep>(step);
        std::vector<std::string> texts;
        for (int row = s.firstRow; row <= s.lastRow; ++row) {
            // The file's own rows: a row it lacks must stop the apply, not borrow a built-in one.
            std::string text =
                row < table.RowCount() ? table.Rows()[static_cast<size_t>(row)] : std::string();
            const bool fits = Fits(text, s.limit);
            // The entry counts from 0 within the step, so for DayNames row 58 fills DayNames[2].
            const auto entry = static_cast<size_t>(row - s.firstRow);
            // Day and month names are stored before the fit check, so the failing entry becomes
            // empty while the step's earlier entries keep their new texts.
            if (name == LanguageStep::DayNames) table.DayNames[entry] = fits ? text : std::string();
            if (name == LanguageStep::MonthNames)
                table.MonthNames[entry] = fits ? text : std::string();
            if (!fits) {
                // Rows of the failing step that passed are still handed to put. Example: in the
                // Weekdays step (rows 33 to 39, limit 4), a six-character row 35 gives put rows 33
                // and 34, and the function returns 36.
                if (!texts.empty()) put(step, texts);
                return row + 1;
            }
            texts.push_back(std::move(text));
        }
        // The AttentionCaption step covers a single row, so once its loop completes, texts holds
        // exactly that row.
        if (name == LanguageStep::AttentionCaption) table.AttentionCaption = texts.front();
        put(step, texts);
    }
    return 0;
}

}  // namespace twinfold

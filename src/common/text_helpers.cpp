#include "common/text_helpers.h"

#include "common/paths.h"

namespace twinfold {

namespace {

constexpr int kBytesRow = 113;
constexpr int kKilobytesRow = 114;
constexpr int kMegabytesRow = 115;
constexpr int kGigabytesRow = 116;
// No built-in table reaches this row; a language file with more lines may add a word after
// the long date (such as "г.").
constexpr int kLongDateSuffixRow = 425;

constexpr int64_t kKilobyte = 1024;
constexpr int64_t kMegabyte = kKilobyte * 1024;
constexpr int64_t kGigabyte = kMegabyte * 1024;

std::string ZeroPadded(int value, size_t width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// value / divisor with at most two decimals, trailing zeros dropped, rounded half up. Done in
// integers, so the rounding never depends on how a binary fraction happens to fall.
std::string Quotient(int64_t value, int64_t divisor, const std::string& decimalSeparator) {
    int64_t whole = value / divisor;
    int64_t hundredths = ((value % divisor) * 100 + divisor / 2) / divisor;
    if (hundredths == 100) {
        ++whole;
        hundredths = 0;
    }
    std::string text = std::to_string(whole);
    if (hundredths == 0) return text;
    text += decimalSeparator;
    text += static_cast<char>('0' + hundredths / 10);
    if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
    return text;
}

bool HoldsForbiddenCharacter(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

}  // namespace

std::string TwoDigits(int value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

std::string ShortTimeText(TDateTime value, const TextFormats& formats) {
    const TimeParts time = DecodeTime(value);
    return TwoDigits(time.hour) + formats.TimeSeparator + TwoDigits(time.minute);
}

std::string LongTimeText(TDateTime value, const TextFormats& formats) {
    const TimeParts time = DecodeTime(value);
    return ShortTimeText(value, formats) + formats.TimeSeparator + TwoDigits(time.second);
}

int Utf8Length(std::string_view text) {
    int count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::string SpacePad(const std::string& text) {
    return " " + text + " ";
}

std::string CenterPad(const std::string& text, int width) {
    const int side = (width - Utf8Length(text)) / 2;  // cut toward zero
    if (side < 0) return text;
    const std::string spaces(static_cast<size_t>(side) + 1, ' ');
    return spaces + text + spaces;
}

std::string SizeText(int64_t bytes, const LanguageTable& language, const TextFormats& formats) {
    if (bytes == 0) return "0";
    const std::string& separator = formats.DecimalSeparator;
    if (bytes < kKilobyte) return std::to_string(bytes) + " " + language.LangText(kBytesRow);
    if (bytes < kMegabyte)
        return Quotient(bytes, kKilobyte, separator) + " " + language.LangText(kKilobytesRow);
    if (bytes < kGigabyte)
        return Quotient(bytes, kMegabyte, separator) + " " + language.LangText(kMegabytesRow);
    return Quotient(bytes, kGigabyte, separator) + " " + language.LangText(kGigabytesRow);
}

std::string SizeInParentheses(int64_t bytes, const LanguageTable& language,
                              const TextFormats& formats) {
    if (bytes <= 0) return {};
    return "  ( " + SizeText(bytes, language, formats) + " )";
}

std::string DateText(TDateTime value, const TextFormats& formats) {
    const DateParts date = DecodeDateTime(value).date;
    const std::string& pattern = formats.ShortDateFormat;
    std::string text;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\'') {
            // Quoted text; two quotes in a row stand for one.
            size_t end = i + 1;
            if (end < pattern.size() && pattern[end] == '\'') {
                text += '\'';
                i = end + 1;
                continue;
            }
            while (end < pattern.size()) {
                if (pattern[end] == '\'' && end + 1 < pattern.size() && pattern[end + 1] == '\'') {
                    text += '\'';
                    end += 2;
                } else if (pattern[end] == '\'') {
                    break;
                } else {
                    text += pattern[end++];
                }
            }
            i = end + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        switch (c) {
            case 'd':
                text += run == 1 ? std::to_string(date.day) : TwoDigits(date.day);
                break;
            case 'M':
                text += run == 1 ? std::to_string(date.month) : TwoDigits(date.month);
                break;
            case 'y':
                text +=
                    run == 2 ? TwoDigits((date.year % 100 + 100) % 100) : ZeroPadded(date.year, 4);
                break;
            default:
                text.append(run, c);
                break;
        }
        i += run;
    }
    return text;
}

std::string DateTimeText(TDateTime value, const TextFormats& formats) {
    const TimeParts time = DecodeDateTime(value).time;
    const std::string& separator = formats.TimeSeparator;
    return DateText(value, formats) + "   " + TwoDigits(time.hour) + separator +
           TwoDigits(time.minute) + separator + TwoDigits(time.second);
}

std::string LongDateText(TDateTime value, const LanguageTable& language) {
    const DateParts date = DecodeDateTime(value).date;
    return TwoDigits(date.day) +
           SpacePad(language.MonthNames[static_cast<size_t>(date.month - 1)]) +
           std::to_string(date.year) + " " + language.LangText(kLongDateSuffixRow);
}

std::optional<std::string> FolderName(const std::string& path) {
    if (HoldsForbiddenCharacter(path)) return std::nullopt;
    const std::string folder = RemoveTrailingSlash(path);
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return folder;
    return folder.substr(slash + 1);
}

std::optional<std::string> ParentFolder(const std::string& path) {
    if (path.empty() || HoldsForbiddenCharacter(path)) return std::nullopt;
    const std::string folder = RemoveTrailingSlash(path);
    const size_t slash = folder.rfind('/');
    if (folder == "/" || slash == std::string::npos) return std::string();
    // "/a//b" lies in "/a", and anything directly under the root in "/".
    size_t end = slash;
    while (end > 0 && folder[end - 1] == '/') --end;
    if (end == 0) return std::string("/");
    return folder.substr(0, end);
}

TextFormats FormatsForLanguage(bool builtInTable, const TextFormats& system) {
    if (builtInTable) return TextFormats{};
    TextFormats formats = system;
    if (formats.DecimalSeparator.empty()) formats.DecimalSeparator = ".";
    if (formats.TimeSeparator.empty()) formats.TimeSeparator = ":";
    const std::string& date = formats.ShortDateFormat;
    if (date.find("MMM") != std::string::npos || date.find("ddd") != std::string::npos ||
        date.find('d') == std::string::npos || date.find('M') == std::string::npos)
        formats.ShortDateFormat = "yyyy-MM-dd";
    return formats;
}

}  // namespace twinfold

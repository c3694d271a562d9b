#include "common/text_helpers.h"

#include <vector>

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
    // Bytes are counted in words: "1 байт", "4 байта", "5 байт". A language file older than
    // the counted word keeps its own word for bytes rather than borrow a built-in table's.
    if (bytes < kKilobyte) {
        const std::string word = language.HasRow(kBytesCountRow)
                                     ? CountedWord(language, kBytesCountRow, bytes)
                                     : language.LangText(kBytesRow);
        return std::to_string(bytes) + " " + word;
    }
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

namespace {

// The text split into its characters (UTF-8 sequences), so cuts never split one.
std::vector<std::string_view> Characters(std::string_view text) {
    std::vector<std::string_view> characters;
    size_t start = 0;
    for (size_t i = 1; i <= text.size(); ++i) {
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            characters.push_back(text.substr(start, i - start));
            start = i;
        }
    }
    return characters;
}

std::string Joined(const std::vector<std::string_view>& characters, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; ++i) text += characters[i];
    return text;
}

// The longest `head … tail` of `middle` (head and tail of nearly equal length, the tail one
// shorter) for which `fits(before + cut + after)` holds; `middle` kept whole when it fits.
std::string CutMiddle(const std::string& before, std::string_view middle, const std::string& after,
                      const std::function<bool(const std::string&)>& fits) {
    const std::vector<std::string_view> chars = Characters(middle);
    auto shown = [&](size_t kept) {
        return before + Joined(chars, 0, (kept + 1) / 2) + "…" +
               Joined(chars, chars.size() - kept / 2, chars.size()) + after;
    };
    // The more characters kept, the wider: a binary search finds the most that fit.
    size_t low = 0, high = chars.size();
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (fits(shown(mid)))
            low = mid;
        else
            high = mid - 1;
    }
    return shown(low);
}

}  // namespace

std::string ElidePathMiddle(const std::string& path,
                            const std::function<bool(const std::string&)>& fits) {
    if (fits(path)) return path;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash != std::string::npos && fits("…/" + name))
        return CutMiddle({}, std::string_view(path).substr(0, slash), "/" + name, fits);
    // The name alone is too wide: its end (the type) and its start stay.
    return CutMiddle(slash == std::string::npos ? std::string() : "…/", name, {}, fits);
}

TextFormats FormatsForLanguage(bool builtInTable, const TextFormats& system) {
    if (builtInTable) return TextFormats{};
    TextFormats formats = system;
    // The number is read in the language of the words around it: "14.78 MB", never "14,78 MB"
    // on a desktop whose locale writes a comma.
    formats.DecimalSeparator = ".";
    if (formats.TimeSeparator.empty()) formats.TimeSeparator = ":";
    const std::string& date = formats.ShortDateFormat;
    if (date.find("MMM") != std::string::npos || date.find("ddd") != std::string::npos ||
        date.find('d') == std::string::npos || date.find('M') == std::string::npos)
        formats.ShortDateFormat = "yyyy-MM-dd";
    return formats;
}

}  // namespace twinfold

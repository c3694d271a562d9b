/*
 * Turns the text a user typed into a task's fields into a task and back again, and checks those
 * fields before they are accepted. Time and date text are normalised and parsed by hand against
 * the user's time separator and short date pattern. CheckTaskFields stops at the first refusal: an
 * empty or too long path, an unreadable time, neither a weekday nor a date, an exact or
 * same-weekday duplicate of the same pair, or a mirror folder another source already uses (the
 * last one comes with a free destination suggested). The refusal texts are built from language
 * table rows.
 */
#include "tasks/task_fields.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/language_table.h"
#include "common/paths.h"
#include "common/text_case.h"
#include "engine/file_ops.h"
#include "engine/validation.h"

namespace twinfold {

namespace {

constexpr int kAlreadyInListRow = 24;  // "уже существует в списке"
// CheckTaskFields adds the day index 0..6 to this row to name a shared weekday.
constexpr int kShortMondayRow = 33;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads up to `maxDigits` digits (at least `minDigits`) at `pos`.
std::optional<int> ReadNumber(const std::string& text, size_t& pos, size_t minDigits,
                              size_t maxDigits) {
    // Stops at the first non-digit or after maxDigits digits and moves pos past what it read; on
    // failure pos has still moved. For "123" with a maximum of 2 it returns 12 and leaves pos at
    // the 3.
    size_t digits = 0;
    int value = 0;
    while (pos < text.size() && digits < maxDigits && IsDigit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits < minDigits) return std::nullopt;
    return value;
}

// Sets bit i+1 for day i and leaves bit 0 clear: Monday alone gives 2, and Monday with Sunday
// gives 2 + 128 = 130.
uint8_t MaskOf(const std::array<bool, 7>& days) {
    uint8_t mask = 0;
    for (int i = 0; i < 7; ++i) {
        if (days[i]) mask |= static_cast<uint8_t>(1u << (i + 1));
    }
    return mask;
}

// The folder the pair mirrors into: Kuda/<name of Otkuda>.
std::string MirrorFolderOf(const std::string& Otkuda, const std::string& Kuda) {
    // A throwaway task carries the pair so that NestedDestination can compute the mirror folder.
    AListZadan task;
    task.Otkuda = Otkuda;
    task.Kuda = Kuda;
    return NestedDestination(task);
}

std::string LastName(const std::string& path) {
    const std::string trimmed = RemoveTrailingSlash(path);
    // When there is no slash, rfind gives npos and npos + 1 wraps to 0, so the whole trimmed path
    // is returned.
    return trimmed.substr(trimmed.rfind('/') + 1);
}

// The task other than `editedIndex` whose mirror folder is `mirror` with another source, or -1.
// Letter case is ignored, as it is for the pairs: a stick may merge the two names.
int MirrorTakenBy(const std::vector<TaskPtr>& tasks, const std::string& source,
                  const std::string& mirror, int editedIndex) {
    for (size_t i = 0; i < tasks.size(); ++i) {
        if (static_cast<int>(i) == editedIndex) continue;
        const AListZadan& other = *tasks[i];
        // A task with the same source is skipped: a shared mirror folder is refused only between
        // different sources.
        if (EqualIgnoringCase(RemoveTrailingSlash(other.Otkuda), RemoveTrailingSlash(source)))
            continue;
        if (EqualIgnoringCase(NestedDestination(other), mirror)) return static_cast<int>(i);
    }
    return -1;
}

// A destination below `destination` whose mirror folder for `source` no other task has: named
// after the folder holding the source ("~/b/Photos" into "/backup/b"), numbered when taken.
std::string FreeDestination(const std::vector<TaskPtr>& tasks, const std::string& source,
                            const std::string& destination, int editedIndex) {
    const std::string trimmed = RemoveTrailingSlash(source);
    // For ~/b/Photos the base is b, the last name of the parent. When the parent part gives no
    // name, as for /Photos, the source's own name is used instead.
    std::string base = LastName(trimmed.substr(0, trimmed.rfind('/')));
    if (base.empty()) base = LastName(trimmed);
    // Tries base, then base-2, base-3 and so on under the destination, until no other task's
    // mirror folder matches.
    for (int number = 1;; ++number) {
        const std::string candidate =
            JoinPath(destination, number == 1 ? base : base + "-" + std::to_string(number));
        const std::string mirror = MirrorFolderOf(source, candidate);
        if (MirrorTakenBy(tasks, source, mirror, editedIndex) < 0) return candidate;
    }
}

}  // namespace

// Every byte up to and including space counts as blank, so tabs and line breaks are trimmed as
// well; bytes of multi-byte UTF-8 letters are above 127 and are kept.
std::string TrimText(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}

std::string NormaliseTimeField(const std::string& text, const std::string& separator) {
    // A field with no digit at all holds no time: it is refused, never read as midnight.
    if (std::none_of(text.begin(), text.end(), [](char c) { return IsDigit(c); })) return text;
    // The result whenever the text fits neither shape below: the original with blanks turned into
    // zeros, left for ParseTimeField to accept or refuse.
    std::string blanksAsZero = text;
    for (char& c : blanksAsZero) {
        if (c == ' ') c = '0';
    }
    // What a person types after clicking into the field: "2", "14", "200", "0200", "2:00".
    const std::string typed = TrimText(text);
    std::string hours, minutes;
    const size_t split = separator.empty() ? std::string::npos : text.find(separator);
    if (split == std::string::npos) {
        // Without a separator, more than four characters cannot be hours and minutes.
        if (typed.empty() || typed.size() > 4) return blanksAsZero;
        // The last two characters are minutes when there are more than two: "200" gives 2 and 00,
        // "0200" gives 02 and 00, and "14" is all hours with minutes 00.
        hours = typed.size() <= 2 ? typed : typed.substr(0, typed.size() - 2);
        minutes = typed.size() <= 2 ? "00" : typed.substr(typed.size() - 2);
    } else {
        // A blank inside a two-place part is a digit left out ("12:5 " is 12:50).
        hours = text.substr(0, split);
        minutes = text.substr(split + separator.size());
        for (std::string* part : {&hours, &minutes}) {
            // A part longer than two places is trimmed first, so " 14" before the separator still
            // reads as 14.
            if (part->size() > 2) *part = TrimText(*part);
            for (char& c : *part)
                if (c == ' ') c = '0';
        }
    }
    auto digitsOnly = [](const std::string& part) {
        return !part.empty() && part.size() <= 2 &&
               std::all_of(part.begin(), part.end(), [](char c) { return IsDigit(c); });
    };
    // An empty hours part, as in ":30", means hour zero.
    if (hours.empty()) hours = "0";
    if (!digitsOnly(hours) || !digitsOnly(minutes)) return blanksAsZero;
    // Single digits are padded, so "2:5" becomes "02:05", while "12:5 " had its blank turned into
    // a zero and gives 12:50.
    if (hours.size() == 1) hours.insert(0, "0");
    if (minutes.size() == 1) minutes.insert(0, "0");
    return hours + separator + minutes;
}

// Accepts one or two digits of hours, the separator, then one or two digits of minutes and nothing
// after them. Values such as 24:00 or 7:60 give no time.
std::optional<TDateTime> ParseTimeField(const std::string& text, const TextFormats& formats) {
    const std::string trimmed = TrimText(text);
    size_t pos = 0;
    const auto hours = ReadNumber(trimmed, pos, 1, 2);
    if (!hours || trimmed.compare(pos, formats.TimeSeparator.size(), formats.TimeSeparator) != 0)
        return std::nullopt;
    pos += formats.TimeSeparator.size();
    const auto minutes = ReadNumber(trimmed, pos, 1, 2);
    if (!minutes || pos != trimmed.size() || *hours > 23 || *minutes > 59) return std::nullopt;
    return EncodeTime(*hours, *minutes, 0);
}

std::optional<int32_t> ParseDateField(const std::string& text, const TextFormats& formats) {
    const std::string value = TrimText(text);
    const std::string& pattern = formats.ShortDateFormat;
    int day = 0, month = 0, year = 0;
    size_t pos = 0;
    // Walks the pattern one run of equal letters at a time. d and M read one or two digits. y
    // reads exactly two digits, or two to four when the pattern has four or more y's; a two-digit
    // year is 2000 plus it, so 24 gives 2024.
    for (size_t p = 0; p < pattern.size();) {
        const char letter = pattern[p];
        size_t run = 1;
        while (p + run < pattern.size() && pattern[p + run] == letter) ++run;
        if (letter == 'd' || letter == 'M' || letter == 'y') {
            const bool fourDigitYear = letter == 'y' && run >= 4;
            const auto number =
                ReadNumber(value, pos, letter == 'y' ? 2 : 1, fourDigitYear ? 4 : 2);
            if (!number) return std::nullopt;
            if (letter == 'd') day = *number;
            if (letter == 'M') month = *number;
            if (letter == 'y') year = fourDigitYear ? *number : 2000 + *number;
            p += run;
        } else if (letter == '\'') {
            const size_t close = pattern.find('\'', p + 1);
            const std::string literal = pattern.substr(
                p + 1, close == std::string::npos ? std::string::npos : close - p - 1);
            if (value.compare(pos, literal.size(), literal) != 0) return std::nullopt;
            pos += literal.size();
            p = close == std::string::npos ? pattern.size() : close + 1;
        } else {
            if (pos >= value.size() || value[pos] != letter) return std::nullopt;
            ++pos;
            ++p;
        }
    }
    // The whole value must be consumed, and a day that does not exist, such as 31 February, is
    // refused by IsValidDate.
    if (pos != value.size() || !IsValidDate(year, month, day)) return std::nullopt;
    return EncodeDate(year, month, day);
}

FieldCheck CheckTaskFields(const std::vector<TaskPtr>& tasks, const TaskFields& fields,
                           int editedIndex, const LanguageTable& language,
                           const TextFormats& formats) {
    // Every refusal text goes into duplicateMessage, including refusals that are not duplicates.
    // duplicate is set only for the two pair duplicates, and accepted only when every check
    // passed.
    FieldCheck check;
    const std::string source = TrimText(fields.Otkuda);
    const std::string destination = TrimText(fields.Kuda);
    if (source.empty() || destination.empty()) {
        check.duplicateMessage =
            language.LangText(source.empty() ? kNoSourceGivenRow : kNoDestinationGivenRow);
        return check;
    }
    for (const std::string* path : {&source, &destination}) {
        if (PathFitsDataFile(*path)) continue;
        check.duplicateMessage = language.LangText(kPathTooLongRow) + "  " + *path;
        return check;
    }
    const auto time =
        ParseTimeField(NormaliseTimeField(fields.TimeText, formats.TimeSeparator), formats);
    if (!time) {
        check.duplicateMessage = language.LangText(kBadTimeRow);
        return check;
    }
    const uint8_t mask = MaskOf(fields.Weekdays);
    // An unreadable date counts as 0. With no weekday ticked as well, the task has no schedule and
    // is refused.
    const int32_t date = ParseDateField(fields.DateText, formats).value_or(0);
    if (mask == 0 && date < kFirstDateTaskDay) {
        check.duplicateMessage = language.LangText(kNoScheduleRow);
        return check;
    }

    for (size_t i = 0; i < tasks.size(); ++i) {
        if (static_cast<int>(i) == editedIndex) continue;
        const AListZadan& other = *tasks[i];
        // Only a task with the same pair, with letter case ignored, can be a duplicate.
        if (!EqualIgnoringCase(other.Otkuda, source) || !EqualIgnoringCase(other.Kuda, destination))
            continue;
        const std::string pair = PairText(other.Otkuda, other.Kuda, true);
        // An identical time, weekday mask and date make a duplicate of any kind of task.
        if (other.Time == *time && WeekdayMask(other) == mask && other.Date == date) {
            check.duplicateMessage = pair + " " + language.LangText(kAlreadyInListRow);
            check.duplicate = true;
            return check;
        }
        // Two weekday tasks of the same pair are also refused when they share any ticked day, even
        // at different times. The message names the first shared day.
        if (other.Date < kFirstDateTaskDay && date < kFirstDateTaskDay) {
            for (int day = 0; day < 7; ++day) {
                if (other.DnNedel[day] && fields.Weekdays[day]) {
                    check.duplicateMessage = pair + "  -  " +
                                             language.LangText(kShortMondayRow + day) + "  -  " +
                                             language.LangText(kAlreadyInListRow);
                    check.duplicate = true;
                    return check;
                }
            }
        }
    }
    const std::string mirror = MirrorFolderOf(source, destination);
    if (const int taken = MirrorTakenBy(tasks, source, mirror, editedIndex); taken >= 0) {
        const AListZadan& other = *tasks[static_cast<size_t>(taken)];
        // The other task is named by its 1-based position in the list, and a destination that no
        // other source's mirror folder uses is suggested.
        check.duplicateMessage = language.LangText(kMirrorFolderRow) + "  " + mirror + "  " +
                                 language.LangText(kMirrorTakenRow) + ": " +
                                 std::to_string(taken + 1) + "  " +
                                 PairText(other.Otkuda, other.Kuda, true) + ". " +
                                 language.LangText(kOtherDestinationRow) + "  " +
                                 FreeDestination(tasks, source, destination, editedIndex);
        return check;
    }
    check.accepted = true;
    return check;
}

std::string FolderOverlapRefusal(platform::FileSystem& files, const TaskFields& fields,
                                 bool filesOnly, const LanguageTable& language) {
    AListZadan task;
    // Trimmed the same way FillTaskFromFields stores the paths. An empty result means there is no
    // overlap.
    task.Otkuda = TrimText(fields.Otkuda);
    task.Kuda = TrimText(fields.Kuda);
    if (!MirrorOverlapsSource(files, task, filesOnly)) return {};
    return language.LangText(kCopyIntoItselfRow) + "  " +
           MirrorPairText(task.Otkuda, task.Kuda, filesOnly);
}

std::string SourceFolderRefusal(platform::FileSystem& files, const std::string& source,
                                const LanguageTable& language) {
    platform::EntryInfo info;
    const platform::Status status = files.Lstat(source, info);
    if (!status.ok())
        return language.LangText(kSourceMissingRow) + "  " + source + "  (" + status.Message() +
               ")";
    // A link is accepted as well as a folder, without its target being looked at here.
    if (info.kind != platform::EntryKind::Folder && info.kind != platform::EntryKind::Link)
        return language.LangText(kSourceNotFolderRow) + "  " + source;
    return {};
}

void FillTaskFromFields(AListZadan& task, const TaskFields& fields, const TextFormats& formats) {
    task.Otkuda = TrimText(fields.Otkuda);
    task.Kuda = TrimText(fields.Kuda);
    task.Prim = TrimText(fields.Prim);
    // A time that still cannot be parsed is stored as 0.
    task.Time = ParseTimeField(NormaliseTimeField(fields.TimeText, formats.TimeSeparator), formats)
                    .value_or(0);
    task.DnNedel = fields.Weekdays;
    // A date is read only when no weekday is ticked, and a ticked weekday clears Date, which makes
    // this a weekday task. With no weekday and an unreadable date, Date keeps the value the task
    // held before.
    if (MaskOf(fields.Weekdays) == 0) {
        if (const auto date = ParseDateField(fields.DateText, formats)) task.Date = *date;
    } else {
        task.Date = 0;
    }
    task.NaPause = fields.NaPause;
}

TaskFields FieldsFromTask(const AListZadan& task, const TextFormats& formats) {
    TaskFields fields;
    fields.Otkuda = task.Otkuda;
    fields.Kuda = task.Kuda;
    fields.Prim = task.Prim;
    fields.TimeText = ShortTimeText(task.Time, formats);
    fields.Weekdays = task.DnNedel;
    fields.NaPause = task.NaPause;
    // Only a date task gets date text; for a weekday task the date field comes back empty.
    fields.DateText = task.IsDateTask() ? DateText(task.Date, formats) : std::string();
    return fields;
}

}  // namespace twinfold

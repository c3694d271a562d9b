/*
 * Turns a task's schedule, remaining time, sizes and state into list text, a sort order and a row
 * colour. Words come from language-table rows counted on from a first row, and numbers are written
 * with the given TextFormats. CompareTasks picks a field by column and flips the sign for
 * descending order. TaskRowColour tests pause first, then the hour window, then the late cases, so
 * a paused task is grey whatever its time.
 */
#include "tasks/task_text.h"

#include <cmath>

#include "common/text_case.h"
#include "engine/file_ops.h"
#include "tasks/next_run.h"

namespace twinfold {

namespace {

// Row of Monday's short name; the six rows after it hold Tuesday to Sunday.
constexpr int kShortMondayRow = 33;
constexpr int kDayRow = 46;            // "день"
constexpr int kTwoToFourDaysRow = 47;  // "дня"
constexpr int kManyDaysRow = 48;       // "дней"
// One hour as a fraction of a day, the unit Ostal is counted in.
constexpr double kOneHour = 0.041666667;

}  // namespace

std::string FormatTaskWhen(const AListZadan& task, const LanguageTable& language,
                           const TextFormats& formats) {
    // The time always comes first; a weekday task appends each ticked day in week order, a date
    // task its date.
    std::string text = ShortTimeText(task.Time, formats);
    if (!task.IsDateTask()) {
        for (int day = 0; day < 7; ++day) {
            if (task.DnNedel[day]) text += ", " + language.LangText(kShortMondayRow + day);
        }
    } else {
        text += "  " + DateText(task.Date, formats);
    }
    return text;
}

std::string FormatRemaining(const AListZadan& task, const LanguageTable& language,
                            const TextFormats&) {
    // A missed one-time task shows the missed text in place of any time.
    if (task.IsDateTask() && task.LastRun == AListZadan::RunMark::Missed)
        return language.LangText(kMissedRow);
    // Whole seconds, after rounding off what the day fraction cannot hold exactly.
    const auto seconds =
        static_cast<int64_t>(std::llround(std::fabs(task.Ostal) * 86400.0 * 1000.0) / 1000);
    // Example: an Ostal of 1.5 days is 129600 seconds, so 1 day, 12 hours, 0 minutes. The sign was
    // dropped by fabs and comes back as a leading "- " at the end.
    const int64_t days = seconds / 86400, hours = seconds % 86400 / 3600,
                  minutes = seconds % 3600 / 60;
    auto unit = [&](int64_t count, int row) {
        return std::to_string(count) + " " + language.LangText(row);
    };
    std::string text;
    if (days > 0) {
        // PluralForm gives the index into these rows; index 3 also falls back to the many-days
        // row.
        static constexpr int kDayRows[] = {kDayRow, kTwoToFourDaysRow, kManyDaysRow, kManyDaysRow};
        text = std::to_string(days) + " " +
               language.LangText(kDayRows[PluralForm(language, days)]) + " " +
               unit(hours, kHoursUnitRow) + " " + unit(minutes, kMinutesUnitRow);
    } else if (hours > 0) {
        text = unit(hours, kHoursUnitRow) + " " + unit(minutes, kMinutesUnitRow);
    } else {
        // Under an hour the seconds take the place of the hours, so a remaining time of zero reads
        // as 0 minutes 0 seconds.
        text = unit(minutes, kMinutesUnitRow) + " " + unit(seconds % 60, kSecondsUnitRow);
    }
    return task.Ostal < 0 ? "- " + text : text;
}

std::string FormatNextRun(const AListZadan& task, TDateTime now, const TextFormats& formats) {
    // Without a next run from NextRunOf the text stays empty.
    const std::optional<TDateTime> when = NextRunOf(task, now);
    if (!when) return {};
    return DateText(*when, formats) + " " + ShortTimeText(*when, formats);
}

std::string FormatMegabytes(int64_t bytes, const TextFormats& formats) {
    constexpr int64_t kMegabyte = 1048576;
    const bool negative = bytes < 0;
    // The magnitude is taken in 128 bits, so even the most negative int64 negates and multiplies
    // by 100 without overflow.
    const unsigned __int128 scaled =
        static_cast<unsigned __int128>(negative ? -static_cast<__int128>(bytes) : bytes) * 100;
    // Hundredths of a megabyte, truncated, with the remainder left to decide the rounding.
    // Example: 1572864 × 100 = 157286400, which divided by 1048576 is exactly 150 with remainder
    // 0, so the text becomes "1" plus the fraction "50", and the dropped trailing zero gives
    // "1,5".
    auto hundredths = static_cast<uint64_t>(scaled / kMegabyte);
    const auto remainder = static_cast<uint64_t>(scaled % kMegabyte);
    // Exact halves go to the even neighbour.
    if (remainder * 2 > kMegabyte || (remainder * 2 == kMegabyte && hundredths % 2 == 1))
        ++hundredths;
    std::string text = std::to_string(hundredths / 100);
    const uint64_t fraction = hundredths % 100;
    // A whole number of megabytes gets no separator; a fraction loses at most its one trailing
    // zero, since only its second digit can be zero here.
    if (fraction != 0) {
        text += formats.DecimalSeparator + TwoDigits(static_cast<int>(fraction));
        if (text.back() == '0') text.pop_back();
    }
    // A negative size that rounds to zero hundredths prints "0" without a sign.
    return negative && hundredths != 0 ? "-" + text : text;
}

int CompareReals(double a, double b) {
    return a == b ? 0 : (a > b ? 3 : -5);
}

int CompareInt64(int64_t a, int64_t b) {
    return a == b ? 0 : (a > b ? 3 : -5);
}

// A column outside 0 to 5 leaves every pair equal. Descending negates the result, and equality
// stays 0.
int CompareTasks(const AListZadan& a, const AListZadan& b, int column, bool descending) {
    int result = 0;
    switch (column) {
        case 0:
            result = CompareReals(a.Time, b.Time);
            break;
        case 1:
            result = CompareReals(a.Ostal, b.Ostal);
            break;
        case 2:
            result = CompareInt64(a.SizeO, b.SizeO);
            break;
        case 3:
            result = CompareInt64(a.SizeK, b.SizeK);
            break;
        case 4:
            // The pair column compares the text PairText builds from source and destination,
            // ignoring letter case.
            result = CompareIgnoringCase(PairText(a.Otkuda, a.Kuda, true),
                                         PairText(b.Otkuda, b.Kuda, true));
            break;
        case 5:
            result = CompareIgnoringCase(a.Prim, b.Prim);
            break;
        default:
            break;
    }
    return descending ? -result : result;
}

std::optional<RowColour> TaskRowColour(const AListZadan& task) {
    // Order matters: a pause wins over everything, and a run from now to one hour away is green
    // before the late case is checked.
    if (task.NaPause) return RowColour{201, 201, 201};
    if (task.Ostal >= 0 && task.Ostal <= kOneHour) return RowColour{151, 255, 173};
    // A missed run shows red only when the next run is more than an hour away or already past,
    // because the green test above comes first.
    if (task.Ostal < 0 || task.LastRun == AListZadan::RunMark::Missed)
        return RowColour{255, 175, 175};
    return std::nullopt;
}

}  // namespace twinfold

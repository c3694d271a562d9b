/*
 * Decides whether an analysed entry's plan deletes too much, and builds what is shown or kept when
 * it does. IsBigDeletion weighs GuardedDeletions, which is the planned deletions less the renames,
 * against the mirror's entry count through the state's deletion limits. BigDeletionQuestion turns
 * the same counts and the plan's relative paths into the texts and full paths of a question.
 * HeldDeletionsOf copies the plan's pair and paths for a run that cannot ask.
 */
#include "engine/deletion_guard.h"

#include <algorithm>

#include "common/language_table.h"
#include "common/paths.h"
#include "engine/run_texts.h"
#include "engine/validation.h"

namespace twinfold {

int64_t GuardedDeletions(const AListZadan& entry) {
    // Clamped at zero: with kud 10 and 12 renamed entries, the result is 0 rather than -2.
    return std::max<int64_t>(0, int64_t{entry.kud} - entry.Deletions.renamed);
}

bool IsBigDeletion(const ProgramState& state, const AListZadan& entry) {
    const Settings& settings = state.settings;
    // A plan with no deletions is never checked against the limits.
    if (settings.NoDelete || settings.CopyOnlyFiles || entry.kud == 0) return false;
    return state.deletionLimits.Exceeded(GuardedDeletions(entry), entry.Deletions.mirrorEntries);
}

std::string GroupedCount(int64_t count, const TextFormats& formats) {
    std::string digits = std::to_string(count < 0 ? -count : count);
    // A decimal comma goes with spaces between the groups (a no-break space, so a line never
    // breaks inside a number); a decimal point with commas.
    const std::string separator = formats.DecimalSeparator == "," ? "\u00a0" : ",";
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes where a multiple of three digits remains: for "1240", i = 1 leaves 3
        // digits, giving "1,240".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
        grouped += digits[i];
    }
    return count < 0 ? "-" + grouped : grouped;
}

DeletionQuestion BigDeletionQuestion(const EngineContext& ctx, const AListZadan& entry,
                                     const std::string& pairText) {
    const TextFormats& formats = ctx.state.Formats;
    DeletionQuestion question;
    question.text =
        FillIn(ctx.Text(kBigDeletionRow), {GroupedCount(entry.kud, formats),
                                           GroupedCount(entry.Deletions.mirrorEntries, formats)}) +
        ".\r" + ctx.Text(kBigDeletionCauseRow) + ".\r\r" + pairText;
    question.listTitle = ctx.Text(kWouldGoRow);
    const std::string mirror = AddBackslash(NestedDestination(entry));
    question.paths.reserve(entry.Deletions.paths.size());
    // The plan's paths are relative to the mirror folder, so each is joined to the nested
    // destination, which carries a trailing separator.
    for (const std::string& path : entry.Deletions.paths) question.paths.push_back(mirror + path);
    if (question.paths.size() > DeletionQuestion::kShownAtOnce) {
        question.andMore =
            FillIn(ctx.Text(kAndMoreRow),
                   {GroupedCount(
                       static_cast<int64_t>(question.paths.size() - DeletionQuestion::kShownAtOnce),
                       formats)});
    }
    question.showAll = ctx.Text(kShowAllRow);
    question.yes = ctx.Text(kDeleteAnywayRow);
    question.no = ctx.Text(kCancelRow);
    return question;
}

HeldDeletions HeldDeletionsOf(const AListZadan& entry, int64_t count) {
    HeldDeletions held;
    held.Otkuda = entry.Otkuda;
    held.Kuda = entry.Kuda;
    held.count = count;
    held.paths = entry.Deletions.paths;
    return held;
}

}  // namespace twinfold

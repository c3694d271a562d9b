/*
 * Builds the two texts a restore leaves behind from its RestoreReport: the closing box, whose
 * lines are joined by "\r", and the run log record, whose notices say what was restored and where.
 * Both texts cap a list of paths at kListedPaths and then give the count, so a restore of
 * thousands of entries still yields a short box and a short notice.
 */
#include "versions/restore_texts.h"

namespace twinfold::versions {

namespace {

const std::string kIndent(3, ' ');
// A box lists this many paths of a kind and counts the rest.
constexpr size_t kListedPaths = 5;

// Adds nothing for an empty list; otherwise a blank line, the heading, then up to five paths, each
// on its own indented line. With 7 paths, five are listed and the last line reads "… (7)": the
// number is the whole list's size, not the remainder.
void ListPaths(std::string& text, const std::string& heading,
               const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    text += "\r\r" + heading + ":";
    for (size_t i = 0; i < paths.size() && i < kListedPaths; ++i) text += "\r" + kIndent + paths[i];
    if (paths.size() > kListedPaths)
        text += "\r" + kIndent + "… (" + std::to_string(paths.size()) + ")";
}

}  // namespace

std::string RestoreBoxText(const RestoreReport& report, const LanguageTable& language,
                           const TextFormats& formats) {
    // The box shrinks to the single "nothing to restore" row only when no failure occurred either,
    // so failures are always counted in the box.
    if (report.nothingFound && report.failures.empty())
        return language.LangText(kNothingToRestoreRow);
    std::string text = language.LangText(kRestoredRow) + ": " + std::to_string(report.entries) +
                       SizeInParentheses(report.bytes, language, formats);
    ListPaths(text, language.LangText(kKeptBesideRow), report.keptBeside);
    ListPaths(text, language.LangText(kSentToTrashRow), report.trashed);
    if (!report.failures.empty())
        text += "\r\r" + language.LangText(kNotRestoredRow) + ": " +
                std::to_string(report.failures.size());
    return text;
}

RunLogRecord RestoreLogRecord(const VersionedPair& pair, const RestoreReport& report,
                              const std::string& what, const std::string& runName, TDateTime start,
                              double seconds, const std::string& startedBy, bool interrupted,
                              const LanguageTable& language) {
    RunLogRecord record;
    record.start = start;
    record.seconds = seconds;
    record.Otkuda = pair.source;
    record.Kuda = pair.destination;
    record.startedBy = startedBy;
    record.byHand = true;
    record.kind = kRestoreKind;
    RunOutcome& outcome = record.outcome;
    outcome.result = interrupted ? RunResult::Interrupted : RunResult::Done;
    // The count is narrowed to int32 for the record, while the byte total is kept as it is.
    outcome.done.kei = static_cast<int32_t>(report.entries);
    outcome.done.keiRzm = report.bytes;
    // One notice gathers the whole restore, for example "Docs/a.txt from run R -> Docs/a.txt";
    // after five written paths it ends with the total count.
    std::string said = what;
    if (!runName.empty()) said += " " + language.LangText(kFromRunRow) + " " + runName;
    for (size_t i = 0; i < report.written.size() && i < kListedPaths; ++i)
        said += " -> " + report.written[i];
    if (report.written.size() > kListedPaths)
        said += " … (" + std::to_string(report.written.size()) + ")";
    outcome.notices.push_back(said);
    // Entries kept beside are reported only as a count, while each path sent to the Trash gets its
    // own notice.
    if (!report.keptBeside.empty())
        outcome.notices.push_back(language.LangText(kKeptBesideRow) + ": " +
                                  std::to_string(report.keptBeside.size()));
    for (const std::string& path : report.trashed)
        outcome.notices.push_back(language.LangText(kSentToTrashRow) + ": " + path);
    for (const std::string& warning : report.warnings) outcome.notices.push_back(warning);
    outcome.AddFailures(report.failures);
    return record;
}

}  // namespace twinfold::versions

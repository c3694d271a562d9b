/*
 * Implements the restore command. It parses SOURCE, DEST and PATH with --as-of, --to and
 * --replace, reads PATH into a path relative to the mirror (optionally within one run folder), and
 * reads --as-of into a run name or a moment. It then lists the run folders of the versions folder
 * and has the Restorer either rebuild PATH as of a run or moment, or bring back one run's version.
 * The outcome is appended to the run log and printed as a box text followed by the written paths,
 * with failures on stderr. The exit status distinguishes done, incomplete, interrupted, refused
 * and wrong usage.
 */
#include "cli/restore_command.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "cli/command_language.h"
#include "cli/command_line.h"
#include "cli/command_rows.h"
#include "cli/display_text.h"
#include "cli/interrupt_watcher.h"
#include "cli/terminal_ui.h"
#include "cli/user_path.h"
#include "common/paths.h"
#include "common/program_state.h"
#include "notify/run_log.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/state_files.h"
#include "versions/restore.h"
#include "versions/restore_texts.h"
#include "versions/version_catalog.h"

namespace twinfold::cli {

const char kRestoreHelp[] =
    "Usage: twinfold restore SOURCE DEST PATH [--as-of DATE|RUN] [--to DIR] [--replace]\n"
    "Brings back a previous version that a run kept in DEST/.versions/<name of SOURCE>.\n"
    "PATH is a path inside the mirror (\".\" for the whole folder), or a path inside SOURCE,\n"
    "the mirror or one run folder of the versions. Without --as-of, the newest version of\n"
    "PATH is restored (from that run folder, when PATH lies in one). It goes back to its\n"
    "place in SOURCE; an entry there is kept, and the restored one is named\n"
    "\"NAME (restored YYYY-MM-DD HHMMSS).EXT\" after its run. Restores copy: the versions\n"
    "stay. Times, permission bits, owners (as root) and extended attributes are kept; links\n"
    "are restored as links and never followed. Each restore is written to the run log.\n"
    "Options:\n"
    "      --as-of DATE|RUN  PATH as it stood when a run began (RUN: the name of its folder,\n"
    "                        \"YYYY-MM-DD HHMMSS\") or at a moment (YYYY-MM-DD, DD.MM.YYYY or\n"
    "                        \"YYYY-MM-DD HH:MM[:SS]\"; a date alone is the day's start): for\n"
    "                        each entry, what the first run from then on took away of it, or\n"
    "                        what the mirror holds where no run took it away since\n"
    "      --to DIR          restore into DIR (made when missing) instead of SOURCE\n"
    "      --replace         send the entry in the way to the Trash and restore in its place\n"
    "                        (never the whole SOURCE)\n";

namespace {

// `path` below `folder`: the rest after it ("" for the folder itself), or nothing.
std::optional<std::string> Inside(const std::string& path, const std::string& folder) {
    // A path equal to the folder gives "", which stands for the folder itself. Otherwise the path
    // must start with the folder as AddBackslash returns it.
    if (path == folder) return std::string();
    const std::string prefix = AddBackslash(folder);
    if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return path.substr(prefix.size());
}

// Each line of a box text made safe for a terminal, the line breaks kept.
std::string EscapedLines(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (true) {
        // Box texts break lines with '\r'. Each piece between breaks is escaped on its own and the
        // '\r' is put back unchanged, so the breaks survive into BoxTextForTerminal.
        const size_t end = text.find('\r', start);
        // On the last piece `end` is npos, so substr takes the rest of the text.
        out += EscapeForDisplay(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return out;
        out += '\r';
        start = end + 1;
    }
}

}  // namespace

std::optional<MirrorPath> ReadMirrorPath(const std::string& path,
                                         const versions::VersionedPair& pair) {
    MirrorPath out;
    std::string rest = path;
    // Only an absolute path is matched, against the versions folder, then the mirror, then the
    // source, and nothing else is accepted. A relative path is taken as already inside the mirror.
    if (!path.empty() && path[0] == '/') {
        const std::string absolute = RemoveTrailingSlash(path);
        std::optional<std::string> below = Inside(absolute, pair.Versions());
        if (below) {
            // The run folder is the first component, the path inside the mirror the rest.
            const size_t slash = below->find('/');
            out.runName = below->substr(0, slash);
            versions::VersionRun run;
            if (!versions::ParseRunFolderName(out.runName, run)) return std::nullopt;
            rest = slash == std::string::npos ? std::string() : below->substr(slash + 1);
            // A run folder given on its own, with no path inside it, is refused.
            if (rest.empty()) return std::nullopt;
        } else if ((below = Inside(absolute, pair.Mirror())) ||
                   (below = Inside(absolute, pair.source))) {
            rest = *below;
        } else {
            return std::nullopt;
        }
    }
    while (rest.compare(0, 2, "./") == 0) rest.erase(0, 2);
    if (rest == ".") rest.clear();
    // "/" is left as it is rather than trimmed to empty, so IsPlainRelativePath judges it instead
    // of it meaning the whole mirror.
    rest = rest == "/" ? rest : RemoveTrailingSlash(rest);
    if (!versions::IsPlainRelativePath(rest)) return std::nullopt;
    out.relative = rest;
    return out;
}

std::optional<AsOf> ReadAsOf(const std::string& text) {
    AsOf out;
    versions::VersionRun run;
    // A run folder name is tried first, so text that parses as one is a run rather than a moment.
    if (versions::ParseRunFolderName(text, run)) {
        out.runName = text;
        return out;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // `tail` catches any character after the expected fields, which makes sscanf return one more
    // than the field count and fail the comparison. For example, "YYYY-MM-DD HH:MM" fails the
    // first pattern with tail=' ' (4, not 3) and then matches the third.
    char tail = 0;
    const bool read = std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) == 3 ||
                      std::sscanf(text.c_str(), "%2d.%2d.%4d%c", &day, &month, &year, &tail) == 3 ||
                      std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%c", &year, &month, &day, &hour,
                                  &minute, &tail) == 5 ||
                      std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day,
                                  &hour, &minute, &second, &tail) == 6;
    // The day is checked only against 1..31 here. A day that the month lacks is caught after
    // mktime.
    if (!read || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // A value of -1 lets mktime decide on its own whether daylight saving applies to that local
    // time.
    parts.tm_isdst = -1;
    const std::tm asked = parts;
    out.moment = std::mktime(&parts);
    // mktime moves a day the month lacks (31 April) on: such a date is not one.
    if (out.moment == -1 || parts.tm_mday != asked.tm_mday || parts.tm_mon != asked.tm_mon)
        return std::nullopt;
    return out;
}

int RestoreCommand(const std::vector<std::string>& args) {
    CommandLine line("restore");
    std::vector<std::string> paths;
    std::string asOfText, toText;
    bool replace = false;
    line.app().add_option("paths", paths);
    line.app().add_option("--as-of", asOfText);
    line.app().add_option("--to", toText);
    line.app().add_flag("--replace", replace);
    if (!line.Parse(args)) return kExitUsage;
    // Exactly three positionals are required: SOURCE, DEST and PATH.
    if (paths.size() != 3) return line.UsageError(kGiveFoldersRow, 4);
    const std::string &source = paths[0], &destination = paths[1], &path = paths[2];

    auto state = std::make_unique<ProgramState>();
    InterruptWatcher interrupts(*state);
    SpeakSavedLanguage(*state);
    const versions::VersionedPair pair(ResolvePath(source), ResolvePath(destination));
    const std::optional<MirrorPath> where = ReadMirrorPath(path, pair);
    if (!where) return line.UsageError(kRestorePathRow, 0);
    // The option is detected by count rather than by an empty value, so `--as-of ""` is still read
    // and refused as a bad value.
    const bool asOfGiven = line.app().count("--as-of") > 0;
    std::optional<AsOf> asOf;
    if (asOfGiven) {
        asOf = ReadAsOf(asOfText);
        if (!asOf) return line.UsageError(kAsOfValueRow, 0, {"--as-of"});
        // A path inside a run folder already names a version, so it cannot be combined with
        // --as-of.
        if (!where->runName.empty()) return line.UsageError(kRestorePathRow, 1);
    } else if (where->relative.empty()) {
        return line.UsageError(kWhenRow, 0);
    }
    versions::RestoreTarget target;
    if (line.app().count("--to") > 0) {
        // `--to` with an empty value is refused rather than falling back to SOURCE.
        if (toText.empty()) return line.UsageError(kTakesValueRow, 2, {"--to"});
        target.folder = ResolvePath(toText);
    }
    if (replace) {
        // Replacing is refused only for the whole folder going back into SOURCE. With --to, the
        // whole folder may be replaced.
        if (target.folder.empty() && where->relative.empty())
            return line.UsageError(kKeepWaysRow, 1);
        target.existing = versions::ExistingEntry::Replace;
    }

    platform::FileSystem& fs = platform::RealFileSystem();
    std::vector<versions::VersionRun> runs;
    // If the run folders cannot be listed, the command is refused before anything is restored.
    if (platform::Status listed = versions::ListVersionRuns(fs, pair.Versions(), runs);
        !listed.ok()) {
        std::fprintf(stderr, "twinfold restore: %s\n",
                     SaidPart(*state, kRestoreRefusalRow, 0,
                              {EscapeForDisplay(pair.Versions()), listed.Message()})
                         .c_str());
        return kExitRefused;
    }
    // The whole refusal text is escaped because it carries user-given paths and run names.
    const auto refuse = [](const std::string& text) {
        std::fprintf(stderr, "twinfold restore: %s\n", EscapeForDisplay(text).c_str());
        return kExitRefused;
    };

    versions::Restorer restorer(fs, state->Language, &state->AbortRequested);
    versions::RestoreReport report;
    std::string runName;
    const TDateTime start = platform::SystemClock().Now();
    // Two clocks are used: wall time for the start written to the log, and the steady clock for
    // the duration, which is unaffected by clock changes.
    const auto began = std::chrono::steady_clock::now();
    if (asOf) {
        size_t first = runs.size();
        std::string stamp;
        if (!asOf->runName.empty()) {
            // `first` stays at runs.size() when no name matches, and that value triggers the
            // refusal below. If several runs share the name, the last one wins.
            for (size_t i = 0; i < runs.size(); ++i)
                if (runs[i].name == asOf->runName) first = i;
            if (first == runs.size())
                return refuse(
                    SaidPart(*state, kRestoreRefusalRow, 1, {asOf->runName, pair.Versions()}));
            stamp = asOf->runName;
        } else {
            first = versions::FirstRunFrom(runs, asOf->moment);
            stamp = versions::RunFolderName(asOf->moment);
        }
        // The log names the run given, or the moment written as a run folder name.
        runName = stamp;
        restorer.RestoreAsOf(pair, runs, first, where->relative, stamp, target, report);
    } else {
        versions::VersionRun run;
        if (!where->runName.empty()) {
            if (!versions::FindRun(fs, pair, where->runName, run))
                return refuse(
                    SaidPart(*state, kRestoreRefusalRow, 1, {where->runName, pair.Versions()}));
        } else {
            std::vector<versions::FoundVersion> found;
            if (platform::Status looked =
                    versions::VersionsOfPath(fs, pair, where->relative, found);
                !looked.ok())
                return refuse(
                    SaidPart(*state, kRestoreRefusalRow, 0, {pair.Versions(), looked.Message()}));
            if (found.empty())
                return refuse(
                    SaidPart(*state, kRestoreRefusalRow, 2, {where->relative, pair.Versions()}));
            // The first version that VersionsOfPath returns is the one restored.
            run = found.front().run;
        }
        runName = run.name;
        restorer.RestoreVersion(pair, run, where->relative, target, report);
    }
    // A restore that found nothing is refused only when it also has no failures; otherwise it goes
    // on to log and print them.
    if (report.nothingFound && report.failures.empty())
        return refuse(state->Language.LangText(versions::kNothingToRestoreRow) + ": " +
                      (where->relative.empty() ? pair.Mirror() : where->relative));

    const bool interrupted = interrupts.Interrupted();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const RunLog log(platform::StateDir());
    // A failure to write the log is reported, but it does not change the exit status.
    if (platform::Status logged = log.Append(versions::RestoreLogRecord(
            pair, report, where->relative.empty() ? "." : where->relative, runName, start, seconds,
            "command line", interrupted, state->Language));
        !logged.ok())
        std::fprintf(stderr, "twinfold restore: %s\n",
                     SaidPart(*state, kRestoreRefusalRow, 3,
                              {EscapeForDisplay(log.Path()), logged.Message()})
                         .c_str());
    std::printf("%s\n",
                BoxTextForTerminal(EscapedLines(versions::RestoreBoxText(report, state->Language)))
                    .c_str());
    for (const std::string& written : report.written)
        std::printf("  %s\n", EscapeForDisplay(written).c_str());
    for (const FailedEntry& failure : report.failures)
        std::fprintf(stderr, "twinfold restore: %s %s: %s\n",
                     ActionWords(state->Language, failure.action).c_str(),
                     EscapeForDisplay(failure.path).c_str(),
                     EscapeForDisplay(failure.reason).c_str());
    // Interruption takes precedence over failures in the exit status.
    if (interrupted) return kExitInterrupted;
    return report.failures.empty() ? kExitDone : kExitIncomplete;
}

}  // namespace twinfold::cli

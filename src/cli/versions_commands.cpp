/*
 * Implements the versions and prune commands. Each parses its command line and derives the mirror
 * and versions folder from the resolved SOURCE and DEST. Versions then lists the kept runs, or
 * looks up one entry in each run; prune hands the retention rules to versions::Prune and prints
 * the runs that went or would go. Listings go to stdout, failures to stderr, and the return value
 * is the exit status.
 */
#include "cli/versions_commands.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "cli/command_language.h"
#include "cli/command_line.h"
#include "cli/command_rows.h"
#include "cli/display_text.h"
#include "cli/user_path.h"
#include "common/paths.h"
#include "common/text_helpers.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "versions/retention.h"
#include "versions/version_layout.h"

namespace twinfold::cli {

const char kVersionsHelp[] =
    "Usage: twinfold versions SOURCE DEST [PATH]\n"
    "Lists the previous versions that runs keeping them (twinfold sync --versions) moved out of\n"
    "the mirror DEST/<name of SOURCE> into DEST/.versions/<name of SOURCE>: one line a run,\n"
    "oldest first, with its date, the entries it kept and their size. With PATH (inside the\n"
    "mirror, or the same path in SOURCE), the runs that kept a version of that entry, with its\n"
    "size and time.\n"
    "Options:\n"
    "  -h, --help            this help; --version: the program's version\n"
    "Exit status: 0 listed (or none kept), 1 the versions could not be read, 2 wrong usage.\n";

const char kPruneHelp[] =
    "Usage: twinfold prune SOURCE DEST [--days N] [--runs K] [--dry-run]\n"
    "Removes previous versions of the pair SOURCE -> DEST/<name of SOURCE> as a run keeping\n"
    "versions does at its end: the runs older than N days go, except the last K runs, which\n"
    "stay whatever their age; then, while the drive has less free space than a tenth of its\n"
    "size or 1 GiB (the smaller), the oldest runs go, never the newest. Nothing is pruned\n"
    "while a run of the pair is going on.\n"
    "Options:\n"
    "      --days N          keep versions younger than N days (default 30)\n"
    "      --runs K          always keep the last K runs (default 10; the newest always stays)\n"
    "  -n, --dry-run         only show which runs would go\n"
    "  -h, --help            this help; --version: the program's version\n"
    "Exit status: 0 done or nothing to prune, 1 a run of the pair is going on or the versions\n"
    "could not be read, 2 wrong usage, 4 a run could not be removed completely.\n";

namespace {

// The last component after trailing slashes are cut: "/data/photos/" gives "photos", and a path
// with no slash is returned whole.
std::string OwnName(const std::string& path) {
    const std::string trimmed = RemoveTrailingSlash(path);
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// The date and time of a run (local time) in the forms of the language in force.
std::string RunTimeText(const ProgramState& said, std::time_t stamp) {
    const TDateTime moment = platform::LocalDateTime(static_cast<int64_t>(stamp));
    return DateText(moment, said.Formats) + " " + LongTimeText(moment, said.Formats);
}

// "4 entries", "2 runs", with the plural of the language in force.
std::string Counted(const ProgramState& said, int row, int64_t count) {
    return std::to_string(count) + " " + CountedWord(said.Language, row, count);
}

// Succeeds only when the whole text parses as a decimal within 0..most, so "12x", "", "-1" and
// numbers too large for int32 all fail; `out` may be written on failure, so it is used only after
// success.
bool ReadCount(const std::string& text, int32_t most, int32_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0 && out <= most;
}

// Paths worked out once per command: source and destination resolved, the mirror that runs of the
// pair write, and the folder holding their kept versions.
struct Pair {
    std::string source;
    std::string destination;
    std::string mirror;
    std::string versionsFolder;
};

// Both arguments are resolved before the mirror name is taken, so a source given as a link names
// the mirror after its target: /home/u/pics linking to /home/u/photos, with DEST /mnt/b, gives
// mirror /mnt/b/photos.
Pair PairOf(const std::string& source, const std::string& destination) {
    Pair pair;
    pair.source = RemoveTrailingSlash(ResolvePath(source));
    pair.destination = RemoveTrailingSlash(ResolvePath(destination));
    pair.mirror = JoinPath(pair.destination, OwnName(pair.source));
    pair.versionsFolder = versions::VersionsFolder(pair.destination, OwnName(pair.source));
    return pair;
}

// PATH as a path inside the mirror: given inside the mirror or the source, or relative to it.
std::string PathInsideMirror(const Pair& pair, const std::string& given) {
    std::string path = RemoveTrailingSlash(given);
    // The mirror is tried before the source, and each needs a "/" right after it, so
    // /mnt/b/photos2/x is not taken as inside /mnt/b/photos.
    for (const std::string& top : {pair.mirror, pair.source}) {
        if (path.size() > top.size() && path.compare(0, top.size() + 1, top + "/") == 0) {
            return path.substr(top.size() + 1);
        }
    }
    while (!path.empty() && path[0] == '/') path.erase(0, 1);
    return path;
}

int ListRuns(const ProgramState& said, platform::FileSystem& fs, const Pair& pair,
             const std::vector<versions::VersionRun>& runs) {
    int64_t allBytes = 0, allEntries = 0;
    for (const versions::VersionRun& run : runs) {
        versions::RunSize size;
        const platform::Status measured =
            versions::MeasureFolder(fs, JoinPath(pair.versionsFolder, run.name), size);
        // The first run that cannot be measured ends the listing with kExitRefused, so no summary
        // follows the partial list.
        if (!measured.ok()) {
            std::fprintf(stderr, "twinfold versions: %s: %s\n",
                         EscapeForDisplay(JoinPath(pair.versionsFolder, run.name)).c_str(),
                         measured.Message().c_str());
            return kExitRefused;
        }
        allBytes += size.bytes;
        allEntries += size.entries;
        std::printf("%s  %-22s %s  %s\n", RunTimeText(said, run.stamp).c_str(),
                    EscapeForDisplay(run.name).c_str(),
                    Counted(said, kEntriesCountRow, size.entries).c_str(),
                    SizeWords(said, size.bytes).c_str());
    }
    // Part 0 of the versions-list row takes four values: the run count, the entry count, the total
    // size and the versions folder.
    std::printf("%s\n", SaidPart(said, kVersionsListRow, 0,
                                 {Counted(said, kRunsCountRow, static_cast<int64_t>(runs.size())),
                                  Counted(said, kEntriesCountRow, allEntries),
                                  SizeWords(said, allBytes), EscapeForDisplay(pair.versionsFolder)})
                            .c_str());
    return kExitDone;
}

int ListPath(const ProgramState& said, platform::FileSystem& fs, const Pair& pair,
             const std::vector<versions::VersionRun>& runs, const std::string& inside) {
    int found = 0;
    // Each run is probed for the same relative path; Lstat describes a link itself rather than its
    // target, and a run where it fails is skipped without a message.
    for (const versions::VersionRun& run : runs) {
        const std::string path = JoinPath(JoinPath(pair.versionsFolder, run.name), inside);
        platform::EntryInfo info;
        if (!fs.Lstat(path, info).ok()) continue;
        ++found;
        std::string what;
        // A folder version is shown by its measured contents (row part 1), anything else by its
        // own size and last-write time (row part 2).
        if (info.kind == platform::EntryKind::Folder) {
            versions::RunSize size;
            versions::MeasureFolder(fs, path, size);
            what = SaidPart(
                said, kVersionsListRow, 1,
                {Counted(said, kEntriesCountRow, size.entries), SizeWords(said, size.bytes)});
        } else {
            what = SaidPart(said, kVersionsListRow, 2,
                            {SizeWords(said, info.size), RunTimeText(said, info.mtimeSec)});
        }
        std::printf("%s  %-22s %s\n", RunTimeText(said, run.stamp).c_str(),
                    EscapeForDisplay(run.name).c_str(), what.c_str());
    }
    // No run held the path: one line with row part 3, while the exit status stays kExitDone.
    if (found == 0) {
        std::printf("%s\n",
                    SaidPart(said, kVersionsListRow, 3, {EscapeForDisplay(inside)}).c_str());
    }
    return kExitDone;
}

}  // namespace

int VersionsCommand(const std::vector<std::string>& args) {
    CommandLine line("versions");
    std::vector<std::string> paths;
    line.app().add_option("paths", paths);
    if (!line.Parse(args)) return kExitUsage;
    const ProgramState& said = line.Texts();
    if (paths.size() != 2 && paths.size() != 3) {
        return line.UsageError(kGiveFoldersRow, 1);
    }
    const Pair pair = PairOf(paths[0], paths[1]);
    platform::FileSystem& fs = platform::RealFileSystem();
    std::vector<versions::VersionRun> runs;
    // Listing the runs comes before PATH is looked at, so an unreadable versions folder gives
    // kExitRefused even when PATH is wrong.
    if (const platform::Status listed = versions::ListVersionRuns(fs, pair.versionsFolder, runs);
        !listed.ok()) {
        std::fprintf(stderr, "twinfold versions: %s: %s\n",
                     EscapeForDisplay(pair.versionsFolder).c_str(), listed.Message().c_str());
        return kExitRefused;
    }
    if (paths.size() == 3) {
        const std::string inside = PathInsideMirror(pair, paths[2]);
        // A PATH that leaves nothing once reduced is wrong usage, reported with message part 3
        // instead of part 1.
        if (inside.empty()) return line.UsageError(kGiveFoldersRow, 3);
        return ListPath(said, fs, pair, runs, inside);
    }
    return ListRuns(said, fs, pair, runs);
}

int PruneCommand(const std::vector<std::string>& args) {
    CommandLine line("prune");
    std::vector<std::string> paths;
    std::string days, keepRuns;
    bool dryRun = false;
    line.app().add_option("--days", days);
    line.app().add_option("--runs", keepRuns);
    line.app().add_flag("-n,--dry-run", dryRun);
    line.app().add_option("paths", paths);
    if (!line.Parse(args)) return kExitUsage;
    if (paths.size() != 2) return line.UsageError(kGiveFoldersRow, 0);
    VersionSettings rules;
    // Only options actually given are checked; otherwise the defaults of VersionSettings stay in
    // `rules`.
    if (line.app().count("--days") > 0 &&
        !ReadCount(days, VersionSettings::kMostDays, rules.keepDays)) {
        return line.UsageError(kTakesValueRow, 0,
                               {"--days", "0", std::to_string(VersionSettings::kMostDays)});
    }
    if (line.app().count("--runs") > 0 &&
        !ReadCount(keepRuns, VersionSettings::kMostRuns, rules.keepRuns)) {
        return line.UsageError(kTakesValueRow, 0,
                               {"--runs", "0", std::to_string(VersionSettings::kMostRuns)});
    }
    const Pair pair = PairOf(paths[0], paths[1]);
    // Ages are measured against the current wall-clock time, and the dry-run flag is passed
    // through to Prune.
    const versions::PruneResult pruned =
        versions::Prune(platform::RealFileSystem(), pair.versionsFolder, pair.destination, rules,
                        std::time(nullptr), dryRun);
    const ProgramState& said = line.Texts();
    const std::string words = said.Language.LangText(kPruneRow);
    // Row part 0 words a dry run and part 1 a real one; each removed run then ends with part 2
    // when it went for free space, and part 3 otherwise.
    const std::string done = RowPart(words, dryRun ? 0 : 1);
    for (const versions::PrunedRun& run : pruned.removed) {
        std::printf("%s %s  %s  %s  (%s)\n", done.c_str(), EscapeForDisplay(run.run.name).c_str(),
                    Counted(said, kEntriesCountRow, run.size.entries).c_str(),
                    SizeWords(said, run.size.bytes).c_str(),
                    RowPart(words, run.forSpace ? 2 : 3).c_str());
    }
    std::printf("%s: %s, %s, %s\n", done.c_str(),
                Counted(said, kRunsCountRow, static_cast<int64_t>(pruned.removed.size())).c_str(),
                Counted(said, kEntriesCountRow, pruned.entries).c_str(),
                SizeWords(said, pruned.bytes).c_str());
    if (pruned.failure.ok()) return kExitDone;
    // EWOULDBLOCK is reported with row part 4 of the prune row alone, naming no path, and exits
    // with kExitRefused.
    if (pruned.failure.error == EWOULDBLOCK) {
        std::fprintf(stderr, "twinfold prune: %s\n", RowPart(words, 4).c_str());
        return kExitRefused;
    }
    std::fprintf(stderr, "twinfold prune: %s: %s\n", EscapeForDisplay(pruned.failedPath).c_str(),
                 pruned.failure.Message().c_str());
    // A failure on the versions folder itself before any run went counts as refused; a failure
    // after some removal, or on a path inside a run, counts as incomplete.
    return pruned.removed.empty() && pruned.failedPath == pair.versionsFolder ? kExitRefused
                                                                              : kExitIncomplete;
}

}  // namespace twinfold::cli

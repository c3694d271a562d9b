#include "cli/versions_commands.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "cli/command_line.h"
#include "cli/display_text.h"
#include "cli/user_path.h"
#include "common/paths.h"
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

std::string OwnName(const std::string& path) {
    const std::string trimmed = RemoveTrailingSlash(path);
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// "2026-05-04 13:02:01" of a run (local time).
std::string RunTimeText(std::time_t stamp) {
    const DateTimeParts parts = platform::LocalCalendar(static_cast<int64_t>(stamp));
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.date.year,
                  parts.date.month, parts.date.day, parts.time.hour, parts.time.minute,
                  parts.time.second);
    return text;
}

// 1536 -> "1.5 KiB"; below a KiB in bytes.
std::string SizeWords(int64_t bytes) {
    const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char text[40];
    if (unit == 0) {
        std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
    } else {
        std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    }
    return text;
}

bool ReadCount(const std::string& text, int32_t most, int32_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0 && out <= most;
}

struct Pair {
    std::string source;
    std::string destination;
    std::string mirror;
    std::string versionsFolder;
};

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
    for (const std::string& top : {pair.mirror, pair.source}) {
        if (path.size() > top.size() && path.compare(0, top.size() + 1, top + "/") == 0) {
            return path.substr(top.size() + 1);
        }
    }
    while (!path.empty() && path[0] == '/') path.erase(0, 1);
    return path;
}

int ListRuns(platform::FileSystem& fs, const Pair& pair,
             const std::vector<versions::VersionRun>& runs) {
    int64_t allBytes = 0, allEntries = 0;
    for (const versions::VersionRun& run : runs) {
        versions::RunSize size;
        const platform::Status measured =
            versions::MeasureFolder(fs, JoinPath(pair.versionsFolder, run.name), size);
        if (!measured.ok()) {
            std::fprintf(stderr, "twinfold versions: %s: %s\n",
                         EscapeForDisplay(JoinPath(pair.versionsFolder, run.name)).c_str(),
                         measured.Message().c_str());
            return kExitRefused;
        }
        allBytes += size.bytes;
        allEntries += size.entries;
        std::printf("%s  %-22s %8lld entries  %s\n", RunTimeText(run.stamp).c_str(),
                    EscapeForDisplay(run.name).c_str(), static_cast<long long>(size.entries),
                    SizeWords(size.bytes).c_str());
    }
    std::printf("%zu runs, %lld entries, %s in %s\n", runs.size(),
                static_cast<long long>(allEntries), SizeWords(allBytes).c_str(),
                EscapeForDisplay(pair.versionsFolder).c_str());
    return kExitDone;
}

int ListPath(platform::FileSystem& fs, const Pair& pair,
             const std::vector<versions::VersionRun>& runs, const std::string& inside) {
    int found = 0;
    for (const versions::VersionRun& run : runs) {
        const std::string path = JoinPath(JoinPath(pair.versionsFolder, run.name), inside);
        platform::EntryInfo info;
        if (!fs.Lstat(path, info).ok()) continue;
        ++found;
        std::string what;
        if (info.kind == platform::EntryKind::Folder) {
            versions::RunSize size;
            versions::MeasureFolder(fs, path, size);
            what = "folder, " + std::to_string(size.entries) + " entries, " + SizeWords(size.bytes);
        } else {
            what = SizeWords(info.size) + ", modified " + RunTimeText(info.mtimeSec);
        }
        std::printf("%s  %-22s %s\n", RunTimeText(run.stamp).c_str(),
                    EscapeForDisplay(run.name).c_str(), what.c_str());
    }
    if (found == 0) {
        std::printf("no previous version of %s is kept\n", EscapeForDisplay(inside).c_str());
    }
    return kExitDone;
}

}  // namespace

int VersionsCommand(const std::vector<std::string>& args) {
    CommandLine line("versions");
    std::vector<std::string> paths;
    line.app().add_option("paths", paths);
    if (!line.Parse(args)) return kExitUsage;
    if (paths.size() != 2 && paths.size() != 3) {
        return line.UsageError("give SOURCE and DEST, and perhaps a PATH");
    }
    const Pair pair = PairOf(paths[0], paths[1]);
    platform::FileSystem& fs = platform::RealFileSystem();
    std::vector<versions::VersionRun> runs;
    if (const platform::Status listed = versions::ListVersionRuns(fs, pair.versionsFolder, runs);
        !listed.ok()) {
        std::fprintf(stderr, "twinfold versions: %s: %s\n",
                     EscapeForDisplay(pair.versionsFolder).c_str(), listed.Message().c_str());
        return kExitRefused;
    }
    if (paths.size() == 3) {
        const std::string inside = PathInsideMirror(pair, paths[2]);
        if (inside.empty()) return line.UsageError("PATH names no entry inside the mirror");
        return ListPath(fs, pair, runs, inside);
    }
    return ListRuns(fs, pair, runs);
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
    if (paths.size() != 2) return line.UsageError("give exactly two folders, SOURCE and DEST");
    VersionSettings rules;
    if (line.app().count("--days") > 0 &&
        !ReadCount(days, VersionSettings::kMostDays, rules.keepDays)) {
        return line.UsageError("--days takes a whole number of days from 0 to 36500");
    }
    if (line.app().count("--runs") > 0 &&
        !ReadCount(keepRuns, VersionSettings::kMostRuns, rules.keepRuns)) {
        return line.UsageError("--runs takes a whole number of runs from 0 to 100000");
    }
    const Pair pair = PairOf(paths[0], paths[1]);
    const versions::PruneResult pruned =
        versions::Prune(platform::RealFileSystem(), pair.versionsFolder, pair.destination, rules,
                        std::time(nullptr), dryRun);
    for (const versions::PrunedRun& run : pruned.removed) {
        std::printf("%s %s  %lld entries  %s  (%s)\n", dryRun ? "would prune" : "pruned",
                    EscapeForDisplay(run.run.name).c_str(),
                    static_cast<long long>(run.size.entries), SizeWords(run.size.bytes).c_str(),
                    run.forSpace ? "free space" : "age");
    }
    std::printf("%s %zu runs, %lld entries, %s\n", dryRun ? "would prune" : "pruned",
                pruned.removed.size(), static_cast<long long>(pruned.entries),
                SizeWords(pruned.bytes).c_str());
    if (pruned.failure.ok()) return kExitDone;
    if (pruned.failure.error == EWOULDBLOCK) {
        std::fprintf(stderr, "twinfold prune: a run of this pair is going on; nothing pruned\n");
        return kExitRefused;
    }
    std::fprintf(stderr, "twinfold prune: %s: %s\n", EscapeForDisplay(pruned.failedPath).c_str(),
                 pruned.failure.Message().c_str());
    return pruned.removed.empty() && pruned.failedPath == pair.versionsFolder ? kExitRefused
                                                                              : kExitIncomplete;
}

}  // namespace twinfold::cli

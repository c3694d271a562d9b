/*
 * Holds the help text of `twinfold sync` and turns its arguments into SyncOptions.
 * ParseSyncOptions registers flags and options on a CommandLine and parses them. It then checks
 * values and combinations one at a time, each failure reported as a usage error, and reads each
 * --exclude-from file into the exclude list. --limit-mb goes into options.settings once it passes
 * its check; the other flags are written in at the end. ApplyMaxDelete parses --max-delete values:
 * here only to validate them, while callers apply them to their own DeletionLimits.
 */
#include "cli/sync_options.h"

#include <charconv>

#include "cli/command_line.h"
#include "cli/command_rows.h"
#include "platform/file_io.h"

namespace twinfold::cli {

// The exit statuses listed at the end match the SyncExit values in sync_command.h, so a change to
// one should go with the other.
const char kSyncUsage[] =
    "Usage: twinfold sync SOURCE DEST [options]\n"
    "Mirrors SOURCE into DEST/<name of SOURCE>: entries the source does not have are deleted\n"
    "there, new files are copied, and changed files (time to two seconds, or size) replaced.\n"
    "Times are compared in UTC: the hour that comes twice when summer time ends hides nothing.\n"
    "The mirror is always the folder of SOURCE's name inside DEST, whether or not SOURCE ends\n"
    "in a slash (rsync's trailing-slash rule does not apply here):\n"
    "  twinfold sync ~/Photos /media/usb/backup    mirrors into /media/usb/backup/Photos\n"
    "  twinfold sync ~/Photos/ /media/usb/backup   the same\n"
    "Names beginning with a dot (.config, .git) are ordinary data and are included.\n"
    "Permission bits, extended attributes and ACLs, owners (as root) and folder times are kept;\n"
    "an entry differing only in them is fixed without copying. FIFOs, sockets and devices in\n"
    "SOURCE are not copied; in the mirror they are extra and deleted. Read-only mirror folders\n"
    "get their owner's write right for a step and the source's bits back afterwards.\n"
    "On a FAT or exFAT drive names are compared as the drive compares them (letter case\n"
    "ignored), a time exactly one hour off counts as equal (the drive keeps local time), a\n"
    "time outside 1980 to 2107 is compared as the drive stores it, and permission bits are\n"
    "not kept; names, links and files the drive cannot hold are reported as failures with\n"
    "their reason.\n"
    "\n"
    "On a terminal the plan is shown and the run waits for y. A run nobody confirms there\n"
    "(--yes, or no terminal) is unattended: it never creates a missing DEST (create it once by\n"
    "hand, or run on a terminal) and never lets an empty SOURCE empty its mirror, which is how\n"
    "an unplugged drive looks (--allow-empty-source lets it). Without a terminal nothing runs\n"
    "unless --yes is given.\n"
    "A run whose plan would delete most of the mirror (see --max-delete; a rename in one\n"
    "folder is no deletion, and a first copy never is one) lists what would go and asks on a\n"
    "terminal, No the default; unattended it copies and replaces but deletes nothing, keeps\n"
    "the held deletions for 'twinfold run N --approve-deletions' or the window, and exits 5.\n"
    "\n"
    "Options:\n"
    "  -y, --yes             run without asking (unattended)\n"
    "      --allow-empty-source\n"
    "                        an unattended run may mirror an empty SOURCE, deleting the mirror\n"
    "  -n, --dry-run         only show what would be done: delete, new or replace, and the path\n"
    "      --list            with --dry-run: the whole plan, one entry a line: the action (also\n"
    "                        skipped and left out), the size, the path and why\n"
    "      --json            with --dry-run: the plan as JSON lines, one object an entry:\n"
    "                        action, reason, path, source_size, mirror_size, source_time,\n"
    "                        mirror_time (UTC seconds; null where a side has no entry)\n"
    "      --no-delete       keep entries the source no longer has\n"
    "      --max-delete N|P% a run that would delete more than P % of the mirror's entries\n"
    "                        and at least N of them is a big deletion (default 50% and 10;\n"
    "                        give both as two options): asked about on a terminal, held back\n"
    "                        when unattended\n"
    "      --force-delete    this run deletes whatever its plan says, big or not\n"
    "      --exclude PATTERN leave out what the pattern matches, besides the task's own\n"
    "                        patterns (may be repeated): *.tmp a name at any depth,\n"
    "                        node_modules/ folders only, /Cache/ only at the mirror's top,\n"
    "                        a/b/*.log a path from the top, **/build/ and a/**/b any folders\n"
    "                        between; what is left out is neither copied nor deleted, and its\n"
    "                        copy in the mirror is kept\n"
    "      --exclude-from FILE\n"
    "                        the patterns of FILE, one a line (# comments, blank lines ignored)\n"
    "      --no-owner        do not keep owners and groups (as root); the copies belong to\n"
    "                        whoever runs the command\n"
    "      --verify          read each copied file back from the drive, past the cache, and\n"
    "                        compare it with its source before it takes its place\n"
    "      --trash           deleted entries go to the Trash\n"
    "      --versions        keep previous versions: what the run deletes or replaces moves\n"
    "                        to DEST/.versions/<name of SOURCE>/<YYYY-MM-DD HHMMSS>/ (see\n"
    "                        'twinfold versions'); afterwards runs older than the days below\n"
    "                        go, except the last runs, and the oldest go first while the\n"
    "                        drive has less free space than a tenth of it or 1 GiB\n"
    "      --keep-days N     with --versions: keep versions younger than N days (default 30)\n"
    "      --keep-runs K     with --versions: always keep the last K runs (default 10)\n"
    "      --files-only      copy only the files, side by side, into DEST itself\n"
    "      --no-hidden       leave out names beginning with a dot (--hidden: include them,\n"
    "                        the default)\n"
    "      --random          copy in random order (--random-folders: across folders too)\n"
    "      --limit-mb N      leave out files of N megabytes and more\n"
    "      --threads         run in a worker thread (the multi-threaded mode)\n"
    "  -q, --quiet           no progress bar\n"
    "      --lang 0|1|2|NAME texts: Russian, Belarusian, Ukrainian or a language file\n"
    "                        (English, or a path); default: the window's choice\n"
    "  -h, --help            this help; --version: the program's version\n"
    "The plan and the results go to standard output; refusals, failures and progress to\n"
    "standard error.\n"
    "Exit status: 0 done or nothing to do, 1 refused, 2 wrong usage, 3 interrupted or\n"
    "declined, 4 finished but some entries could not be processed, 5 finished with its\n"
    "deletions held back (a big deletion nobody confirmed).\n";

// Each value is either a count N or a share P%; a later value of the same kind overwrites an
// earlier one. With an empty list, nothing changes and the result is true.
bool ApplyMaxDelete(const std::vector<std::string>& values, DeletionLimits& limits) {
    for (const std::string& value : values) {
        // A trailing '%' marks a share, which is then limited to 0 to 100. For example, "50%" sets
        // sharePercent to 50, and "10" sets count to 10.
        const bool share = !value.empty() && value.back() == '%';
        const std::string digits = share ? value.substr(0, value.size() - 1) : value;
        int32_t number = -1;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The digits must fill the whole value and be non-negative. So "", "%", "5x" and "-3" all
        // fail, and "150%" fails on the share limit.
        const bool whole = !digits.empty() && ec == std::errc() &&
                           end == digits.data() + digits.size() && number >= 0;
        // On failure, fields set by earlier values in the list stay set.
        if (!whole || (share && number > 100)) return false;
        (share ? limits.sharePercent : limits.count) = number;
    }
    return true;
}

// Appends the file's patterns to the list. On a failed read, it puts the reason in reason and
// returns false.
bool ReadPatternFile(const std::string& path, std::vector<std::string>& patterns,
                     std::string& reason) {
    std::vector<uint8_t> bytes;
    // Far beyond any list of patterns: a bigger file was named by mistake.
    constexpr size_t kMostPatternBytes = 4u << 20;
    const platform::Status status = platform::ReadWholeFile(path, bytes, kMostPatternBytes);
    if (!status.ok()) {
        reason = status.Message();
        return false;
    }
    const std::string text(bytes.begin(), bytes.end());
    size_t start = 0;
    while (start < text.size()) {
        // The last line is taken even when no newline ends the file.
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Lines ending in CRLF lose their '\r', so files written on Windows give the same
        // patterns.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        // Only a '#' in the first column makes a comment; "  #x" stays a pattern.
        if (line.empty() || line.front() == '#') continue;
        // Lines of only spaces and tabs are skipped. Other lines are kept as they are, surrounding
        // spaces included.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        patterns.push_back(std::move(line));
    }
    return true;
}

bool ParseSyncOptions(const std::vector<std::string>& args, SyncOptions& options) {
    CommandLine line("sync");
    CLI::App& app = line.app();
    Settings& s = options.settings;
    std::vector<std::string> paths;
    std::string limit;
    bool noDelete = false, trash = false, filesOnly = false, random = false, randomFolders = false;
    // Starts from the settings' value, so that giving neither --hidden nor --no-hidden keeps the
    // default.
    bool includeHidden = s.IncludeHidden;
    app.add_flag("-y,--yes", options.yes);
    app.add_flag("-n,--dry-run", options.dryRun);
    app.add_flag("--list", options.list);
    app.add_flag("--json", options.json);
    app.add_flag("-q,--quiet", options.quiet);
    app.add_flag("--threads", options.threads);
    app.add_flag("--no-delete", noDelete);
    bool noOwner = false;
    app.add_flag("--no-owner", noOwner);
    bool verify = false;
    app.add_flag("--verify", verify);
    app.add_flag("--trash", trash);
    bool keepVersions = false;
    std::string keepDays, keepRuns;
    app.add_flag("--versions", keepVersions);
    app.add_option("--keep-days", keepDays);
    app.add_option("--keep-runs", keepRuns);
    app.add_flag("--files-only", filesOnly);
    // The '!' form makes --no-hidden set the same variable to false.
    app.add_flag("--hidden,!--no-hidden", includeHidden);
    app.add_flag("--allow-empty-source", options.allowEmptySource);
    app.add_flag("--random", random);
    app.add_flag("--random-folders", randomFolders);
    app.add_option("--limit-mb", limit);
    app.add_option("--lang", options.language);
    // Each --max-delete takes one value; given twice, both count (a number and a share).
    app.add_option("--max-delete", options.maxDelete)->allow_extra_args(false);
    app.add_flag("--force-delete", options.forceDelete);
    std::vector<std::string> excludeFiles;
    app.add_option("--exclude", options.exclude)->allow_extra_args(false);
    app.add_option("--exclude-from", excludeFiles)->allow_extra_args(false);
    app.add_option("paths", paths);
    if (!line.Parse(args)) return false;
    // Exactly two paths are needed: the source and then the destination.
    if (paths.size() != 2) {
        line.UsageError(kGiveFoldersRow, 0);
        return false;
    }
    // Only checked when given. The value must be a whole number from 1 to 1048576; for example,
    // "0" or "2.5" is a usage error.
    if (app.count("--limit-mb") > 0) {
        int32_t mb = 0;
        const auto [end, ec] = std::from_chars(limit.data(), limit.data() + limit.size(), mb);
        if (ec != std::errc() || end != limit.data() + limit.size() || mb < 1 || mb > 1048576) {
            line.UsageError(kTakesValueRow, 0, {"--limit-mb", "1", "1048576"});
            return false;
        }
        s.LimitFileSize = true;
        s.FileSizeLimitMb = mb;
    }
    // The plan formats only make sense with --dry-run, and only one of them can be chosen.
    if ((options.list || options.json) && !options.dryRun) {
        line.UsageError(kPlanOptionsRow, 0);
        return false;
    }
    if (options.list && options.json) {
        line.UsageError(kPlanOptionsRow, 1);
        return false;
    }
    // Files are read in the order given, and their patterns are appended after those from
    // --exclude.
    for (const std::string& file : excludeFiles) {
        std::string reason;
        if (!ReadPatternFile(file, options.exclude, reason)) {
            line.UsageError(kPlanOptionsRow, 2, {file, reason});
            return false;
        }
    }
    // Keeping versions and using the Trash are two ways of keeping deleted entries; only one can
    // be chosen.
    if (keepVersions && trash) {
        line.UsageError(kKeepWaysRow, 0);
        return false;
    }
    // Retention values without --versions would have no effect, so they are refused.
    if ((app.count("--keep-days") > 0 || app.count("--keep-runs") > 0) && !keepVersions) {
        line.UsageError(kDeletionOptionsRow, 1);
        return false;
    }
    // Accepts only a whole value from 0 to most, and writes out only on success.
    auto count = [](const std::string& text, int32_t most, int32_t& out) {
        int32_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > most)
            return false;
        out = value;
        return true;
    };
    if (app.count("--keep-days") > 0 &&
        !count(keepDays, VersionSettings::kMostDays, s.Versions.keepDays)) {
        line.UsageError(kTakesValueRow, 0,
                        {"--keep-days", "0", std::to_string(VersionSettings::kMostDays)});
        return false;
    }
    if (app.count("--keep-runs") > 0 &&
        !count(keepRuns, VersionSettings::kMostRuns, s.Versions.keepRuns)) {
        line.UsageError(kTakesValueRow, 0,
                        {"--keep-runs", "0", std::to_string(VersionSettings::kMostRuns)});
        return false;
    }
    if (keepVersions) s.Versions.enabled = true;
    // Limits are parsed into a throwaway object only to catch bad values now; RunSyncCommand
    // applies them again.
    DeletionLimits checked;
    if (!ApplyMaxDelete(options.maxDelete, checked)) {
        line.UsageError(kDeletionOptionsRow, 0);
        return false;
    }
    // --threads switches off copying on the main thread.
    if (options.threads) s.MainThreadCopy = false;
    if (noDelete) s.NoDelete = true;
    if (noOwner) s.KeepOwners = false;
    if (verify) s.VerifyCopies = true;
    if (trash) s.UseRecycleBin = true;
    if (filesOnly) s.CopyOnlyFiles = true;
    // Always assigned, because --no-hidden must be able to turn the setting off.
    s.IncludeHidden = includeHidden;
    // --random-folders implies --random.
    if (random || randomFolders) s.CopyRandomly = true;
    if (randomFolders) s.RandomIncludesFolders = true;
    options.source = paths[0];
    options.destination = paths[1];
    return true;
}

}  // namespace twinfold::cli

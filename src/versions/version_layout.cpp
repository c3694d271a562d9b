/*
 * Maps a destination and source name to the versions folder, and turns a run's local start time
 * and sequence into a run folder name and back. ListVersionRuns reads a versions folder through
 * the FileSystem, keeps the folders whose names ParseRunFolderName accepts, and sorts them with
 * RunIsOlder. CreateRunFolder makes the versions folder, then tries RunFolderName for sequence 1,
 * 2 and so on until MakeSubfolder reports a folder it made itself.
 */
#include "versions/version_layout.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "common/paths.h"
#include "platform/clock.h"

namespace twinfold::versions {

namespace {

// Gives up on suffixes after this many runs in one second: something else is wrong then.
constexpr int kMostRunsPerSecond = 10000;

// Reads exactly `count` decimal digits starting at `at` into value, and returns false if the text
// is too short or any character is not a digit. Callers pass at most six digits, so the value
// stays well inside int.
bool ReadDigits(std::string_view text, size_t at, size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::string VersionsRoot(const std::string& destination) {
    return JoinPath(RemoveTrailingSlash(destination), std::string(kVersionsFolderName));
}

std::string VersionsFolder(const std::string& destination, const std::string& sourceName) {
    return JoinPath(VersionsRoot(destination), sourceName);
}

std::string VersionsLockPath(const std::string& versionsFolder) {
    return JoinPath(RemoveTrailingSlash(versionsFolder), ".twinfold.lock");
}

// Sequence 1 gives "YYYY-MM-DD HHMMSS" and sequence 3 appends "_3". The fields are the stamp in
// local time, which ParseRunFolderName converts back.
std::string RunFolderName(std::time_t stamp, int sequence) {
    const DateTimeParts parts = platform::LocalCalendar(static_cast<int64_t>(stamp));
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d%02d%02d", parts.date.year,
                  parts.date.month, parts.date.day, parts.time.hour, parts.time.minute,
                  parts.time.second);
    std::string name = text;
    if (sequence > 1) name += "_" + std::to_string(sequence);
    return name;
}

bool ParseRunFolderName(std::string_view name, VersionRun& out) {
    // "YYYY-MM-DD HHMMSS" is 17 characters.
    if (name.size() < 17 || name[4] != '-' || name[7] != '-' || name[10] != ' ') return false;
    DateTimeParts parts;
    if (!ReadDigits(name, 0, 4, parts.date.year) || !ReadDigits(name, 5, 2, parts.date.month) ||
        !ReadDigits(name, 8, 2, parts.date.day) || !ReadDigits(name, 11, 2, parts.time.hour) ||
        !ReadDigits(name, 13, 2, parts.time.minute) ||
        !ReadDigits(name, 15, 2, parts.time.second)) {
        return false;
    }
    if (!IsValidDate(parts.date.year, parts.date.month, parts.date.day) || parts.time.hour > 23 ||
        parts.time.minute > 59 || parts.time.second > 59) {
        return false;
    }
    // A suffix must be "_" then one to six digits, with no leading zero and a value of at least 2.
    // So "_12" gives sequence 12, while "_1", "_012" and a bare "_" are not run folders.
    int sequence = 1;
    if (name.size() > 17) {
        const std::string_view suffix = name.substr(18);
        if (name[17] != '_' || suffix.empty() || suffix.size() > 6 || suffix[0] == '0' ||
            !ReadDigits(suffix, 0, suffix.size(), sequence) || sequence < 2) {
            return false;
        }
    }
    out.name = std::string(name);
    // The stamp is computed from the name's own fields, so sorting follows what the names say.
    out.stamp = static_cast<std::time_t>(platform::UnixTimeOfLocal(parts));
    out.sequence = sequence;
    return true;
}

bool RunIsOlder(const VersionRun& a, const VersionRun& b) {
    if (a.stamp != b.stamp) return a.stamp < b.stamp;
    if (a.sequence != b.sequence) return a.sequence < b.sequence;
    // Names break the tie when stamp and sequence agree, so std::sort gets a strict order.
    return a.name < b.name;
}

platform::Status ListVersionRuns(platform::FileSystem& fs, const std::string& versionsFolder,
                                 std::vector<VersionRun>& out) {
    out.clear();
    std::vector<platform::EntryInfo> entries;
    const platform::Status listed = fs.ListFolder(RemoveTrailingSlash(versionsFolder), entries);
    if (!listed.ok()) {
        // A missing versions folder is an empty list, not an error; out was already cleared.
        if (listed.error == ENOENT) return platform::Status::Ok();
        return listed;
    }
    for (const platform::EntryInfo& entry : entries) {
        VersionRun run;
        if (entry.kind == platform::EntryKind::Folder && ParseRunFolderName(entry.name, run)) {
            out.push_back(std::move(run));
        }
    }
    std::sort(out.begin(), out.end(), RunIsOlder);
    return platform::Status::Ok();
}

platform::Status CreateRunFolder(platform::FileSystem& fs, const std::string& versionsFolder,
                                 const std::string& within, std::time_t stamp, VersionRun& out) {
    const std::string folder = RemoveTrailingSlash(versionsFolder);
    platform::Status status = fs.MakeFolder(folder, within);
    if (!status.ok()) return status;
    std::unique_ptr<platform::FolderHandle> handle;
    status = fs.OpenFolder(folder, within, handle);
    if (!status.ok()) return status;
    // MakeSubfolder tells a folder it made from one that was there, so two runs racing for one
    // second's name each end up with a folder of their own.
    for (int sequence = 1; sequence <= kMostRunsPerSecond; ++sequence) {
        const std::string name = RunFolderName(stamp, sequence);
        bool created = false;
        status = fs.MakeSubfolder(*handle, name, created);
        // EEXIST and ELOOP mean this name is unavailable, so the loop moves on to the next
        // sequence. Any other failure is returned at once.
        if (!status.ok() && status.error != EEXIST && status.error != ELOOP) return status;
        // Success with created false means the folder was already there, for instance made by
        // another run in the same second, so the loop does not take it.
        if (status.ok() && created) {
            out.name = name;
            out.stamp = stamp;
            out.sequence = sequence;
            return platform::Status::Ok();
        }
    }
    // Once kMostRunsPerSecond names are all taken, EEXIST is returned and out is left untouched.
    return platform::Status::Fail(EEXIST);
}

}  // namespace twinfold::versions

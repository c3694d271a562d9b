/*
 * Keeps the run log: one JSON line per run, with the file moved to its older path when the next
 * line would push it past the size limit. RunLogLine turns a record into a line. ParseRunLogLine
 * reads a line back, rejecting lines without a valid start, a string source or a known outcome.
 * ParseRunLogText also recovers a whole record glued onto a torn line. Append and Read each take a
 * file lock before touching the files.
 */
#include "notify/run_log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "notify/json_line.h"
#include "platform/file_lock.h"
#include "platform/state_files.h"

namespace twinfold {

namespace {

// Far beyond what a rotated log holds; more is not a log of ours.
constexpr size_t kMaxReadBytes = 64u << 20;
// A run's line lists at most this many failures, in at most this many bytes, and counts the
// rest: one run over a broken drive must not push the week's runs out of the log.
constexpr size_t kListedFailures = 100;
// Byte budget for the listed failures' paths and reasons, 256 KiB.
constexpr size_t kListedFailureBytes = 256u << 10;

struct NamedResult {
    RunResult result;
    const char* name;
};
// The names are written in the "outcome" field and matched back on reading. Renaming one makes old
// lines unreadable, because unknown outcomes are rejected.
constexpr NamedResult kResults[] = {
    {RunResult::Running, "running"},           {RunResult::Done, "done"},
    {RunResult::Interrupted, "interrupted"},   {RunResult::Identical, "identical"},
    {RunResult::NothingToDo, "nothing to do"}, {RunResult::Refused, "refused"},
};

struct NamedAction {
    FailedAction action;
    const char* name;
};
// On reading, an unknown action name leaves the entry's default action.
constexpr NamedAction kActions[] = {
    {FailedAction::Delete, "delete"},          {FailedAction::Copy, "copy"},
    {FailedAction::Replace, "replace"},        {FailedAction::CreateFolder, "create folder"},
    {FailedAction::ReadFolder, "read folder"},
};

}  // namespace

const char* RunLogLabel(const RunOutcome& outcome) {
    const bool settled =
        outcome.result == RunResult::Done || outcome.result == RunResult::NothingToDo;
    // Held deletions take precedence over every other label for a Done run.
    if (outcome.result == RunResult::Done && outcome.heldDeletions > 0)
        return "deletions held back";
    // "failed" needs Done or NothingToDo, at least one failure and no entry done. A run with three
    // failures and two copies therefore reads "done".
    if (settled && outcome.FailureCount() > 0 && outcome.done.Entries() == 0) return "failed";
    return RunResultName(outcome.result);
}

const char* RunResultName(RunResult result) {
    for (const NamedResult& named : kResults)
        if (named.result == result) return named.name;
    // A result missing from kResults gets an empty name.
    return "";
}

std::string LogTimeText(TDateTime value) {
    const DateTimeParts parts = DecodeDateTime(value);
    TimeParts time = parts.time;
    DateParts date = parts.date;
    return std::to_string(date.year) + "-" + TwoDigits(date.month) + "-" + TwoDigits(date.day) +
           " " + TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second);
}

std::optional<TDateTime> ParseLogTime(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    // %c captures any character after the seconds, which makes got 7 and rejects the text. Only
    // text ending exactly at the seconds passes.
    const int got = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day,
                                &hour, &minute, &second, &tail);
    // IsValidDate checks the calendar date, and the time fields are range-checked here.
    if (got != 6 || !IsValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59 ||
        hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second);
}

std::string RunLogLine(const RunLogRecord& record) {
    const RunOutcome& outcome = record.outcome;
    JsonValue line = JsonValue::Object();
    auto& f = line.fields;
    f["start"] = JsonValue::Of(LogTimeText(record.start));
    // Seconds are rounded to milliseconds, so 12.34567 is written as 12.346.
    f["seconds"] = JsonValue::Of(std::round(record.seconds * 1000) / 1000);
    f["from"] = JsonValue::Of(record.Otkuda);
    f["to"] = JsonValue::Of(record.Kuda);
    f["started by"] = JsonValue::Of(record.startedBy);
    f["by hand"] = JsonValue::Of(record.byHand);
    if (!record.kind.empty()) f["kind"] = JsonValue::Of(record.kind);
    f["outcome"] = JsonValue::Of(RunLogLabel(outcome));
    // Reason and row are written for refused runs, and for any run that carries a reason.
    if (outcome.result == RunResult::Refused || !outcome.reason.empty()) {
        f["reason"] = JsonValue::Of(outcome.reason);
        f["reason row"] = JsonValue::Of(int64_t{outcome.reasonRow});
    }
    if (outcome.foldersIdentical) f["folders identical"] = JsonValue::Of(true);
    const RunCounts& done = outcome.done;
    f["deleted"] = JsonValue::Of(int64_t{done.kud});
    f["deleted bytes"] = JsonValue::Of(done.kudRzm);
    f["added"] = JsonValue::Of(int64_t{done.kei});
    f["added bytes"] = JsonValue::Of(done.keiRzm);
    f["replaced"] = JsonValue::Of(int64_t{done.kzm});
    f["replaced bytes"] = JsonValue::Of(done.kzmRzm);
    if (outcome.heldDeletions > 0) f["held deletions"] = JsonValue::Of(outcome.heldDeletions);
    JsonValue failures = JsonValue::Array();
    size_t listedBytes = 0;
    for (const FailedEntry& entry : outcome.failures) {
        // Bytes are added before the check, so the entry that would pass the budget is the first
        // left out. With 3000-byte entries the 88th brings the sum to 264,000, over 262,144, and
        // the list stops at 87.
        listedBytes += entry.path.size() + entry.reason.size();
        if (failures.items.size() == kListedFailures || listedBytes > kListedFailureBytes) break;
        JsonValue item = JsonValue::Object();
        for (const NamedAction& named : kActions)
            if (named.action == entry.action) item.fields["action"] = JsonValue::Of(named.name);
        item.fields["path"] = JsonValue::Of(entry.path);
        item.fields["reason"] = JsonValue::Of(entry.reason);
        failures.items.push_back(std::move(item));
    }
    // The true count, of the failures listed and of those the run only counted.
    f["failed"] = JsonValue::Of(outcome.FailureCount());
    f["failures"] = std::move(failures);
    if (!outcome.notices.empty()) {
        JsonValue notices = JsonValue::Array();
        for (const std::string& notice : outcome.notices)
            notices.items.push_back(JsonValue::Of(notice));
        f["notices"] = std::move(notices);
    }
    if (!outcome.leftOut.empty()) {
        JsonValue leftOut = JsonValue::Array();
        for (const std::string& path : outcome.leftOut)
            leftOut.items.push_back(JsonValue::Of(path));
        f["left out"] = std::move(leftOut);
    }
    // The version fields are written only when non-zero, and reading a line without them gives 0.
    if (outcome.versionsKept != 0) f["versions kept"] = JsonValue::Of(outcome.versionsKept);
    if (outcome.versionRunsPruned != 0) {
        f["version runs pruned"] = JsonValue::Of(int64_t{outcome.versionRunsPruned});
        f["version bytes pruned"] = JsonValue::Of(outcome.versionBytesPruned);
    }
    return WriteJson(line);
}

std::optional<RunLogRecord> ParseRunLogLine(const std::string& line) {
    const std::optional<JsonValue> json = ReadJson(line);
    // A line that is not JSON, or not an object, is no record.
    if (!json || json->kind != JsonValue::Kind::Object) return std::nullopt;
    const JsonValue& v = *json;
    const std::optional<TDateTime> start = ParseLogTime(v["start"].Text());
    // Only start and from are required. Every other field falls back to empty text, 0 or false
    // when missing.
    if (!start || v["from"].kind != JsonValue::Kind::String) return std::nullopt;
    RunLogRecord record;
    record.start = *start;
    record.seconds = v["seconds"].Number();
    record.Otkuda = v["from"].Text();
    record.Kuda = v["to"].Text();
    record.startedBy = v["started by"].Text();
    record.byHand = v["by hand"].Bool();
    record.kind = v["kind"].Text();
    RunOutcome& outcome = record.outcome;
    // A run whose every entry failed went through, doing nothing.
    bool known = v["outcome"].Text() == "failed" || v["outcome"].Text() == "deletions held back";
    if (known) outcome.result = RunResult::Done;
    for (const NamedResult& named : kResults) {
        if (v["outcome"].Text() == named.name) {
            outcome.result = named.result;
            known = true;
        }
    }
    if (!known) return std::nullopt;
    outcome.reason = v["reason"].Text();
    // A missing reason row reads as -1.
    outcome.reasonRow = static_cast<int>(v["reason row"].Number(-1));
    outcome.foldersIdentical = v["folders identical"].Bool();
    RunCounts& done = outcome.done;
    // JSON numbers arrive as doubles and are cast back to the counters' integer widths.
    done.kud = static_cast<int32_t>(v["deleted"].Number());
    done.kudRzm = static_cast<int64_t>(v["deleted bytes"].Number());
    done.kei = static_cast<int32_t>(v["added"].Number());
    done.keiRzm = static_cast<int64_t>(v["added bytes"].Number());
    done.kzm = static_cast<int32_t>(v["replaced"].Number());
    done.kzmRzm = static_cast<int64_t>(v["replaced bytes"].Number());
    outcome.heldDeletions = static_cast<int64_t>(v["held deletions"].Number());
    for (const JsonValue& item : v["failures"].items) {
        FailedEntry entry;
        for (const NamedAction& named : kActions)
            if (item["action"].Text() == named.name) entry.action = named.action;
        entry.path = item["path"].Text();
        entry.reason = item["reason"].Text();
        outcome.failures.push_back(std::move(entry));
    }
    // Lines of older versions have no count: their list is all there is.
    const int64_t listed = static_cast<int64_t>(outcome.failures.size());
    // failuresNotKept is "failed" minus the listed count, floored at 0. A line with failed 250 and
    // 100 listed gives 150, and a line with no "failed" gives 0.
    outcome.failuresNotKept =
        std::max<int64_t>(0, static_cast<int64_t>(v["failed"].Number(0)) - listed);
    for (const JsonValue& notice : v["notices"].items) outcome.notices.push_back(notice.Text());
    for (const JsonValue& item : v["left out"].items) outcome.leftOut.push_back(item.Text());
    outcome.versionsKept = static_cast<int64_t>(v["versions kept"].Number(0));
    outcome.versionRunsPruned = static_cast<int32_t>(v["version runs pruned"].Number(0));
    outcome.versionBytesPruned = static_cast<int64_t>(v["version bytes pruned"].Number(0));
    return record;
}

std::optional<RunLogRecord> ParseRunLogText(const std::string& line) {
    // The whole line is tried first. The search below starts at 1 because position 0 is the whole
    // line already tried.
    if (std::optional<RunLogRecord> whole = ParseRunLogLine(line)) return whole;
    // A line torn by a full disk, and a record appended to it by an older version: the record
    // is the part that reads whole from one of its "{" on. A '{"' never occurs inside a JSON
    // string (its quote would be escaped), nor does an inner object read as a whole line.
    for (size_t at = line.find("{\"", 1); at != std::string::npos; at = line.find("{\"", at + 1))
        if (std::optional<RunLogRecord> record = ParseRunLogLine(line.substr(at))) return record;
    return std::nullopt;
}

RunLog::RunLog(std::string folder, int64_t rotateBytes)
    : folder_(std::move(folder)), rotateBytes_(rotateBytes) {}

platform::Status RunLog::Append(const RunLogRecord& record) const {
    // The newline ends the record so Read can split the file on it.
    const std::string line = RunLogLine(record) + "\n";
    platform::FileLock lock;
    std::string where;
    if (platform::Status locked = platform::LockStateFile(folder_, Path(), lock, where); !locked)
        return locked;
    int64_t size = 0;
    if (platform::Status sized = platform::SizeOfFile(Path(), size); !sized) return sized;
    // The file is moved only when it is non-empty and the new line would pass the limit. With a
    // limit of 1000, a 900-byte file and a 150-byte line, the file moves and the line is written
    // to Path(). A line larger than the limit is still written to an empty file.
    if (size > 0 && size + static_cast<int64_t>(line.size()) > rotateBytes_) {
        if (platform::Status moved = platform::RenameFile(Path(), OlderPath()); !moved)
            return moved;
    }
    return platform::AppendToFile(Path(), line);
}

std::vector<RunLogRecord> RunLog::Read(TDateTime since) const {
    std::vector<RunLogRecord> records;
    // Both generations are read under the lock, so a rotation never falls between them.
    platform::FileLock lock;
    platform::FileLock::Acquire(Path() + ".lock", lock);
    // The older generation is read first, so records come out oldest file first, each file in line
    // order.
    for (const std::string& path : {OlderPath(), Path()}) {
        std::string text;
        // A file that cannot be read, such as one not yet rotated into existence, is skipped.
        if (!platform::ReadTextFile(path, text, kMaxReadBytes)) continue;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // A last line without a newline is still parsed.
            if (end == std::string::npos) end = text.size();  // a line cut short
            const std::optional<RunLogRecord> record =
                ParseRunLogText(text.substr(start, end - start));
            // Lines that do not parse are dropped, as are records that started before since.
            if (record && record->start >= since) records.push_back(*record);
            // This steps past the newline. When end was the text's size, the loop ends here.
            start = end + 1;
        }
    }
    return records;
}

}  // namespace twinfold

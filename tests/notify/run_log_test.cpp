#include "notify/run_log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <fstream>

#include "notify/json_line.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using testing::TempDir;

RunLogRecord Record(int n) {
    RunLogRecord record;
    record.start = EncodeDate(2026, 12, 14) + EncodeTime(2, 0, n % 60);
    record.seconds = 1.5;
    record.Otkuda = "/home/u/Documents";
    record.Kuda = "/media/u/STICK";
    record.startedBy = "daemon";
    record.outcome.result = RunResult::Done;
    record.outcome.done.kei = n;
    record.outcome.done.keiRzm = 1000 + n;
    return record;
}

// Every field comes back, a name that is no UTF-8 byte for byte, reasons and counts too.
TEST(RunLog, ARecordReadsBackAsItWasWritten) {
    RunLogRecord record = Record(7);
    record.Otkuda = std::string("/src/caf\xE9 \"q\"\\\n\t");
    record.byHand = true;
    record.outcome.result = RunResult::Refused;
    record.outcome.reasonRow = 120;
    record.outcome.reason = "Резервный диск не существует";
    record.outcome.failures = {{FailedAction::Copy, "/m/a\xFF.txt", "Permission denied"},
                               {FailedAction::ReadFolder, "/s/sub", "Input/output error"}};
    const std::string line = RunLogLine(record);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_TRUE(ReadJson(line).has_value());  // plain JSON, whatever the bytes

    const std::optional<RunLogRecord> back = ParseRunLogLine(line);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->start, record.start);
    EXPECT_EQ(back->seconds, 1.5);
    EXPECT_EQ(back->Otkuda, record.Otkuda);
    EXPECT_EQ(back->Kuda, record.Kuda);
    EXPECT_EQ(back->startedBy, "daemon");
    EXPECT_TRUE(back->byHand);
    EXPECT_EQ(back->outcome.result, RunResult::Refused);
    EXPECT_EQ(back->outcome.reasonRow, 120);
    EXPECT_EQ(back->outcome.reason, record.outcome.reason);
    EXPECT_EQ(back->outcome.done.kei, 7);
    EXPECT_EQ(back->outcome.done.keiRzm, 1007);
    ASSERT_EQ(back->outcome.failures.size(), 2u);
    EXPECT_EQ(back->outcome.failures[0].path, "/m/a\xFF.txt");
    EXPECT_EQ(back->outcome.failures[1].action, FailedAction::ReadFolder);
    EXPECT_EQ(back->outcome.failures[1].reason, "Input/output error");
}

// The window runs under the user's locale, whose decimal separator may be a comma: numbers in
// the log are written and read with a dot all the same.
TEST(RunLog, NumbersKeepTheirDotUnderALocaleWithADecimalComma) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") == nullptr)
        GTEST_SKIP() << "the locale ru_RU.UTF-8 is not installed";
    const std::string line = RunLogLine(Record(7));
    const std::optional<RunLogRecord> back = ParseRunLogLine(line);
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_NE(line.find("1.5"), std::string::npos) << line;
    ASSERT_TRUE(back.has_value()) << line;
    EXPECT_EQ(back->seconds, 1.5);
}

// A damaged line (a crash mid-write, an edit by hand) is skipped; the others still read.
TEST(RunLog, ADamagedLineIsSkippedNotFatal) {
    TempDir dir;
    const RunLog log(dir.path());
    ASSERT_TRUE(log.Append(Record(1)).ok());
    {
        std::ofstream out(log.Path(), std::ios::app);
        out << "{\"start\":\"2026-12-14 02:00:02\",\"from\n";  // cut short
        out << "not json at all\n";
        out << "{\"start\":\"yesterday\",\"from\":\"/a\",\"outcome\":\"done\"}\n";
        out << "{\"start\":\"2026-12-14 02:00:03\",\"from\":\"/a\",\"outcome\":\"unheard of\"}\n";
    }
    ASSERT_TRUE(log.Append(Record(2)).ok());
    const std::vector<RunLogRecord> records = log.Read();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].outcome.done.kei, 1);
    EXPECT_EQ(records[1].outcome.done.kei, 2);
    // And `since` leaves out what started before it.
    EXPECT_EQ(log.Read(Record(2).start).size(), 1u);
}

// The log never grows past its size: the older generation is dropped, the newest kept.
TEST(RunLog, RotationKeepsTheNewest) {
    TempDir dir;
    const int64_t limit = static_cast<int64_t>(RunLogLine(Record(0)).size() + 1) * 5;
    const RunLog log(dir.path(), limit);
    for (int n = 1; n <= 23; ++n) ASSERT_TRUE(log.Append(Record(n)).ok());
    const std::vector<RunLogRecord> records = log.Read();
    ASSERT_GE(records.size(), 5u);
    ASSERT_LE(records.size(), 10u);
    EXPECT_EQ(records.back().outcome.done.kei, 23);
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_EQ(records[i].outcome.done.kei, records[i - 1].outcome.done.kei + 1);
    for (const std::string& path : {log.Path(), log.OlderPath()})
        EXPECT_LE(static_cast<int64_t>(TempDir::ReadFile(path).size()), limit);
}

// One run over a broken drive keeps its true count, kept and only counted failures alike, but
// lists only the first hundred: its line stays far below the size at which the log rotates.
TEST(RunLog, AManyFailedRunKeepsItsCountInAShortLine) {
    RunLogRecord record = Record(1);
    for (int n = 0; n < 10000; ++n) {
        record.outcome.failures.push_back(
            {FailedAction::Copy, "/m/" + std::string(100, 'x') + std::to_string(n), "No room"});
    }
    record.outcome.failuresNotKept = 2000;
    const std::string line = RunLogLine(record);
    EXPECT_LT(line.size(), 64u << 10);
    const std::optional<RunLogRecord> back = ParseRunLogLine(line);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->outcome.FailureCount(), 12000);
    ASSERT_EQ(back->outcome.failures.size(), 100u);
    EXPECT_EQ(back->outcome.failures[99].path, record.outcome.failures[99].path);
}

// The label says what the run came to: one whose every entry failed did not have "nothing to
// do", and was not "done".
TEST(RunLog, TheOutcomeLabelFollowsTheCounts) {
    struct Case {
        RunResult result;
        int32_t done;
        int failed;
        const char* label;
    };
    const Case cases[] = {
        {RunResult::Done, 0, 3, "failed"},
        {RunResult::NothingToDo, 0, 2, "failed"},
        {RunResult::Done, 1, 1, "done"},
        {RunResult::NothingToDo, 0, 0, "nothing to do"},
        {RunResult::Interrupted, 0, 1, "interrupted"},
        {RunResult::Refused, 0, 1, "refused"},
        {RunResult::Done, 1, 0, "deletions held back"},
    };
    for (const Case& c : cases) {
        RunLogRecord record = Record(0);
        record.outcome.result = c.result;
        if (std::string(c.label) == "deletions held back") record.outcome.heldDeletions = 7;
        record.outcome.done.kei = c.done;
        for (int n = 0; n < c.failed; ++n)
            record.outcome.failures.push_back({FailedAction::Copy, "/s/f", "Permission denied"});
        const std::string line = RunLogLine(record);
        SCOPED_TRACE(line);
        EXPECT_NE(line.find(std::string("\"outcome\":\"") + c.label + "\""), std::string::npos);
        const std::optional<RunLogRecord> back = ParseRunLogLine(line);
        ASSERT_TRUE(back.has_value());
        EXPECT_STREQ(RunLogLabel(back->outcome), c.label);
        EXPECT_EQ(back->outcome.FailureCount(), c.failed);
        EXPECT_EQ(back->outcome.heldDeletions, record.outcome.heldDeletions);
    }
}

// A full disk cut a line short: the next record starts on a line of its own, and a record that
// an older version appended to such a part is still read.
TEST(RunLog, ATornLineSwallowsNoRecord) {
    TempDir dir;
    const RunLog log(dir.path());
    auto appendRaw = [&](const std::string& bytes) {
        std::ofstream(log.Path(), std::ios::app) << bytes;
    };
    ASSERT_TRUE(log.Append(Record(1)).ok());
    const std::string torn = RunLogLine(Record(2)).substr(0, 60);
    appendRaw(torn);
    ASSERT_TRUE(log.Append(Record(3)).ok());
    appendRaw(torn + RunLogLine(Record(4)) + "\n");
    ASSERT_TRUE(log.Append(Record(5)).ok());
    std::vector<int> read;
    for (const RunLogRecord& record : log.Read()) read.push_back(record.outcome.done.kei);
    EXPECT_EQ(read, (std::vector<int>{1, 3, 4, 5}));
    EXPECT_NE(TempDir::ReadFile(log.Path()).find(torn + "\n"), std::string::npos);
}

// An append the disk refuses midway is cut back off: no half line stays for the next one.
TEST(RunLog, AFailedAppendLeavesNoHalfLine) {
    TempDir dir;
    const RunLog log(dir.path());
    ASSERT_TRUE(log.Append(Record(1)).ok());
    const std::string before = TempDir::ReadFile(log.Path());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The file may grow by 40 bytes only: the write stops midway, as on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{before.size() + 40, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        _exit(log.Append(Record(2)).error == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(TempDir::ReadFile(log.Path()), before);
    ASSERT_TRUE(log.Append(Record(3)).ok());
    ASSERT_EQ(log.Read().size(), 2u);
    EXPECT_EQ(log.Read().back().outcome.done.kei, 3);
}

// A FIFO where the log or its lock belongs fails the append at once, saying what is wrong,
// and the reader passes it by; a folder there fails too. Nothing waits for a writer.
TEST(RunLog, AnythingButAFileInTheLogsPlaceFailsAtOnce) {
    for (const char* name : {"runs.jsonl", "runs.jsonl.lock"}) {
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(name) + (fifo ? " FIFO" : " folder"));
            TempDir dir;
            const RunLog log(dir.path());
            fifo ? dir.MakeFifo(name) : dir.MakeFolder(name);
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                alarm(20);  // a hang ends the child, and fails the test, rather than hanging it
                const platform::Status status = log.Append(Record(1));
                log.Read();
                _exit(status.ok() ? 1 : (status.Message() == "Not a regular file" ? 0 : 3));
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status)) << "the append hung";
            // A folder says so in the system's words.
            EXPECT_EQ(WEXITSTATUS(status), fifo ? 0 : 3);
        }
    }
}

// Programs appending at once (the window, the daemon, the command line) lose no record and
// never mix their lines.
TEST(RunLog, AppendsFromSeveralProcessesAtOnceLoseNothing) {
    TempDir dir;
    constexpr int kProcesses = 4;
    constexpr int kEach = 60;
    const RunLog log(dir.path(), 1 << 20);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int n = 0; n < kEach; ++n) ok = log.Append(Record(p * 1000 + n)).ok() && ok;
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<RunLogRecord> records = log.Read();
    ASSERT_EQ(records.size(), static_cast<size_t>(kProcesses * kEach));
    std::vector<int> seen(kProcesses, 0);
    for (const RunLogRecord& record : records) {
        const int p = record.outcome.done.kei / 1000;
        ASSERT_LT(p, kProcesses);
        // Each process's records stay in its own order.
        EXPECT_EQ(record.outcome.done.kei % 1000, seen[static_cast<size_t>(p)]++);
    }
}

}  // namespace
}  // namespace twinfold

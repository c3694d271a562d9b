// The data file shared by several programs at once: the task commands and the daemon change it
// only by locked read-change-writes, keep off it while a window has it open, and refuse data
// files they cannot read. Real processes on real files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "cli/cli_runner.h"
#include "common/language_table.h"
#include "common/program_state.h"
#include "platform/clock.h"
#include "store/data_file.h"
#include "store/data_file_locks.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using testing::BackgroundCli;
using testing::CliResult;
using ::testing::HasSubstr;
using testing::RunCli;
using testing::TempDir;
using ::testing::UnorderedElementsAreArray;

constexpr char kFarDate[] = "01.01.2099";

class DataFileSharingTest : public ::testing::Test {
  protected:
    DataFileSharingTest() {
        dir.WriteFile("src/a.txt", "abc", 1700000000);
        dir.MakeFolder("dst");
    }

    std::vector<std::string> WithData(std::vector<std::string> args) const {
        args.push_back("--data");
        args.push_back(data);
        return args;
    }
    CliResult Cli(std::vector<std::string> args) {
        return RunCli(WithData(std::move(args)), dir.path());
    }

    TaskPtr Task(const std::string& note, bool passed = false) const {
        auto task = std::make_shared<AListZadan>();
        InitTask(*task, !passed);
        task->Otkuda = dir.Path("src");
        task->Kuda = dir.Path("dst");
        task->Prim = note;
        task->Time = 0.5;
        if (passed)
            task->Date = static_cast<int32_t>(std::floor(platform::SystemClock().Now())) - 1;
        return task;
    }
    // Writes the file whole, as a window does.
    void Write(const std::vector<TaskPtr>& tasks, bool deletePassed = false,
               bool runAllAtStart = false) {
        ProgramState state;
        state.settings.DeletePassedTasks = deletePassed;
        state.settings.RunAllAtStart = runAllAtStart;
        state.TaskList = tasks;
        testing::RecordingUserInterface ui;
        ASSERT_TRUE(SaveDataFile(state, ui, data));
    }
    std::vector<std::string> Notes() const {
        ProgramState state;
        testing::RecordingUserInterface ui;
        LoadDataFile(state, ui, data);
        std::vector<std::string> notes;
        for (const TaskPtr& task : state.TaskList) notes.push_back(task->Prim);
        return notes;
    }
    // Waits up to `seconds` for the file to hold tasks with these notes (in any order).
    bool WaitForNotes(std::vector<std::string> expected, int seconds) const {
        std::sort(expected.begin(), expected.end());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            std::vector<std::string> notes = Notes();
            std::sort(notes.begin(), notes.end());
            if (notes == expected) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    TempDir dir;
    const std::string data = dir.Path("Posl.ofs");
};

// Two programs change the file at the same moment: both changes land, whichever goes first.
TEST_F(DataFileSharingTest, LockedChangesByTwoProcessesAtOnceBothLand) {
    struct Case {
        const char* name;
        std::function<std::vector<TaskPtr>(int round)> seed;
        std::vector<std::string> first, second;  // arguments; {"daemon"} for the daemon
        std::function<std::vector<std::string>(int round)> expected;
    };
    auto add = [](const std::string& time, const std::string& note) {
        return std::vector<std::string>{"add",    "src",    "dst",    "--time", time,
                                        "--date", kFarDate, "--note", note};
    };
    const std::vector<Case> cases = {
        {"two adds", [](int) { return std::vector<TaskPtr>{}; }, add("10:00", "A"),
         add("11:00", "B"),
         [](int) {
             return std::vector<std::string>{"A", "B"};
         }},
        {"an add and a remove",
         [&](int) { return std::vector<TaskPtr>{Task("S")}; },
         add("10:00", "A"),
         {"remove", "1"},
         [](int) { return std::vector<std::string>{"A"}; }},
        {"an add and the daemon dropping a passed task",
         [&](int) {
             return std::vector<TaskPtr>{Task("P", true), Task("S")};
         },
         add("10:00", "A"),
         {"daemon"},
         [](int) {
             return std::vector<std::string>{"S", "A"};
         }},
        {"two edits",
         [&](int) {
             TaskPtr other = Task("B");
             other->Kuda = dir.Path("other");
             return std::vector<TaskPtr>{Task("A"), other};
         },
         {"edit", "1", "--note", "A2"},
         {"edit", "2", "--note", "B2", "--time", "11:00"},
         [](int) {
             return std::vector<std::string>{"A2", "B2"};
         }},
    };
    constexpr int kRounds = 4;
    for (const Case& c : cases) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            Write(c.seed(round), /*deletePassed=*/true);
            BackgroundCli first(WithData(c.first), dir.path());
            BackgroundCli second(WithData(c.second), dir.path());
            const bool daemon = c.second.front() == "daemon";
            EXPECT_EQ(first.Wait(), 0) << first.Errors();
            EXPECT_TRUE(WaitForNotes(c.expected(round), 10)) << ::testing::PrintToString(Notes());
            EXPECT_EQ(daemon ? second.Stop(SIGTERM) : second.Wait(), 0) << second.Errors();
        }
    }
}

// What a window holds while it has the file open, taken here by the test.
TEST_F(DataFileSharingTest, WhileAWindowHasTheFileOthersLeaveItAlone) {
    Write({Task("passed", true), Task("kept")}, /*deletePassed=*/true, /*runAllAtStart=*/true);
    WindowClaim window;
    ASSERT_EQ(window.Claim(data), WindowClaim::Result::Claimed);
    const std::string before = TempDir::ReadFile(data);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    };
    const std::vector<Case> cases = {
        {"add",
         {"add", "src", "dst", "--time", "10:00", "--date", kFarDate},
         1,
         "",
         "измените задание в окне или сначала закройте окно"},
        {"remove", {"remove", "1"}, 1, "", "измените задание в окне или сначала закройте окно"},
        {"edit", {"edit", "2", "--note", "x"}, 1, "", "измените задание в окне"},
        {"pause", {"pause", "2"}, 1, "", "измените задание в окне"},
        {"resume", {"resume", "2"}, 1, "", "измените задание в окне"},
        {"tasks", {"tasks"}, 0, "kept", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = Cli(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_THAT(result.out, HasSubstr(c.out));
        EXPECT_THAT(result.err, HasSubstr(c.err));
        if (c.status != 0) {
            EXPECT_THAT(result.err, HasSubstr(data));
        }
        EXPECT_EQ(TempDir::ReadFile(data), before);
    }

    // The daemon steps aside: it would run every task at once and drop the passed one.
    BackgroundCli daemon(WithData({"daemon"}), dir.path());
    ASSERT_TRUE(daemon.WaitForErrors("демон уступает ему", 10)) << daemon.Errors();
    Write({Task("passed", true), Task("kept"), Task("added in the window")}, true, true);
    const std::string written = TempDir::ReadFile(data);
    // A few of its ticks: it neither runs, nor writes, nor says it again.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(TempDir::ReadFile(data), written);
    EXPECT_FALSE(TempDir::Exists(dir.Path("dst/src")));
    const std::string errors = daemon.Errors();
    EXPECT_EQ(errors.find("демон уступает ему"), errors.rfind("демон уступает ему")) << errors;

    // The window closes: the daemon reads the file anew and is its scheduler again.
    window.Release();
    EXPECT_TRUE(daemon.WaitForErrors("демон снова ведёт расписание его заданий (3)", 10))
        << daemon.Errors();
    EXPECT_TRUE(WaitForNotes({"kept", "added in the window"}, 10));
    EXPECT_EQ(daemon.Stop(SIGTERM), 0);
}

// 500 adds from separate processes beside a daemon that keeps removing passed tasks another
// writer puts in: not one task is lost.
TEST_F(DataFileSharingTest, FiveHundredAddsBesideADaemonAllLand) {
    Write({}, /*deletePassed=*/true);
    BackgroundCli daemon(WithData({"daemon"}), dir.path());
    ASSERT_TRUE(daemon.WaitForOutput("веду расписание", 10)) << daemon.Errors();

    constexpr int kAdds = 500;
    constexpr int kAtOnce = 8;
    std::vector<std::string> expected;
    int failures = 0;
    for (int start = 0; start < kAdds; start += kAtOnce) {
        std::vector<std::unique_ptr<BackgroundCli>> batch;
        for (int i = start; i < std::min(kAdds, start + kAtOnce); ++i) {
            char time[16];
            std::snprintf(time, sizeof time, "%02d:%02d", i / 60, i % 60);
            const std::string note = "n" + std::to_string(i);
            expected.push_back(note);
            batch.push_back(std::make_unique<BackgroundCli>(
                WithData({"add", "src", "dst", "--time", time, "--date", kFarDate, "--note", note}),
                dir.path()));
        }
        if (start % 40 == 0) {
            // A third writer: a passed task for the daemon to drop while the adds go on.
            ProgramState state;
            testing::RecordingUserInterface ui;
            ChangeDataFile(data, state, ui, [&](ProgramState& now) {
                now.TaskList.push_back(Task("passed " + std::to_string(start), true));
                return true;
            });
        }
        for (auto& add : batch) {
            if (add->Wait() != 0) {
                ++failures;
                ADD_FAILURE() << add->Errors();
            }
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(WaitForNotes(expected, 10)) << Notes().size() << " tasks in the file";
    EXPECT_EQ(daemon.Stop(SIGTERM), 0);
}

// Anything in the data file's place but a plain file, or a link to one, is refused by every
// command with the path and the reason, and is left as it was.
TEST_F(DataFileSharingTest, DataFilesThatCannotBeReadAreRefusedAndKept) {
    const std::string folder = dir.MakeFolder("folder.ofs");
    const std::string fifo = dir.MakeFifo("fifo.ofs");
    const std::string dangling = dir.MakeLink("dangling.ofs", dir.Path("nothing.ofs"));
    // The start of a process's own memory reads with EIO, for root too.
    const std::string ioError = dir.MakeLink("io.ofs", "/proc/self/mem");
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
        bool lockable;  // no lock file can be made in /proc: changes fail on that first
    };
    const std::vector<Case> places = {
        {"a folder", folder, "на его месте папка", true},
        {"a FIFO", fifo, "на его месте не обычный фаил", true},
        {"a link to nothing", dangling, "это ссылка на фаил, которого нет", true},
        {"a read error", ioError, std::strerror(EIO), false},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"tasks"},
        {"add", "src", "dst", "--time", "10:00", "--date", kFarDate},
        {"remove", "1"},
        {"daemon"},
    };
    for (const Case& place : places) {
        for (std::vector<std::string> args : commands) {
            const bool changes = args.front() == "add" || args.front() == "remove";
            if (changes && !place.lockable) continue;
            SCOPED_TRACE(std::string(place.name) + ": " + args.front());
            args.push_back("--data");
            args.push_back(place.path);
            const CliResult result = RunCli(args, dir.path());
            EXPECT_NE(result.status, 0);
            EXPECT_THAT(result.err, HasSubstr(place.path));
            EXPECT_THAT(result.err, HasSubstr(place.reason));
            EXPECT_TRUE(result.out.empty()) << result.out;
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_FALSE(TempDir::Exists(dir.Path("nothing.ofs")));

    // A link to a plain file is read and written through; the link stays.
    Write({});
    const std::string link = dir.MakeLink("link.ofs", data);
    ASSERT_EQ(RunCli({"add", "src", "dst", "--time", "10:00", "--date", kFarDate, "--data", link},
                     dir.path())
                  .status,
              0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Notes().size(), 1u);
}

// The data file keeps 299 UTF-16 units of a path: a longer one is refused on the way in, and a
// stored one of exactly that length (cut by another writer) is never run.
TEST_F(DataFileSharingTest, PathsTheDataFileCannotHoldAreRefused) {
    const std::string deep = dir.MakeFolder(std::string(200, 'x') + "/" + std::string(200, 'x'));
    const CliResult add = Cli({"add", deep, "dst", "--time", "10:00", "--date", kFarDate});
    EXPECT_EQ(add.status, 1);
    EXPECT_THAT(add.err, HasSubstr(LanguageTable().LangText(kPathTooLongRow)));
    EXPECT_FALSE(TempDir::Exists(data));

    // Another writer cut a longer destination to the limit.
    TaskPtr cut = Task("cut");
    cut->Kuda = dir.Path("dst/") + std::string(400, 'y');
    Write({cut});
    const CliResult run = Cli({"run", "1", "--yes"});
    EXPECT_NE(run.status, 0);
    EXPECT_THAT(run.out + run.err, HasSubstr(LanguageTable().LangText(kPathMayBeCutRow)));
    EXPECT_FALSE(TempDir::Exists(dir.Path("dst/src")));
}

}  // namespace
}  // namespace twinfold

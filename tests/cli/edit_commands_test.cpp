// End-to-end tests of twinfold edit, pause and resume, and of the ways --days may be written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "common/program_state.h"
#include "store/data_file.h"
#include "support/recording_ui.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using testing::CliResult;
using ::testing::HasSubstr;
using testing::RunCli;
using testing::TempDir;

class EditCommandsTest : public ::testing::Test {
  protected:
    // `src` and `other` are real folders. `file.txt` is a plain file, used for the "not a folder"
    // refusal.
    EditCommandsTest() {
        dir.MakeFolder("src");
        dir.MakeFolder("other");
        dir.WriteFile("file.txt", "not a folder");
    }
    // Appends --data so every command reads and writes the test's own file.
    CliResult Cli(std::vector<std::string> args) {
        args.push_back("--data");
        args.push_back(data);
        return RunCli(args, dir.path());
    }
    // Task 1: src -> dst Mondays and Wednesdays at 10:00 with a note; task 2: src -> dst on
    // Fridays at 18:00.
    void TwoTasks() {
        // Deleting the data file first means each call leaves exactly these two tasks, numbered 1
        // and 2. That lets the loops below start every case from the same state.
        TempDir::RemoveTree(data);
        ASSERT_EQ(
            Cli({"add", "src", "dst", "--time", "10:00", "--days", "1,3", "--note", "N"}).status,
            0);
        ASSERT_EQ(Cli({"add", "src", "dst", "--time", "18:00", "--days", "Fri"}).status, 0);
    }
    // Loads the data file anew into a fresh ProgramState, so checks see what reached disk.
    // `number` is 1-based. EXPECT_GE reports a short list before at() throws.
    TaskPtr Stored(size_t number) {
        ProgramState state;
        testing::RecordingUserInterface ui;
        EXPECT_EQ(LoadDataFile(state, ui, data), DataFileResult::Loaded);
        EXPECT_GE(state.TaskList.size(), number);
        return state.TaskList.at(number - 1);
    }
    TempDir dir;
    // Initialised after `dir` by declaration order, which is why it may call dir.Path.
    const std::string data = dir.Path("tasks.ofs");
};

// Each field changed alone; the rest of the task stays, and the task is printed as the list
// shows it.
TEST_F(EditCommandsTest, EachFieldChangesAloneAndTheTaskIsPrinted) {
    // `source` and `dest` are names relative to the temporary folder, resolved through dir.Path.
    // `printed` is a fragment of task 1's line in the list.
    struct Case {
        std::vector<std::string> args;
        const char* printed;  // in the line of task 1
        const char* source;
        const char* dest;
        const char* note;
        bool dateTask;
    };
    // "Sun-Mon" wraps round the week, giving Monday and Sunday, which print Monday first. An empty
    // note leaves the line showing only the schedule.
    const Case cases[] = {
        {{"--time", "7:05"}, "07:05, Пн, Ср", "src", "dst", "N", false},
        {{"--days", "Mon-Thu"}, "10:00, Пн, Вт, Ср, Чт", "src", "dst", "N", false},
        {{"--days", "Sun-Mon"}, "10:00, Пн, Вс", "src", "dst", "N", false},
        {{"--date", "05.03.2099"}, "10:00  05.03.2099", "src", "dst", "N", true},
        {{"--note", "новая"}, "новая", "src", "dst", "новая", false},
        {{"--note", ""}, "10:00, Пн, Ср", "src", "dst", "", false},
        {{"--source", "other"}, "other  ->  ", "other", "dst", "N", false},
        {{"--dest", "elsewhere"}, "  ->  ", "src", "elsewhere", "N", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TwoTasks();
        std::vector<std::string> args = {"edit", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult result = Cli(args);
        ASSERT_EQ(result.status, 0) << result.err;
        // The edit prints the header and task 1's row but no row for task 2.
        EXPECT_THAT(result.out, ::testing::StartsWith("#  Дата, Время  "));
        EXPECT_THAT(result.out, ::testing::ContainsRegex("\n1  "));
        EXPECT_THAT(result.out, HasSubstr(c.printed));
        EXPECT_THAT(result.out, ::testing::Not(HasSubstr("\n2  ")));

        const TaskPtr task = Stored(1);
        EXPECT_EQ(task->Otkuda, dir.Path(c.source));
        EXPECT_EQ(task->Kuda, dir.Path(c.dest));
        EXPECT_EQ(task->Prim, c.note);
        EXPECT_EQ(task->IsDateTask(), c.dateTask);
        // A date task has Monday cleared. Every weekly case keeps or gains it.
        EXPECT_EQ(task->DnNedel[0], !c.dateTask);  // every case keeps or gets Monday
        EXPECT_FALSE(task->NaPause);
        // 0.75 is 18:00 as a fraction of a day (18 / 24), task 2's time.
        EXPECT_EQ(Stored(2)->Time, 0.75);  // the other task is left alone
    }
}

TEST_F(EditCommandsTest, RefusalsSayWhyAndLeaveTheFileAlone) {
    TwoTasks();
    // A single snapshot serves every case because each refusal must leave the file byte for byte
    // unchanged. Hence no TwoTasks inside the loop.
    const std::string before = TempDir::ReadFile(data);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* reason;
    };
    // Status 2 marks arguments that cannot be read; 1 marks readable ones that clash with the
    // list, the clock or the filesystem. "daily" includes Friday, so it collides with task 2 on
    // the same folder pair.
    const Case cases[] = {
        // Task 2 runs on Fridays for the same folder pair.
        {{"edit", "1", "--days", "Пт"}, 1, "Пт  -  уже существует в списке"},
        {{"edit", "1", "--days", "daily"}, 1, "Пт  -  уже существует в списке"},
        {{"edit", "1", "--time", "25:00"}, 2, "Время не распознано"},
        {{"edit", "1", "--date", "31.02.2099"}, 2, "дата должна иметь вид ДД.ММ.ГГГГ"},
        {{"edit", "1", "--date", "01.01.2020"}, 1, "01.01.2020 10:00 уже прошло"},
        {{"edit", "1", "--source", "missing"}, 1, "не найдена: "},
        {{"edit", "1", "--source", "file.txt"}, 1, "«Откуда» — не папка"},
        {{"edit", "1", "--dest", "/" + std::string(300, 'x')}, 1, "/xxx"},
        {{"edit", "3", "--note", "x"}, 2, "Нет задания номер 3 (в списке 2)"},
        {{"edit", "1"}, 2, "twinfold edit: укажите, что изменить"},
        {{"edit", "1", "--days", "1", "--date", "05.03.2099"}, 2, "--days или --date, но не оба"},
        {{"edit", "1", "--days", "Mon+Tue"}, 2, "--days Mon+Tue: дни недели не распознаны"},
        {{"pause", "0"}, 2, "Нет задания номер 0"},
        {{"resume", "1", "x"}, 2, "Нет задания номер x"},
        {{"pause"}, 2, "twinfold pause: укажите номера заданий"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliResult result = Cli(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_THAT(result.err, HasSubstr(c.reason));
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(TempDir::ReadFile(data), before);
    }
}

TEST_F(EditCommandsTest, PauseAndResumeSeveralTasks) {
    TwoTasks();
    // Numbers may come in any order. Both paused rows are printed with the pause mark.
    const CliResult paused = Cli({"pause", "2", "1"});
    ASSERT_EQ(paused.status, 0) << paused.err;
    EXPECT_THAT(paused.out, ::testing::ContainsRegex("\n1  10:00, Пн, Ср +На паузе  "));
    EXPECT_THAT(paused.out, ::testing::ContainsRegex("\n2  18:00, Пт +На паузе  "));
    EXPECT_TRUE(Stored(1)->NaPause);
    EXPECT_TRUE(Stored(2)->NaPause);

    // Resume prints only the tasks it names, here row 2, without the pause mark.
    const CliResult resumed = Cli({"resume", "2"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_THAT(resumed.out, ::testing::Not(HasSubstr("На паузе")));
    EXPECT_THAT(resumed.out, ::testing::Not(HasSubstr("\n1  ")));
    EXPECT_TRUE(Stored(1)->NaPause);
    EXPECT_FALSE(Stored(2)->NaPause);
    // An edit keeps the pause flag.
    ASSERT_EQ(Cli({"edit", "1", "--note", "x"}).status, 0);
    EXPECT_TRUE(Stored(1)->NaPause);
}

// The days as people write them, in the program's languages and English.
TEST_F(EditCommandsTest, DaysAreReadInEveryForm) {
    // Bit 0 is unused, and bits 1 to 7 stand for Monday to Sunday. Worked example: "Пн-Ср,Нд" is
    // 0x02|0x04|0x08|0x80 = 0x8E.
    const struct {
        const char* days;
        uint8_t mask;
    } cases[] = {
        {"daily", 0xFE},      {"1-7", 0xFE},      {"weekdays", 0x3E}, {"Mon-Fri", 0x3E},
        {"Sat,sunday", 0xC0}, {"Пн-Ср,Нд", 0x8E}, {"четверг", 0x10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        // Starting from no file keeps the new task at number 1.
        TempDir::RemoveTree(data);
        const CliResult result = Cli({"add", "src", "dst", "--time", "10:00", "--days", c.days});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(WeekdayMask(*Stored(1)), c.mask);
    }
}

// The weekday names follow the language in force: the locale's for a new data file.
TEST_F(EditCommandsTest, WeekdayNamesSpeakTheLanguageInForce) {
    // With no data file yet, the locale picks English. Days typed in Russian are still read, then
    // printed in English.
    testing::ScopedEnv locale("LC_ALL", "en_GB.UTF-8");
    const CliResult added = Cli({"add", "src", "dst", "--time", "10:00", "--days", "Пн,Ср"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_THAT(added.out, HasSubstr("10:00, Mon, Wed  "));
    EXPECT_THAT(Cli({"edit", "1", "--days", "Fri"}).out, HasSubstr("10:00, Fri  "));
    // remove echoes the task it deleted.
    EXPECT_THAT(Cli({"remove", "1"}).out, HasSubstr("10:00, Fri  "));
}

}  // namespace
}  // namespace twinfold

namespace twinfold {
namespace {

// --exclude replaces the task's patterns in the side file, keyed by its mirror folder, which
// they follow when the task gets another destination (copied while another task of the pair
// still mirrors there); --exclude "" clears them.
TEST_F(EditCommandsTest, ExcludeReplacesTheTasksPatternsAndFollowsItsMirror) {
    TwoTasks();
    // Reloads from disk and reads the patterns stored under the mirror folder's path, not under
    // the task number.
    auto patternsOf = [&](const std::string& mirror) {
        ProgramState state;
        testing::RecordingUserInterface ui;
        EXPECT_EQ(LoadDataFile(state, ui, data), DataFileResult::Loaded);
        return state.sideSettings.TaskTextList(mirror, "exclude.patterns");
    };
    const std::string mirror = dir.Path("dst/src");
    // Repeated --exclude values are kept in order. The next edit replaces them rather than
    // appending.
    ASSERT_EQ(Cli({"edit", "1", "--exclude", "*.tmp", "--exclude", "/Cache/"}).status, 0);
    EXPECT_EQ(patternsOf(mirror), (std::vector<std::string>{"*.tmp", "/Cache/"}));
    ASSERT_EQ(Cli({"edit", "1", "--exclude", "node_modules/"}).status, 0);
    EXPECT_EQ(patternsOf(mirror), (std::vector<std::string>{"node_modules/"}));
    // The new mirror gets a copy of the patterns. The old mirror keeps them because task 2 shares
    // it.
    ASSERT_EQ(Cli({"edit", "1", "--dest", "other"}).status, 0);
    EXPECT_EQ(patternsOf(dir.Path("other/src")), (std::vector<std::string>{"node_modules/"}));
    EXPECT_EQ(patternsOf(mirror), (std::vector<std::string>{"node_modules/"}))
        << "task 2 still mirrors there";
    ASSERT_EQ(Cli({"edit", "1", "--exclude", ""}).status, 0);
    EXPECT_TRUE(patternsOf(dir.Path("other/src")).empty());
    ASSERT_EQ(Cli({"remove", "2"}).status, 0);
    EXPECT_TRUE(patternsOf(mirror).empty()) << "the values go with the last task of the mirror";
}

}  // namespace
}  // namespace twinfold

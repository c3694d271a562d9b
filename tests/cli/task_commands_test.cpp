// End-to-end tests of the task commands and the scheduler daemon, on real folders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "cli/cli_runner.h"
#include "common/program_state.h"
#include "store/data_file.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using testing::CliResult;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RunCli;
using testing::TempDir;

class TaskCommandsTest : public ::testing::Test {
  protected:
    CliResult Cli(std::vector<std::string> args) {
        args.push_back("--data");
        args.push_back(data);
        return RunCli(args, dir.path());
    }
    TempDir dir;
    const std::string data = dir.Path("tasks.ofs");
};

TEST_F(TaskCommandsTest, AddListAndRemoveTasks) {
    dir.MakeFolder("src");
    dir.MakeFolder("dst");
    EXPECT_EQ(
        Cli({"add", "src", "dst", "--time", "10:00", "--days", "Mon,wed", "--note", "Фото"}).status,
        0);
    EXPECT_EQ(Cli({"add", "src", "dst", "--time", "9:30", "--date", "05.03.2030"}).status, 0);

    const CliResult duplicate = Cli({"add", "src", "dst", "--time", "18:00", "--days", "3"});
    EXPECT_EQ(duplicate.status, 1);
    EXPECT_THAT(duplicate.err, HasSubstr("Ср  -  уже существует в списке"));
    EXPECT_EQ(Cli({"add", "src", "dst", "--time", "25:00", "--days", "1"}).status, 2);
    EXPECT_EQ(Cli({"add", "src", "dst", "--time", "10:00"}).status, 2);

    CliResult list = Cli({"tasks"});
    EXPECT_EQ(list.status, 0);
    EXPECT_THAT(list.out, HasSubstr("10:00, Пн, Ср"));
    EXPECT_THAT(list.out, HasSubstr(dir.Path("src") + "  ->  " + dir.Path("dst")));
    EXPECT_THAT(list.out, HasSubstr("Фото"));
    EXPECT_THAT(list.out, HasSubstr("09:30  05.03.2030"));

    EXPECT_EQ(Cli({"remove", "3"}).status, 2);
    EXPECT_EQ(Cli({"remove", "1"}).status, 0);
    list = Cli({"tasks"});
    EXPECT_THAT(list.out, Not(HasSubstr("Пн, Ср")));
    EXPECT_THAT(list.out, HasSubstr("05.03.2030"));
}

TEST_F(TaskCommandsTest, ADamagedDataFileIsNeverOverwritten) {
    dir.WriteFile("tasks.ofs", "not a data file");
    const CliResult add = Cli({"add", "/a", "/b", "--time", "10:00", "--days", "1"});
    EXPECT_EQ(add.status, 1);
    EXPECT_THAT(add.err, HasSubstr("Не могу открыть фаил данных."));
    EXPECT_EQ(TempDir::ReadFile(data), "not a data file");
}

TEST_F(TaskCommandsTest, RunAsksOnATerminalOrTakesYes) {
    dir.WriteFile("src/a.txt", "abc", 1700000000);
    dir.MakeFolder("dst");
    ASSERT_EQ(Cli({"add", "src", "dst", "--time", "10:00", "--days", "1"}).status, 0);

    const CliResult refused = Cli({"run", "--all"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_THAT(refused.err, HasSubstr("--yes"));
    EXPECT_FALSE(TempDir::Exists(dir.Path("dst/src/a.txt")));

    const CliResult run = Cli({"run", "1", "--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TempDir::ReadFile(dir.Path("dst/src/a.txt")), "abc");
    EXPECT_THAT(run.out, HasSubstr("добавлено = 1"));

    const CliResult again = Cli({"run", "--all", "--yes"});
    EXPECT_EQ(again.status, 0);
    EXPECT_THAT(again.out, HasSubstr("Папки идентичны"));
}

// The daemon with a start-up run: every task runs at the first tick.
TEST_F(TaskCommandsTest, DaemonRunsTasksButNeverMirrorsAnEmptySource) {
    dir.WriteFile("photos/new.jpg", "jpeg", 1700000000);
    dir.MakeFolder("usb");  // an empty source: the drive is not there
    dir.WriteFile("backup/usb/precious.doc", "only copy", 1700000000);
    {
        ProgramState state;
        state.settings.RunAllAtStart = true;
        for (const char* source : {"photos", "usb"}) {
            auto task = std::make_shared<AListZadan>();
            InitTask(*task, true);
            task->Otkuda = dir.Path(source);
            task->Kuda = dir.Path("backup");
            task->Time = 0.5;
            state.TaskList.push_back(task);
        }
        testing::RecordingUserInterface ui;
        ASSERT_TRUE(SaveDataFile(state, ui, data));
    }
    testing::BackgroundCli daemon({"daemon", "--data", data}, dir.path());
    ASSERT_TRUE(daemon.WaitForOutput("Папка-источник пуста", 20)) << daemon.Output();
    ASSERT_TRUE(daemon.WaitForOutput("добавлено = 1", 20)) << daemon.Output();
    EXPECT_EQ(daemon.Stop(SIGTERM), 0);
    EXPECT_EQ(TempDir::ReadFile(dir.Path("backup/usb/precious.doc")), "only copy");
    EXPECT_EQ(TempDir::ReadFile(dir.Path("backup/photos/new.jpg")), "jpeg");
}

TEST_F(TaskCommandsTest, DaemonReadsTheDataFileAgainWhenAnotherProgramChangesIt) {
    dir.MakeFolder("src");
    ASSERT_EQ(Cli({"add", "src", "dst", "--time", "10:00", "--days", "1"}).status, 0);
    testing::BackgroundCli daemon({"daemon", "--data", data}, dir.path());
    ASSERT_TRUE(daemon.WaitForOutput("scheduling 1 tasks", 10)) << daemon.Output();
    ASSERT_EQ(Cli({"add", "src", "dst", "--time", "11:00", "--days", "2"}).status, 0);
    EXPECT_TRUE(daemon.WaitForOutput("read again (2 tasks)", 10)) << daemon.Output();
    EXPECT_EQ(daemon.Stop(SIGINT), 0);
}

}  // namespace
}  // namespace twinfold

// A state folder that cannot be used never turns the unplugged-drive guard off: a run nobody
// confirms is refused naming the folder and the system's reason, a run by hand on a terminal
// warns and goes on, and a run log that cannot be written is told, not dropped. Nothing waits on
// a FIFO put where a state file belongs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "cli/sync_folders.h"
#include "common/language_table.h"
#include "common/program_state.h"
#include "notify/run_log.h"
#include "store/data_file.h"
#include "support/as_user.h"
#include "support/recording_ui.h"
#include "support/shell_command.h"

namespace twinfold::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int64_t kTime = 1700000000;
constexpr char kMemoryFailed[] = "Не удаётся прочитать или записать сведения о дисках зеркал";
constexpr char kFixIt[] = "исправьте папку или запустите синхронизацию вручную";
constexpr char kCheckOff[] = "Отключённый диск не будет распознан, пока это не исправлено";
constexpr char kLogFailed[] = "Не удалось записать журнал синхронизаций";

class StateFolderTest : public SyncFoldersTest {
  protected:
    StateFolderTest() { dir.WriteFile("src/a.txt", "a", kTime); }

    // `run` needs the pair as task 1 of the data file.
    std::string SaveTask() {
        const std::string data = dir.Path("tasks.ofs");
        ProgramState state;
        auto task = std::make_shared<AListZadan>();
        InitTask(*task, true);
        task->Otkuda = src;
        task->Kuda = dst;
        task->Time = 0.5;
        state.TaskList.push_back(task);
        RecordingUserInterface ui;
        EXPECT_TRUE(SaveDataFile(state, ui, data));
        return data;
    }

    const std::string stateHome = dir.Path("state");
    ScopedEnv stateEnv{"XDG_STATE_HOME", stateHome};
    const std::string folder = stateHome + "/velmor-twinfold";
};

struct BrokenState {
    const char* what;
    std::function<void(TempDir&)> make;
    const char* path;  // what is named, below the state home
    const char* reason;
    bool logFails;
};

const BrokenState kBrokenStates[] = {
    {"a file in place of the folder",
     [](TempDir& dir) { dir.WriteFile("state/velmor-twinfold", "x"); }, "/velmor-twinfold",
     "Not a directory", true},
    {"a FIFO in place of the remembered drives",
     [](TempDir& dir) { dir.MakeFifo("state/velmor-twinfold/mirrors.jsonl"); },
     "/velmor-twinfold/mirrors.jsonl", "Not a regular file", false},
    {"a FIFO in place of their lock",
     [](TempDir& dir) { dir.MakeFifo("state/velmor-twinfold/mirrors.jsonl.lock"); },
     "/velmor-twinfold/mirrors.jsonl.lock", "Not a regular file", false},
};

TEST_F(StateFolderTest, AnUnattendedRunIsRefusedWhenTheDrivesCannotBeRemembered) {
    const std::string data = SaveTask();
    for (const BrokenState& broken : kBrokenStates) {
        SCOPED_TRACE(broken.what);
        TempDir::RemoveTree(stateHome);
        broken.make(dir);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"sync", src, dst, "--yes"},
              std::vector<std::string>{"run", "1", "--yes", "--data", data}}) {
            const CliResult result = RunCli(args, dir.path());
            EXPECT_EQ(result.status, 1) << result.out << result.err;
            EXPECT_THAT(result.err, HasSubstr(std::string(kMemoryFailed) + ": " + stateHome +
                                              broken.path + ": " + broken.reason + ". "));
            EXPECT_THAT(result.err, HasSubstr(kFixIt));
            EXPECT_FALSE(TempDir::Exists(mirror));
            if (broken.logFails) {
                EXPECT_THAT(result.err, HasSubstr(kLogFailed));
            } else {
                EXPECT_THAT(result.err, Not(HasSubstr(kLogFailed)));
                const std::vector<RunLogRecord> logged = RunLog(folder).Read();
                ASSERT_FALSE(logged.empty());
                EXPECT_EQ(logged.back().outcome.reasonRow, kDriveMemoryRow);
            }
        }
    }
}

// On a terminal the user is there to see the warning, and the run goes on.
TEST_F(StateFolderTest, ARunByHandWarnsAndGoesOn) {
    kBrokenStates[0].make(dir);
    const CliResult result = RunCliOnTerminal({"sync", src, dst}, dir.path(), "y\n");
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_THAT(result.out,
                HasSubstr(std::string(kMemoryFailed) + ": " + folder + ": Not a directory"));
    EXPECT_THAT(result.out, HasSubstr(kCheckOff));
    EXPECT_THAT(result.out, HasSubstr(std::string(kLogFailed) + ": " + folder +
                                      "/runs.jsonl: Not a directory"));
    EXPECT_EQ(TempDir::ReadFile(mirror + "/a.txt"), "a");
}

// Left behind by a run under sudo: the folder is there, but the user may not write in it.
TEST_F(StateFolderTest, AFolderOwnedByRootRefusesTheUsersUnattendedRun) {
    if (!CanRunAsUser()) GTEST_SKIP() << kRunAsUserNeedsRoot;
    TempDir rootState;
    TempDir::SetMode(rootState.path(), 0755);
    const std::string owned = rootState.MakeFolder("velmor-twinfold");
    TempDir::SetMode(owned, 0700);
    ScopedEnv userState{"XDG_STATE_HOME", rootState.path()};
    // The build may lie in a folder only root can enter (a clone in a mktemp folder).
    const std::string program = rootState.Path("twinfold");
    ASSERT_EQ(std::system(("cp " + ShellQuoted(TWINFOLD_CLI) + " " + ShellQuoted(program)).c_str()),
              0);
    ScopedEnv copiedProgram{"TWINFOLD_TEST_PROGRAM", program};
    const std::string failures = RunAsUser(dir.path(), [&] {
        const CliResult result = RunCli({"sync", src, dst, "--yes"}, dir.path());
        std::string wrong;
        if (result.status != 1) wrong += "exit " + std::to_string(result.status) + "; ";
        if (result.err.find(std::string(kMemoryFailed) + ": " + owned + ": Permission denied") ==
            std::string::npos)
            wrong += "no refusal naming the folder; ";
        if (result.err.find(kLogFailed) == std::string::npos) wrong += "the log failure unsaid; ";
        if (TempDir::Exists(mirror)) wrong += "mirrored; ";
        return wrong.empty() ? std::string() : wrong + result.err;
    });
    EXPECT_EQ(failures, "");
}

}  // namespace
}  // namespace twinfold::testing

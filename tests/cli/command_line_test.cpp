// The command line as its users meet it: help and version everywhere, one stream for results
// and one for refusals, the question on a terminal, and the guards of runs nobody confirms.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "common/program_state.h"
#include "store/data_file.h"
#include "support/recording_ui.h"
#include "support/scoped_env.h"
#include "support/scoped_mount.h"
#include "support/temp_dir.h"

namespace twinfold::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// One fixed modification time, in seconds since the epoch, given to every file these tests write,
// so each run sees the same stamps.
constexpr int64_t kTime = 1700000000;

// Counts the places where part occurs in text, overlapping ones included, because each search
// restarts one character after the last match: Count("aaa", "aa") is 2. The tests use it to demand
// an exact number of lines, prompts or messages.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A usage error is one line that names it and points to the command's help, never the help.
// (In English here; the Russian ones are read by the command language test.)
TEST(CommandLineUsage, AnErrorIsOneLineThatPointsToTheHelp) {
    // Usage errors are read in English here, so the locale is set before any command runs.
    ScopedEnv english("LC_ALL", "C.UTF-8");
    TempDir dir;
    dir.MakeFolder("src");
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    // Each case pairs the arguments with a fragment of the expected message. "-nz" shows that
    // bundled short flags are split, so only the unknown letter z is named.
    const Case cases[] = {
        {{"sync", "a", "b", "--bogus"}, "twinfold sync: unknown option --bogus"},
        {{"sync", "a", "b", "-nz"}, "twinfold sync: unknown option -z"},
        {{"sync", "a", "b", "--limit-mb"}, "option --limit-mb needs a value"},
        {{"sync", "a", "b", "--limit-mb=0"}, "from 1 to 1048576"},
        {{"add", "src", "dst", "--time", "10:00", "--days", "1", "--data"},
         "twinfold add: option --data needs a value"},
        {{"add", "src", "dst", "--days", "1"}, "give the time with --time HH:MM"},
        {{"remove", "1", "--sizes"}, "twinfold remove: unknown option --sizes"},
        {{"run"}, "twinfold run: give task numbers or --all"},
        {{"log", "extra"}, "twinfold log: unexpected argument extra"},
        {{"frobnicate"}, "twinfold: unknown command 'frobnicate'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliResult result = RunCli(c.args, dir.path());
        // Status 2 marks a usage error. Elsewhere in this file a refused run gives 1 and a
        // declined question gives 3.
        EXPECT_EQ(result.status, 2);
        EXPECT_THAT(result.err, HasSubstr(c.said));
        // Exactly one newline means the error is a single line, so the command's help text is not
        // printed with it.
        EXPECT_EQ(Count(result.err, "\n"), 1u) << result.err;
        // An unknown command has no help of its own, so that case expects "see 'twinfold --help'".
        // For sync the expected pointer is "see 'twinfold sync --help'".
        const std::string help = c.args[0] == "frobnicate" ? "" : c.args[0] + " ";
        EXPECT_THAT(result.err, HasSubstr("see 'twinfold " + help + "--help'"));
        EXPECT_EQ(result.out, "");
    }
}

// Options as GNU programs take them: a value after "=", short flags bundled.
TEST(CommandLineUsage, ValuesAfterAnEqualsSignAndBundledFlagsAreRead) {
    TempDir dir;
    dir.MakeFolder("dst");
    dir.WriteFile("src/small.txt", "small", kTime);
    // 2 << 20 is 2097152 bytes, above the cap set by --limit-mb=1 whichever size of megabyte is
    // meant. So big.bin must be left out while small.txt is listed.
    dir.WriteFile("src/big.bin", std::string(2 << 20, 'b'), kTime);
    const CliResult result =
        RunCli({"sync", dir.Path("src"), dir.Path("dst"), "-nq", "--limit-mb=1"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("small.txt"));
    EXPECT_THAT(result.out, Not(HasSubstr("big.bin")));
    // The sync would mirror into dst/src. That folder's absence shows that the bundled flags gave
    // a run that lists files without copying them.
    EXPECT_FALSE(TempDir::Exists(dir.Path("dst/src")));
}

TEST(CommandLineHelp, EveryCommandHasHelpAndVersion) {
    ScopedEnv english("LC_ALL", "C.UTF-8");
    TempDir dir;
    for (const char* command :
         {"sync", "tasks", "add", "remove", "pause", "resume", "edit", "run", "daemon"}) {
        for (const char* ask : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(command) + " " + ask);
            // Also after other arguments: `remove 1 --help` never removes task 1.
            const CliResult help = RunCli({command, "1", ask}, dir.path());
            EXPECT_EQ(help.status, 0);
            EXPECT_THAT(help.out, StartsWith(std::string("Usage: twinfold ") + command));
            EXPECT_EQ(help.err, "");
        }
        const CliResult version = RunCli({command, "--version"}, dir.path());
        EXPECT_EQ(version.status, 0);
        EXPECT_THAT(version.out, StartsWith("twinfold (Velmor Twinfold) "));
    }
    // The bare program answers -h and --help with the general help, which must point to
    // per-command help and list these command forms.
    for (const char* ask : {"-h", "--help"}) {
        const CliResult help = RunCli({ask}, dir.path());
        EXPECT_EQ(help.status, 0);
        EXPECT_THAT(help.out, HasSubstr("twinfold COMMAND --help"));
        for (const char* command : {"pause N", "resume N", "edit N", "tasks [--sizes]"})
            EXPECT_THAT(help.out, HasSubstr(command));
    }
    EXPECT_THAT(RunCli({"--version"}, dir.path()).out, StartsWith("twinfold (Velmor Twinfold) "));
    // The value of an option is not a request for help.
    dir.MakeFolder("src");
    // Here "-h" is the value of --note, not a flag. add must therefore succeed and store it as the
    // note, which the task listing below then shows.
    const CliResult add = RunCli({"add", "src", "dst", "--time", "10:00", "--days", "1", "--note",
                                  "-h", "--data", dir.Path("tasks.ofs")},
                                 dir.path());
    EXPECT_EQ(add.status, 0) << add.err;
    EXPECT_THAT(RunCli({"tasks", "--data", dir.Path("tasks.ofs")}, dir.path()).out,
                HasSubstr("  -h"));
}

// The sync help must explain that the mirror lands in DEST/<name of SOURCE>, give the example
// line, and name both options.
TEST(CommandLineHelp, SyncHelpExplainsTheNestedDestination) {
    ScopedEnv english("LC_ALL", "C.UTF-8");
    TempDir dir;
    const CliResult help = RunCli({"sync", "--help"}, dir.path());
    EXPECT_THAT(help.out, HasSubstr("DEST/<name of SOURCE>"));
    EXPECT_THAT(help.out, HasSubstr("twinfold sync ~/Photos/ /media/usb/backup   the same"));
    EXPECT_THAT(help.out, HasSubstr("--allow-empty-source"));
    EXPECT_THAT(help.out, HasSubstr("--no-hidden"));
}

class UnattendedTest : public ::testing::Test {
  protected:
    TempDir dir;
    // This member is initialised from dir, so dir must stay declared above it. Members are
    // initialised in declaration order.
    const std::string data = dir.Path("tasks.ofs");

    // `run` needs the pair as task 1 of the data file.
    void SaveTask(const std::string& source, const std::string& destination) {
        // The state is fresh and holds only this task, so the saved file has it as task 1.
        ProgramState state;
        auto task = std::make_shared<AListZadan>();
        InitTask(*task, true);
        task->Otkuda = source;
        task->Kuda = destination;
        task->Time = 0.5;
        state.TaskList.push_back(task);
        RecordingUserInterface ui;
        // A fatal assertion inside a helper ends only the helper. The calling test goes on after a
        // failed save.
        ASSERT_TRUE(SaveDataFile(state, ui, data));
    }
};

// Without --yes the run needs a terminal; the guards refuse before that question comes up.
TEST_F(UnattendedTest, NobodyConfirmsSoAMissingDestinationIsNeverCreated) {
    dir.WriteFile("src/a.txt", "a", kTime);
    // The destination lies under media, which does not exist, so no part of its path is there.
    const std::string usb = dir.Path("media/usb");
    SaveTask(dir.Path("src"), usb);
    // The commands cover every way of running without a question: with --yes, without --yes off a
    // terminal, with --allow-empty-source, and run both by number and with --all. Each must be
    // refused with status 1.
    const std::vector<std::vector<std::string>> commands = {
        {"sync", dir.Path("src"), usb, "--yes"},
        {"sync", dir.Path("src"), usb},
        {"sync", dir.Path("src"), usb, "--yes", "--allow-empty-source"},
        {"run", "1", "--yes", "--data", data},
        {"run", "--all", "--data", data},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const CliResult result = RunCli(args, dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr("Резервный диск не существует"));
        EXPECT_THAT(result.err, HasSubstr(usb + " не существует"));
        EXPECT_THAT(result.err, HasSubstr("создайте папку вручную или запустите команду в "
                                          "терминале"));
        // The refusal goes only to stderr; stdout must not carry it.
        EXPECT_THAT(result.out, Not(HasSubstr("Резервный")));
        // Checking media rather than usb shows that not even the parent folder was made.
        EXPECT_FALSE(TempDir::Exists(dir.Path("media")));
    }
}

// A mirror inside its own source is found by what the folders are, not by how their paths are
// written: a destination that became a link into the source after the task was stored, or a
// bind mount of the source. Every run checks again, `run` and `sync` alike.
TEST_F(UnattendedTest, AMirrorInsideItsOwnSourceIsRefusedWhateverItsPathSays) {
    dir.WriteFile("data/a.txt", "a", kTime);
    const std::string backups = dir.MakeFolder("backups");
    SaveTask(dir.Path("data"), backups);
    // The task was stored with a real folder. Replacing that folder by a link into data/inner
    // afterwards means only a check made at run time can catch the loop.
    TempDir::RemoveTree(backups);
    dir.MakeFolder("data/inner");
    dir.MakeLink("backups", dir.Path("data/inner"));
    const std::string alias = dir.MakeFolder("alias");
    const std::vector<std::vector<std::string>> lateLink = {
        {"run", "1", "--yes", "--data", data},
        {"sync", dir.Path("data"), backups, "--yes"},
    };
    for (const auto& args : lateLink) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const CliResult result = RunCli(args, dir.path());
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_THAT(result.err, HasSubstr("Нельзя копировать саму в себя"));
        // A nested copy at data/inner/data would mean the mirror had been written into its own
        // source.
        EXPECT_FALSE(TempDir::Exists(dir.Path("data/inner/data")));
    }

    std::string why;
    // A bind mount can fail, for instance without privileges. The rest is then skipped with the
    // reason, while the link cases above have already been checked.
    auto bound = ScopedMount::Bind(dir.Path("data"), alias, why);
    if (!bound) GTEST_SKIP() << why;
    dir.MakeFolder("data/backups");
    const CliResult result =
        RunCli({"sync", dir.Path("data"), alias + "/backups", "--yes"}, dir.path());
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr("Нельзя копировать саму в себя"));
    EXPECT_FALSE(TempDir::Exists(dir.Path("data/backups/data")));
}

TEST_F(UnattendedTest, AnEmptySourceEmptiesItsMirrorOnlyWhenAllowed) {
    // usb exists but is empty, like the mount point of a drive that is not plugged in.
    dir.MakeFolder("usb");  // the drive is not there
    SaveTask(dir.Path("usb"), dir.Path("backup"));
    struct Case {
        std::vector<std::string> args;
        int status;
        bool kept;
    };
    const Case cases[] = {
        {{"sync", dir.Path("usb"), dir.Path("backup"), "--yes"}, 1, true},
        {{"sync", dir.Path("usb"), dir.Path("backup")}, 1, true},
        {{"run", "1", "--yes", "--data", data}, 1, true},
        {{"run", "1", "--data", data}, 1, true},
        {{"run", "1", "--yes", "--allow-empty-source", "--data", data}, 0, false},
        {{"sync", dir.Path("usb"), dir.Path("backup"), "--yes", "--allow-empty-source"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // The file is written again before each case, so every case starts with a mirror holding
        // it. Refused runs keep it; the two allowed runs make the mirror match the empty source
        // and delete it.
        dir.WriteFile("backup/usb/precious.doc", "only copy", kTime);
        const CliResult result = RunCli(c.args, dir.path());
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(TempDir::Exists(dir.Path("backup/usb/precious.doc")), c.kept);
        if (c.kept) {
            EXPECT_THAT(result.err, HasSubstr("Папка-источник пуста"));
            EXPECT_THAT(result.err, HasSubstr("добавьте --allow-empty-source"));
        }
    }
}

// On a terminal the user confirms: a missing destination is asked about first (the drive may be
// unplugged; No is the default and does nothing), then the plan is shown once with the
// question, and the destination named there is created.
TEST_F(UnattendedTest, OnATerminalTheQuestionIsAskedOnceAndNoDoesNothing) {
    dir.WriteFile("src/a.txt", "a", kTime);
    const std::string usb = dir.Path("media/usb");

    SaveTask(dir.Path("src"), usb);
    const std::vector<std::vector<std::string>> commands = {
        {"sync", dir.Path("src") + "/", usb},
        {"run", "1", "--data", data},
        {"run", "--all", "--data", data},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(::testing::PrintToString(args));
        // There are three ways to decline. An empty line takes the default No at the first
        // question, "n" refuses it, and "y" then "n" creates nothing and refuses the plan instead.
        for (const std::string answers : {"\n", "n\n", "y\nn\n"}) {
            const CliResult result = RunCliOnTerminal(args, dir.path(), answers);
            // Status 3 marks a run the user declined.
            EXPECT_EQ(result.status, 3);
            EXPECT_EQ(Count(result.out, "Папка назначения не существует: " + usb), 1u)
                << result.out;
            EXPECT_THAT(result.out, HasSubstr(dir.Path("src") + "  ->  " + usb + "/src"));
            const bool planned = answers.starts_with("y");
            EXPECT_EQ(Count(result.out, "Обнаружено"), planned ? 1u : 0u) << result.out;
            // One prompt for the missing destination, plus a second one only when the plan is
            // reached.
            EXPECT_EQ(Count(result.out, "[д/Н]"), planned ? 2u : 1u);
            if (planned) {
                EXPECT_THAT(result.out, HasSubstr("зеркалировать " + dir.Path("src") + " в " + usb +
                                                  "/src\r\nПродолжить? [д/Н] "));
                EXPECT_THAT(result.out, HasSubstr("Ничего не сделано."));
            }
            // Even after a yes to the first question, the destination stays absent when the plan
            // is declined.
            EXPECT_FALSE(TempDir::Exists(usb));
        }
    }

    // Two yes answers confirm both the missing destination and the plan, so the copy is made.
    CliResult result = RunCliOnTerminal({"sync", dir.Path("src"), usb}, dir.path(), "y\ny\n");
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(TempDir::ReadFile(usb + "/src/a.txt"), "a");
    // The progress line is cleared and the result starts a line of its own.
    const std::string summary = dir.Path("src") + "  ->  " + usb + "  -  удалено";
    const size_t at = result.out.find(summary);
    ASSERT_NE(at, std::string::npos) << result.out;
    const std::string before = result.out.substr(0, at);
    // The summary must follow a line-clearing escape or a newline, so it never runs on from the
    // progress line.
    EXPECT_TRUE(before.ends_with("\033[K") || before.ends_with("\n")) << before;
    EXPECT_THAT(result.out, Not(HasSubstr("Ничего не сделано.")));
}

TEST(CommandLineStreams, ResultsAndThePlanGoToStdoutRefusalsToStderr) {
    TempDir dir;
    dir.WriteFile("src/a.txt", "a", kTime);
    dir.MakeFolder("dst");
    // dst exists and --yes is given, so no question comes up and the plan and counts appear on
    // stdout with an empty stderr.
    CliResult result = RunCli({"sync", dir.Path("src"), dir.Path("dst"), "--yes"}, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, HasSubstr("Обнаружено"));
    EXPECT_THAT(result.out,
                HasSubstr("зеркалировать " + dir.Path("src") + " в " + dir.Path("dst/src")));
    EXPECT_THAT(result.out, HasSubstr("добавлено = 1"));

    result = RunCli({"sync", dir.Path("missing"), dir.Path("dst"), "--yes"}, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr("Исходная папка не существует"));

    // A missing source is refused even for a dry run, with the same message and nothing on stdout.
    result = RunCli({"sync", dir.Path("missing"), dir.Path("dst"), "--dry-run"}, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr("Исходная папка не существует"));
}

}  // namespace
}  // namespace twinfold::testing

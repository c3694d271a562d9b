// The command line speaks the language of the locale it starts under, when nobody has chosen
// one in the window yet: every line of every command, its help and its usage errors, with the
// numbers and counted words of that language.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>

#include "cli/cli_runner.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using testing::BackgroundCli;
using testing::CliResult;
using ::testing::HasSubstr;
using testing::RunCli;
using testing::RunCliOnTerminal;
using testing::ScopedEnv;
using ::testing::StartsWith;
using testing::TempDir;

// The lines of the output with what is no word of a language taken out: the test's own paths,
// other paths and file names, the program's name, option names, the names of standards and
// programs the help mentions, and the values the program takes as they are typed (the command
// names, the day names of --days in both alphabets, the suffix of a restored file's name).
std::vector<std::string> WordLines(const std::string& output, const std::string& folder) {
    static const std::regex kNoWords(
        "PATH[^ ]*|\\S*(/|\\.[A-Za-z])\\S*|twinfold( [a-z]+)?|Velmor|Twinfold|--[a-z-]+|"
        "\\b(UTC|rsync|ACL|exFAT|FAT|FIFO|root|GiB|MiB|JSON|Ctrl-C|SIGTERM|English|restored|"
        "Mon|Monday|daily|weekdays|weekends|sync|tasks|add|remove|pause|resume|edit|run|daemon|"
        "log|versions|prune|restore|"
        // the names of the JSON fields, which scripts read
        "action|reason|path|source_size|mirror_size|source_time|mirror_time|null)\\b|Пн|"
        "понедельник");
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        for (size_t at; (at = line.find(folder)) != std::string::npos;)
            line.replace(at, folder.size(), "PATH");
        lines.push_back(std::regex_replace(line, kNoWords, ""));
    }
    return lines;
}

TEST(CommandLanguage, EveryCommandItsHelpAndItsUsageErrorsSpeakTheLocalesLanguage) {
    const struct {
        const char* locale;
        bool russian;
        const char* megabytes;  // the new files of the first run
        const char* fourBytes;  // the changed file of the second
        const char* usage;      // the first words of every help
        const char* restored;   // the log's line of a restore
    } cases[] = {
        {"ru_RU.UTF-8", true, "1,5 Мб", "4 байта", "Вызов: twinfold ", "; восстановлено 1"},
        {"C.UTF-8", false, "1.5 MB", "4 bytes", "Usage: twinfold ", "; restored 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        TempDir dir;
        // A copy of the program with no data file beside it: nothing was chosen in a window.
        dir.MakeFolder("bin");
        std::filesystem::copy_file(TWINFOLD_CLI, dir.Path("bin/twinfold"));
        std::filesystem::copy_file(std::string(TWINFOLD_SOURCE_DIR) + "/lang/English.lng",
                                   dir.Path("bin/English.lng"));
        ScopedEnv program("TWINFOLD_TEST_PROGRAM", dir.Path("bin/twinfold"));
        ScopedEnv all("LC_ALL", "");
        ScopedEnv messages("LC_MESSAGES", "");
        ScopedEnv lang("LANG", c.locale);
        dir.WriteFile("src/big.bin", std::string(1572864, 'b'));
        dir.WriteFile("src/a.txt", "x");
        dir.MakeFolder("dst");
        const std::string data = dir.Path("tasks.ofs");

        std::vector<CliResult> said;
        said.push_back(RunCli({"sync", dir.Path("src"), dir.Path("dst"), "--yes"}, dir.path()));
        EXPECT_THAT(said.back().out, HasSubstr(c.megabytes));
        dir.WriteFile("src/a.txt", "abcd");
        ASSERT_EQ(RunCli({"add", "src", "dst", "--time", "03:00", "--days", "1", "--data", data},
                         dir.path())
                      .status,
                  0);
        said.push_back(RunCli({"run", "1", "--yes", "--data", data}, dir.path()));
        EXPECT_THAT(said.back().out, HasSubstr(c.fourBytes));
        said.push_back(RunCli({"tasks", "--data", data}, dir.path()));
        said.push_back(RunCli({"tasks", "--sizes", "--data", data}, dir.path()));
        EXPECT_THAT(said.back().out, HasSubstr(c.russian ? "1,5" : "1.5"));
        said.push_back(RunCli({"log"}, dir.path()));
        said.push_back(RunCli({"run", "7", "--data", data}, dir.path()));  // no such task
        // A run by hand with no terminal to ask on is refused with the reason.
        dir.WriteFile("src/new.txt", "n");
        said.push_back(RunCli({"sync", dir.Path("src"), dir.Path("dst")}, dir.path()));
        EXPECT_EQ(said.back().status, 3);
        said.push_back(
            RunCli({"sync", dir.Path("src"), dir.Path("dst"), "--lang", "Nowhere"}, dir.path()));

        // The task commands' own lines and refusals; the progress of --sizes on a terminal.
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"pause", "1"},
                 {"resume", "1"},
                 {"edit", "1", "--note", "n"},
                 {"edit", "1", "--days", "9"},
                 {"edit", "1", "--source", "src/big.bin"},
                 {"add", "src", "dst2", "--time", "04:00", "--days", "2"},
                 {"remove", "2"},
                 {"remove", "5"},
             }) {
            std::vector<std::string> withData = args;
            withData.insert(withData.end(), {"--data", data});
            said.push_back(RunCli(withData, dir.path()));
        }
        said.push_back(RunCliOnTerminal({"tasks", "--sizes", "--data", data}, dir.path(), ""));
        EXPECT_THAT(said.back().out, HasSubstr(c.russian ? "задания 1 из 1" : "task 1 of 1"));

        // Previous versions kept, listed, restored and pruned; the restore in the log.
        dir.WriteFile("src/a.txt", "abcdef");
        said.push_back(
            RunCli({"sync", dir.Path("src"), dir.Path("dst"), "--yes", "--versions"}, dir.path()));
        said.push_back(RunCli({"versions", dir.Path("src"), dir.Path("dst")}, dir.path()));
        said.push_back(RunCli({"versions", dir.Path("src"), dir.Path("dst"), "a.txt"}, dir.path()));
        said.push_back(
            RunCli({"restore", dir.Path("src"), dir.Path("dst"), "a.txt", "--to", dir.Path("back")},
                   dir.path()));
        EXPECT_EQ(said.back().status, 0) << said.back().err;
        said.push_back(
            RunCli({"restore", dir.Path("src"), dir.Path("dst"), "never.txt"}, dir.path()));
        said.push_back(RunCli({"log"}, dir.path()));
        EXPECT_THAT(said.back().out, HasSubstr(c.restored));
        said.push_back(RunCli(
            {"prune", dir.Path("src"), dir.Path("dst"), "--days", "0", "--runs", "0", "--dry-run"},
            dir.path()));

        // The daemon says what it schedules.
        {
            BackgroundCli daemon({"daemon", "--data", data}, dir.path());
            EXPECT_TRUE(daemon.WaitForOutput("Ctrl-C", 10));
            EXPECT_EQ(daemon.Stop(SIGTERM), 0);
            said.push_back({0, daemon.Output(), daemon.Errors()});
        }

        // A usage error is one line in the language, pointing to the command's help.
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"sync", "a", "b", "--bogus"},
                 {"sync", "a", "b", "--limit-mb"},
                 {"sync", "a", "b", "--limit-mb=0"},
                 {"sync", "a"},
                 {"add", "src", "dst", "--days", "1"},
                 {"run"},
                 {"log", "--since", "soon"},
                 {"restore", "a"},
                 {"prune", "a", "b", "--runs", "-1"},
                 {"x"},  // no such command
             }) {
            said.push_back(RunCli(args, dir.path()));
            EXPECT_EQ(said.back().status, 2) << args[0];
            EXPECT_EQ(std::count(said.back().err.begin(), said.back().err.end(), '\n'), 1)
                << said.back().err;
        }
        // The help of the program and of each command.
        said.push_back(RunCli({"--help"}, dir.path()));
        for (const char* command : {"sync", "tasks", "add", "remove", "pause", "resume", "edit",
                                    "run", "daemon", "log", "versions", "prune", "restore"}) {
            said.push_back(RunCli({command, "--help"}, dir.path()));
            EXPECT_THAT(said.back().out, StartsWith(c.usage + std::string(command)));
        }

        const std::regex other(c.russian ? "[A-Za-z]{2,}" : "[\xD0\xD1]");
        for (const CliResult& result : said) {
            for (const std::string& line : WordLines(result.out + result.err, dir.path()))
                EXPECT_FALSE(std::regex_search(line, other)) << line;
        }
        EXPECT_EQ(said[4].status, 0);
        EXPECT_THAT(said[4].out, HasSubstr(c.russian ? "командная строка" : "command line"));
    }
}

}  // namespace
}  // namespace twinfold

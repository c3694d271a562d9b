// The command line speaks the language of the locale it starts under, when nobody has chosen
// one in the window yet: every line of sync, run, tasks and log, with the numbers and counted
// words of that language.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "cli/cli_runner.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using testing::CliResult;
using ::testing::HasSubstr;
using testing::RunCli;
using testing::ScopedEnv;
using testing::TempDir;

// The lines of the output with the test's own paths and the program's name taken out: what is
// left is the program's words.
std::vector<std::string> WordLines(const std::string& output, const std::string& folder) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        for (size_t at; (at = line.find(folder)) != std::string::npos;)
            line.replace(at, folder.size(), "PATH");
        line = std::regex_replace(line, std::regex("PATH[^ ]*|twinfold|--[a-z-]+"), "");
        lines.push_back(line);
    }
    return lines;
}

TEST(CommandLanguage, SyncRunTasksAndLogSpeakTheLocalesLanguage) {
    const struct {
        const char* locale;
        bool russian;
        const char* megabytes;  // the new files of the first run
        const char* fourBytes;  // the changed file of the second
    } cases[] = {
        {"ru_RU.UTF-8", true, "1,5 Мб", "4 байта"},
        {"C.UTF-8", false, "1.5 MB", "4 bytes"},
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

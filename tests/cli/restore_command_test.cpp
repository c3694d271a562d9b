// `twinfold restore` end to end: the newest version back to the source, kept beside an entry
// in the way or replacing it (the current one to the Trash), the whole folder as of a run into
// another folder, the run log's line, and the exit statuses of wrong usage and refusals.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>

#include "cli/sync_folders.h"
#include "versions/version_layout.h"

namespace twinfold::testing {
namespace {

using ::testing::HasSubstr;

constexpr std::time_t kRun1 = 1765000000;
constexpr std::time_t kRun2 = kRun1 + 86400;

class RestoreCommandTest : public SyncFoldersTest {
  protected:
    RestoreCommandTest()
        : home_("HOME", dir.MakeFolder("home")),
          data_("XDG_DATA_HOME", dir.MakeFolder("home/.local/share")),
          state_("XDG_STATE_HOME", dir.MakeFolder("state")) {
        // Run 1 replaced a.txt; run 2 deleted the folder old/ and replaced a.txt again.
        Kept(kRun1, "a.txt", "first", 1600000000);
        Kept(kRun2, "a.txt", "second", 1600000100);
        Kept(kRun2, "old/b.txt", "b", 1600000200);
        dir.WriteFile("dst/src/a.txt", "third");
    }
    void Kept(std::time_t run, const std::string& relative, const std::string& bytes,
              int64_t mtime) {
        dir.WriteFile("dst/.versions/src/" + versions::RunFolderName(run) + "/" + relative, bytes,
                      mtime);
    }
    CliResult Restore(std::vector<std::string> rest) {
        std::vector<std::string> args{"restore", src, dst};
        args.insert(args.end(), rest.begin(), rest.end());
        return RunCli(args, dir.path());
    }

    ScopedEnv home_;
    ScopedEnv data_;
    ScopedEnv state_;
};

TEST_F(RestoreCommandTest, TheNewestVersionComesBackKeptBesideOrReplacing) {
    CliResult result = Restore({"a.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(TempDir::ReadFile(src + "/a.txt"), "second");

    // The file now in the way is kept; the restored one is named after its run.
    const std::string renamed = src + "/a (restored " + versions::RunFolderName(kRun2) + ").txt";
    result = Restore({src + "/a.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(TempDir::ReadFile(renamed), "second");
    EXPECT_THAT(result.out, HasSubstr(renamed));

    // A path in a run folder names its run; --replace sends the current file to the Trash.
    dir.WriteFile("src/a.txt", "edited");
    result =
        Restore({dst + "/.versions/src/" + versions::RunFolderName(kRun1) + "/a.txt", "--replace"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(TempDir::ReadFile(src + "/a.txt"), "first");
    EXPECT_EQ(TempDir::ReadFile(dir.Path("home/.local/share/Trash/files/a.txt")), "edited");

    // Each restore has its line in the run log, which `twinfold log` lists as a restore.
    result = RunCli({"log"}, dir.path());
    EXPECT_EQ(result.status, 0);
    size_t lines = 0;
    for (size_t at = result.out.find("; восстановлено "); at != std::string::npos;
         at = result.out.find("; восстановлено ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u) << result.out;
}

TEST_F(RestoreCommandTest, TheWholeFolderAsOfARunGoesIntoAnotherFolder) {
    const CliResult result =
        Restore({".", "--as-of", versions::RunFolderName(kRun2), "--to", dir.Path("out")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(TempDir::ReadFile(dir.Path("out/src/a.txt")), "second");
    EXPECT_EQ(TempDir::ReadFile(dir.Path("out/src/old/b.txt")), "b");
    // As of a moment after the last run: the mirror as it is.
    char day[16];
    const std::time_t after = kRun2 + 2 * 86400;
    std::strftime(day, sizeof day, "%Y-%m-%d", std::localtime(&after));
    ASSERT_EQ(Restore({".", "--as-of", day, "--to", dir.Path("later")}).status, 0);
    EXPECT_EQ(TempDir::ReadFile(dir.Path("later/src/a.txt")), "third");
    EXPECT_FALSE(TempDir::Exists(dir.Path("later/src/old")));
}

TEST_F(RestoreCommandTest, WrongUsageExitsWithTwoAndARefusalWithOne) {
    const std::vector<std::vector<std::string>> usage = {
        {},
        {"a.txt", "extra"},
        {"../a.txt"},
        {"/elsewhere/a.txt"},
        {"."},  // the whole folder needs --as-of
        {"a.txt", "--as-of", "yesterday"},
        {"a.txt", "--as-of", "2026-02-30"},
        {".", "--as-of", "2026-01-01", "--replace"},  // never the whole source to the Trash
    };
    for (const auto& rest : usage) {
        const CliResult result = Restore(rest);
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(rest) << result.err;
    }
    EXPECT_EQ(RunCli({"restore", src}, dir.path()).status, 2);
    for (const std::vector<std::string>& rest :
         {std::vector<std::string>{"never-kept.txt"},
          std::vector<std::string>{"a.txt", "--as-of", "2026-12-31 235959"}}) {
        const CliResult result = Restore(rest);
        EXPECT_EQ(result.status, 1) << ::testing::PrintToString(rest) << result.out;
        EXPECT_FALSE(result.err.empty());
    }
}

}  // namespace
}  // namespace twinfold::testing

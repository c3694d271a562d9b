// Previous versions from the command line: `sync --versions`, `versions` and `prune`.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/sync_folders.h"

namespace twinfold::testing {
namespace {

using ::testing::HasSubstr;

// A fixed modification time; later writes add 10 and 20 seconds so the mirror's copy counts as
// older and is replaced.
constexpr int64_t kTime = 1700000000;

using VersionsCommandsTest = SyncFoldersTest;

TEST_F(VersionsCommandsTest, RunsKeepVersionsThatAreListedAndPruned) {
    dir.WriteFile("src/docs/a.txt", "one", kTime);
    // The first run copies a.txt. Each later run with --versions keeps the copy it replaces as a
    // previous version.
    ASSERT_EQ(Sync({"--yes", "--versions"}).status, 0);
    dir.WriteFile("src/docs/a.txt", "two", kTime + 10);
    const CliResult second = Sync({"--yes", "--versions"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_THAT(second.out, HasSubstr("Сохранено предыдущих версий: 1"));
    dir.WriteFile("src/docs/a.txt", "three", kTime + 20);
    ASSERT_EQ(Sync({"--yes", "--versions", "--keep-runs", "5"}).status, 0);

    const CliResult listed = RunCli({"versions", src, dst}, dir.path());
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_THAT(listed.out, HasSubstr("2 запуска, 4 элемента"));  // a folder and a file in each
    const CliResult onePath = RunCli({"versions", src, dst, src + "/docs/a.txt"}, dir.path());
    ASSERT_EQ(onePath.status, 0) << onePath.err;
    // Given one path, the listing is narrowed to that file; it must have exactly two lines.
    EXPECT_EQ(std::count(onePath.out.begin(), onePath.out.end(), '\n'), 2) << onePath.out;

    const CliResult dry =
        RunCli({"prune", src, dst, "--days", "0", "--runs", "1", "--dry-run"}, dir.path());
    ASSERT_EQ(dry.status, 0) << dry.err;
    // With --runs 1, one of the two runs and its two items would go; --dry-run deletes nothing, so
    // the real prune follows.
    EXPECT_THAT(dry.out, HasSubstr("к удалению: 1 запуск, 2 элемента"));
    ASSERT_EQ(RunCli({"prune", src, dst, "--days", "0", "--runs", "0"}, dir.path()).status, 0);
    EXPECT_THAT(RunCli({"versions", src, dst}, dir.path()).out, HasSubstr("1 запуск, 2 элемента"));
    // Pruning touches saved versions only; the mirror still holds the current text.
    EXPECT_EQ(TempDir::ReadFile(mirror + "/docs/a.txt"), "three");
}

TEST_F(VersionsCommandsTest, ARunWithNothingToChangeStillPrunes) {
    dir.WriteFile("src/a.txt", "one", kTime);
    ASSERT_EQ(Sync({"--yes", "--versions"}).status, 0);
    for (const char* text : {"two", "three"}) {
        dir.WriteFile("src/a.txt", text, kTime + 10);
        ASSERT_EQ(Sync({"--yes", "--versions"}).status, 0);
    }
    ASSERT_THAT(RunCli({"versions", src, dst}, dir.path()).out, HasSubstr("2 запуска,"));
    // This sync has nothing to copy, yet it still applies the keep limits and drops a run.
    const CliResult idle = Sync({"--yes", "--versions", "--keep-days", "0", "--keep-runs", "1"});
    ASSERT_EQ(idle.status, 0) << idle.err;
    EXPECT_THAT(RunCli({"versions", src, dst}, dir.path()).out, HasSubstr("1 запуск,"));
    EXPECT_EQ(TempDir::ReadFile(mirror + "/a.txt"), "three");
}

TEST(VersionsUsage, WrongUsageExitsWithTwo) {
    TempDir dir;
    // Each is bad usage: a keep limit without --versions, --versions with --trash, a negative run
    // count, prune without a destination, a days value that is not a number, and versions given
    // four paths.
    const std::vector<std::vector<std::string>> cases = {
        {"sync", "a", "b", "--keep-days", "3"},
        {"sync", "a", "b", "--versions", "--trash"},
        {"sync", "a", "b", "--versions", "--keep-runs", "-1"},
        {"prune", "a"},
        {"prune", "a", "b", "--days", "x"},
        {"versions", "a", "b", "c", "d"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(RunCli(args, dir.path()).status, 2) << ::testing::PrintToString(args);
    }
}

}  // namespace
}  // namespace twinfold::testing

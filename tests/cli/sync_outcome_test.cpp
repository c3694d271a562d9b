// `twinfold sync` exits by the outcome of its run, end to end on real temporary folders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "cli/sync_folders.h"

namespace twinfold::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int64_t kTime = 1700000000;

using SyncOutcomeTest = SyncFoldersTest;

TEST_F(SyncOutcomeTest, ARunOfOnlyEmptyFilesAndFoldersSucceeds) {
    dir.WriteFile("src/empty.txt", "", kTime);
    dir.WriteFile("src/sub/also-empty", "", kTime);
    dir.MakeFolder("src/folder");
    const CliResult result = Sync({"--yes", "--quiet"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(TempDir::Exists(dst + "/src/sub/also-empty"));
    EXPECT_TRUE(TempDir::Exists(dst + "/src/folder"));
}

// Files the source cannot give are named by their source path, where the problem is, and the
// run log calls the run failed, not "nothing to do" or "done".
TEST_F(SyncOutcomeTest, ARunWhoseEveryEntryFailedExitsWithFour) {
    TempDir::SetMode(dir.WriteFile("src/a.txt", "a", kTime), 0);
    TempDir::SetMode(dir.WriteFile("src/b.txt", "b", kTime), 0);
    const CliResult result =
        RunCliBoundByPermissions({"sync", src, dst, "--yes", "--quiet"}, dir.path());
    EXPECT_EQ(result.status, 4) << result.out << result.err;
    EXPECT_THAT(result.err,
                HasSubstr("не удалось скопировать " + src + "/a.txt: Permission denied"));
    EXPECT_THAT(result.err, Not(HasSubstr(mirror + "/a.txt")));
    EXPECT_THAT(result.out, HasSubstr("не удалось = 2"));
    EXPECT_THAT(result.out, Not(HasSubstr("Папки идентичны")));

    const CliResult log = RunCli({"log", "--failures"}, dir.path());
    EXPECT_THAT(log.out, HasSubstr("не удалась; удалено 0, добавлено 0, заменено 0, не удалось 2"));
    EXPECT_THAT(log.out, HasSubstr("не удалось скопировать " + src + "/b.txt: Permission denied"));
}

// A language file saved before a row existed, or cut short: the refusal keeps its built-in
// text, still refuses, and no mirror is made inside its own source.
TEST_F(SyncOutcomeTest, ALanguageFileLackingARowStillRefuses) {
    dir.WriteFile("src/a.txt", "a", kTime);
    std::u16string text;
    for (int row = 0; row < 100; ++row) text += u"row\r\n";
    std::ofstream(dir.Path("short.lng"), std::ios::binary)
        .write(reinterpret_cast<const char*>(text.data()),
               static_cast<std::streamsize>(text.size() * 2));
    const CliResult result =
        RunCli({"sync", src, src, "--yes", "--lang", dir.Path("short.lng")}, dir.path());
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_THAT(result.err, HasSubstr("  -  Нельзя копировать саму в себя"));
    EXPECT_FALSE(TempDir::Exists(src + "/src"));
}

// A dry run reports a source folder it cannot read as the run does, with the same status.
TEST_F(SyncOutcomeTest, UnreadableSourceFoldersGiveFourInADryRunToo) {
    dir.WriteFile("src/sub/a.txt", "a", kTime);
    dir.WriteFile("dst/src/sub/a.txt", "a", kTime);
    for (const std::string& unreadable : {src + "/sub", src}) {
        SCOPED_TRACE(unreadable);
        TempDir::SetMode(unreadable, 0);
        for (const bool dryRun : {true, false}) {
            std::vector<std::string> args{"sync", src, dst, "--yes", "--quiet"};
            if (dryRun) args.push_back("--dry-run");
            const CliResult result = RunCliBoundByPermissions(args, dir.path());
            EXPECT_EQ(result.status, 4) << dryRun << result.out << result.err;
            EXPECT_THAT(result.err, HasSubstr(unreadable + ": "));
            EXPECT_THAT(result.out, Not(HasSubstr("Папки идентичны")));
        }
        EXPECT_EQ(TempDir::ReadFile(dst + "/src/sub/a.txt"), "a");
        TempDir::SetMode(unreadable, 0755);
    }
}

}  // namespace
}  // namespace twinfold::testing

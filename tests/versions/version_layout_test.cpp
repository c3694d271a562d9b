/*
 * Checks where version runs live and how they are named: the versions folder placed beside a
 * mirror root, a run time and sequence number turned into a folder name and parsed back, and run
 * folders created and listed. Names show local time, so expected stamps are built from local
 * date-time parts. The last test creates runs on the real file system in a temporary directory. It
 * checks that name clashes push the sequence up and that listing skips anything that is not a run
 * folder.
 */
#include "versions/version_layout.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/temp_dir.h"

namespace twinfold::versions {
namespace {

using testing::TempDir;

// Builds the stamp from local clock parts, so the expected names hold in any time zone.
std::time_t LocalStamp(int year, int month, int day, int hour, int minute, int second) {
    DateTimeParts parts;
    parts.date = {year, month, day};
    parts.time = {hour, minute, second, 0};
    return static_cast<std::time_t>(platform::UnixTimeOfLocal(parts));
}

TEST(VersionLayout, FoldersSitBesideTheMirror) {
    // A trailing slash on the mirror root does not double the separator.
    EXPECT_EQ(VersionsFolder("/media/stick/", "Photos"), "/media/stick/.versions/Photos");
    EXPECT_EQ(VersionsFolder("/media/stick", "Photos"), "/media/stick/.versions/Photos");
    EXPECT_EQ(VersionsRoot("/"), "/.versions");
}

TEST(VersionLayout, RunNamesReadBackAndRefuseOthers) {
    const std::time_t stamp = LocalStamp(2026, 3, 7, 9, 5, 3);
    EXPECT_EQ(RunFolderName(stamp), "2026-03-07 090503");
    // Since an explicit `_1` is refused below, the name for sequence 1 must carry no suffix, while
    // 3 is written as `_3`.
    EXPECT_EQ(RunFolderName(stamp, 3), "2026-03-07 090503_3");
    for (const int sequence : {1, 2, 12}) {
        VersionRun run;
        ASSERT_TRUE(ParseRunFolderName(RunFolderName(stamp, sequence), run)) << sequence;
        EXPECT_EQ(run.stamp, stamp);
        EXPECT_EQ(run.sequence, sequence);
    }
    // Refused: colons in the time, an impossible date or hour, an empty, `_1` or zero-padded
    // suffix, trailing text, and names that are not runs at all.
    for (const char* name : {"2026-03-07 09:05:03", "2026-02-30 090503", "2026-03-07 250503",
                             "2026-03-07 090503_", "2026-03-07 090503_1", "2026-03-07 090503_02",
                             "2026-03-07 090503x", "notes", "2026-03-07"}) {
        VersionRun run;
        EXPECT_FALSE(ParseRunFolderName(name, run)) << name;
    }
}

TEST(VersionLayout, ListsRunsOldestFirstAndMakesAFreshFolderEachTime) {
    TempDir dir;
    const std::string folder = dir.Path(".versions/src");
    const std::time_t stamp = LocalStamp(2026, 1, 2, 3, 4, 5);
    std::vector<VersionRun> runs;
    ASSERT_TRUE(ListVersionRuns(platform::RealFileSystem(), folder, runs).ok());
    EXPECT_TRUE(runs.empty());  // none yet, and no folder either

    // Two runs in one second, then an older one; a stray file and folder are not runs.
    VersionRun made;
    ASSERT_TRUE(CreateRunFolder(platform::RealFileSystem(), folder, dir.path(), stamp, made).ok());
    EXPECT_EQ(made.name, "2026-01-02 030405");
    // A file already holding the `_2` name forces the next run in the same second on to `_3`.
    dir.WriteFile(".versions/src/2026-01-02 030405_2", "a file in the way");
    ASSERT_TRUE(CreateRunFolder(platform::RealFileSystem(), folder, dir.path(), stamp, made).ok());
    EXPECT_EQ(made.name, "2026-01-02 030405_3");
    ASSERT_TRUE(
        CreateRunFolder(platform::RealFileSystem(), folder, dir.path(), stamp - 86400, made).ok());
    // Neither this folder nor the `_2` file parses as a run, so the listing shows three.
    dir.MakeFolder(".versions/src/kept by hand");

    ASSERT_TRUE(ListVersionRuns(platform::RealFileSystem(), folder, runs).ok());
    ASSERT_EQ(runs.size(), 3u);
    // Sorted by stamp, then by sequence, not by creation order.
    EXPECT_EQ(runs[0].name, "2026-01-01 030405");
    EXPECT_EQ(runs[1].name, "2026-01-02 030405");
    EXPECT_EQ(runs[2].name, "2026-01-02 030405_3");
}

}  // namespace
}  // namespace twinfold::versions

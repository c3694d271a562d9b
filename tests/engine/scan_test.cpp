/*
 * Tests ScanFolder and its helpers on a fake file system that only lists entries. The cases cover
 * entry order, the size, hidden and kind filters, renaming in the flat list, two-second time
 * steps, random order, name lookups and FolderSize. Two more tests run DeleteFolderTree and
 * ScanFolder on real temporary folders. The fixture shares one fake file system, one set of
 * options, an owning tree and a running total across the calls of a test.
 */
#include "engine/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "engine/listing_only_file_system.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using testing::ListingOnlyFileSystem;

// Keeps list order, so comparing the result checks the order of the entries as well as their
// names.
std::vector<std::string> Names(const FileList& list) {
    std::vector<std::string> names;
    for (PLisFiles entry : list) names.push_back(entry->Name);
    return names;
}

class ScanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Sets the zone to UTC and reloads it with tzset before any scan turns times into DT
        // values, so the two-second test sees the same clock on every machine.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void Scan(const std::string& path, FileList* flat = nullptr) {
        ScanFolder(fs, path, tree.list, flat, options, scanTotal);
    }
    ListingOnlyFileSystem fs;
    ScanOptions options;
    FileListOwner tree;
    // Starts at -1 so a test can tell that ScanFolder wrote the total, even when it writes 0 for a
    // missing folder.
    std::atomic<int64_t> scanTotal{-1};
};

TEST_F(ScanTest, MissingFolderGivesAnEmptyTreeAndZeroTotal) {
    Scan("/nowhere");
    EXPECT_TRUE(tree.list.empty());
    EXPECT_EQ(scanTotal, 0);
}

TEST_F(ScanTest, FilesPrecedeFoldersInEnumerationOrder) {
    // The fake lists entries in the order they are added, yet the tree puts files first, each
    // group in listing order. The total counts nested files too: 5 + 7 + 11 = 23.
    fs.Folder("/src/", "b").File("/src/", "z.txt", 5).File("/src/", "a.txt", 7);
    fs.File("/src/b/", "inner", 11);
    Scan("/src");
    EXPECT_EQ(Names(tree.list), (std::vector<std::string>{"z.txt", "a.txt", "b"}));
    ASSERT_NE(tree.list[2]->Papka, nullptr);
    // A folder entry has size -1 and holds its children in Papka.
    EXPECT_EQ(tree.list[2]->Size, -1);
    EXPECT_EQ(Names(*tree.list[2]->Papka), (std::vector<std::string>{"inner"}));
    EXPECT_EQ(scanTotal, 23);
}

TEST_F(ScanTest, ScanningAgainFreesTheOldTree) {
    fs.File("/src/", "a", 1);
    Scan("/src/");
    // The second scan reuses the same list and must replace its entries rather than append to
    // them, leaving 1 entry and not 2.
    Scan("/src/");
    EXPECT_EQ(tree.list.size(), 1u);
}

struct LimitCase {
    int32_t limitMb;
    int64_t size;
    bool listed;
};

TEST_F(ScanTest, SizeLimitLeavesOutFilesOfTheLimitAndAbove) {
    // 1 MB is 1048576 bytes, so 1048575 stays and 1048576 is left out. 4096 MB is 2^32 bytes, past
    // the int32 range, so 5 GiB is left out and 3 GiB stays.
    const LimitCase cases[] = {
        {1, 1048575, true},
        {1, 1048576, false},
        {4096, 5LL << 30, false},
        {4096, 3LL << 30, true},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh fake file system so files don't pile up, while tree.list is
        // reused and each scan replaces it.
        ListingOnlyFileSystem local;
        local.File("/src/", "f", c.size);
        Settings settings;
        settings.LimitFileSize = true;
        settings.FileSizeLimitMb = c.limitMb;
        ScanFolder(local, "/src", tree.list, nullptr, ScanOptions::From(settings), scanTotal);
        EXPECT_EQ(tree.list.size(), c.listed ? 1u : 0u) << c.limitMb << " MB, " << c.size;
        EXPECT_EQ(scanTotal, c.listed ? c.size : 0);
    }
}

// Names that start with a dot are listed only with IncludeHidden, and an Other entry such as a
// FIFO is never listed. When the hidden folder is included it still comes after the files.
TEST_F(ScanTest, HiddenEntriesOnlyWithTheSettingAndSystemEntriesNever) {
    fs.File("/src/", ".hidden-file", 1)
        .Folder("/src/", ".hidden-folder")
        .Add("/src/", "fifo", platform::EntryKind::Other)
        .File("/src/", "plain", 1);
    fs.File("/src/.hidden-folder/", "inside", 1);
    for (bool include : {false, true}) {
        options.IncludeHidden = include;
        Scan("/src");
        const auto names = Names(tree.list);
        const std::vector<std::string> expected =
            include ? std::vector<std::string>{".hidden-file", "plain", ".hidden-folder"}
                    : std::vector<std::string>{"plain"};
        EXPECT_EQ(names, expected) << "IncludeHidden " << include;
    }
}

TEST_F(ScanTest, LinksAreFilesOfTheirOwnAndNeverEntered) {
    // A link entry with size 12 shows up as a file: IsLink is set, the size is kept and it has no
    // child list.
    fs.Add("/src/", "link", platform::EntryKind::Link, 12);
    Scan("/src");
    ASSERT_EQ(tree.list.size(), 1u);
    EXPECT_TRUE(tree.list[0]->IsLink);
    EXPECT_EQ(tree.list[0]->Size, 12);
    EXPECT_EQ(tree.list[0]->Papka, nullptr);
}

// In the flat list a repeated name gets _1, _2 and so on before its extension, and each name is
// counted on its own, so README_1 appears next to x_3. The same size and time don't merge entries.
// Flat entries carry the full path, and tree entries have an empty Path.
TEST_F(ScanTest, FlatListNumbersDifferentFilesOfOneName) {
    fs.File("/src/", "x.txt", 1, 1000).File("/src/", "README", 1, 1000);
    fs.Folder("/src/", "a").Folder("/src/", "b").Folder("/src/", "c");
    fs.File("/src/a/", "x.txt", 2, 1000).File("/src/a/", "README", 5, 1000);
    fs.File("/src/b/", "x.txt", 1, 1000);  // same time and size as the first: still its own
    fs.File("/src/c/", "x.txt", 3, 1000);
    FileListOwner flat;
    Scan("/src", &flat.list);
    std::vector<std::string> paths;
    for (PLisFiles entry : flat.list) paths.push_back(entry->Name + " <- " + entry->Path);
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "x.txt <- /src/x.txt",
                         "README <- /src/README",
                         "x_1.txt <- /src/a/x.txt",
                         "README_1 <- /src/a/README",
                         "x_2.txt <- /src/b/x.txt",
                         "x_3.txt <- /src/c/x.txt",
                     }));
    for (PLisFiles entry : tree.list) EXPECT_TRUE(entry->Path.empty());
}

TEST_F(ScanTest, TimesInOneTwoSecondStepAreEqual) {
    // The value is even, so seconds +0 and +1 fall in one two-second step and +2 starts the next
    // one.
    const int64_t tenOClock = 1700042400;  // 10:00:00 UTC
    fs.File("/src/", "a", 1, tenOClock).File("/src/", "b", 1, tenOClock + 1);
    fs.File("/src/", "c", 1, tenOClock + 2);
    Scan("/src");
    EXPECT_EQ(tree.list[0]->DT, tree.list[1]->DT);
    EXPECT_NE(tree.list[1]->DT, tree.list[2]->DT);
}

TEST_F(ScanTest, RandomOrderShufflesLevelsButNotTheFlatList) {
    for (int i = 0; i < 40; ++i) fs.File("/src/", "f" + std::to_string(i), i);
    fs.Folder("/src/", "d");
    // CopyRandomly shuffles each tree level, but the flat list keeps listing order. Here the level
    // has 40 files plus one folder.
    options.CopyRandomly = true;
    FileListOwner flat;
    Scan("/src", &flat.list);
    auto names = Names(tree.list);
    std::vector<std::string> enumerated;
    for (int i = 0; i < 40; ++i) enumerated.push_back("f" + std::to_string(i));
    EXPECT_EQ(Names(flat.list), enumerated);
    enumerated.push_back("d");
    EXPECT_NE(names, enumerated);  // 41! orders: the same one comes back practically never
    // Sorting both lists shows the shuffle only reorders entries, with none lost or repeated.
    std::sort(names.begin(), names.end());
    std::sort(enumerated.begin(), enumerated.end());
    EXPECT_EQ(names, enumerated);
}

TEST_F(ScanTest, LookupsMatchExactNamesAndKinds) {
    // A file "Docs", a folder "docs" and a folder "Docs" sit side by side. FindChildList matches
    // only a folder with the exact case and returns its children, or nullptr for no match or a
    // null parent.
    fs.File("/src/", "Docs", 1).Folder("/src/", "docs").Folder("/src/", "Docs");
    fs.File("/src/Docs/", "inside", 1);
    Scan("/src");
    FileList* child = FindChildList("Docs", &tree.list);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Names(*child), (std::vector<std::string>{"inside"}));
    EXPECT_EQ(FindChildList("DOCS", &tree.list), nullptr);
    EXPECT_EQ(FindChildList("Docs", nullptr), nullptr);

    // NameInList matches an entry of any kind by exact case, and a null list gives false.
    AListFiles probe;
    probe.Name = "docs";
    EXPECT_TRUE(NameInList(probe, &tree.list));
    probe.Name = "DOCS";
    EXPECT_FALSE(NameInList(probe, &tree.list));
    EXPECT_FALSE(NameInList(probe, nullptr));

    // FindFileByName looks only at files: index 0 is the file "Docs", because files come first.
    EXPECT_EQ(FindFileByName(tree.list, "Docs"), 0);
    EXPECT_EQ(FindFileByName(tree.list, "docs"), -1);  // only a folder bears it
}

TEST_F(ScanTest, FolderSizeEntersHiddenFoldersOnlyWhenTheyAreIncluded) {
    fs.File("/src/", ".hidden", 3).File("/src/", "plain", 4);
    fs.Folder("/src/", "sub").Folder("/src/", ".cache");
    fs.File("/src/sub/", "x", 5);
    fs.File("/src/.cache/", "y", 1000);
    // With no flag the result is 12 = 3 + 4 + 5. The hidden file is counted, but the hidden folder
    // .cache is not entered.
    EXPECT_EQ(FolderSize(fs, "/src", nullptr), 12);
    // A missing folder gives 0 whatever the flag.
    EXPECT_EQ(FolderSize(fs, "/missing", nullptr, true), 0);
    EXPECT_EQ(FolderSize(fs, "/missing", nullptr), 0);
    // The task list's sizes count what a run copies, as IncludeHidden says.
    EXPECT_EQ(FolderSize(fs, "/src", nullptr, true), 1012);
    EXPECT_EQ(FolderSize(fs, "/src", nullptr, false), 9);
}

// ShuffleList leaves a list of one entry, and an empty list, as they are.
TEST(ShuffleList, ShortListsStayAsTheyAre) {
    AListFiles only;
    FileList list{&only};
    ShuffleList(list);
    EXPECT_EQ(list[0], &only);
    FileList empty;
    ShuffleList(empty);
    EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace twinfold

namespace twinfold {
namespace {

// The tree holds a read-only file, a folder with mode 0555 that has a file in it, and a link to a
// folder outside. The tree and its top must be gone afterwards, while the link's target stays
// whole.
TEST(ScanOnDisk, DeleteFolderTreeRemovesReadOnlyFilesAndFoldersButNotLinkTargets) {
    testing::TempDir outside;
    const std::string kept = outside.WriteFile("kept.txt", "keep me");
    testing::TempDir dir;
    testing::TempDir::SetMode(dir.WriteFile("tree/a.txt", "a"), 0444);
    dir.WriteFile("tree/locked/b.txt", "b");
    testing::TempDir::SetMode(dir.Path("tree/locked"), 0555);
    dir.MakeLink("tree/out", outside.path());
    EXPECT_TRUE(DeleteFolderTree(platform::RealFileSystem(), dir.Path("tree") + "/", ""));
    EXPECT_FALSE(testing::TempDir::Exists(dir.Path("tree")));
    EXPECT_EQ(testing::TempDir::ReadFile(kept), "keep me");
}

// The FIFO is left out. The link, which points back at src, is listed but not entered, so the scan
// ends. Names are sorted because a real folder lists them in no set order.
TEST(ScanOnDisk, RealTreeWithLinkAndFifoScansWithoutFollowing) {
    testing::TempDir dir;
    dir.WriteFile("src/a.txt", "abc");
    dir.MakeFifo("src/pipe");
    dir.MakeLink("src/loop", dir.Path("src"));
    FileListOwner tree;
    std::atomic<int64_t> total{0};
    ScanFolder(platform::RealFileSystem(), dir.Path("src"), tree.list, nullptr, ScanOptions{},
               total);
    std::vector<std::string> names;
    for (PLisFiles entry : tree.list) names.push_back(entry->Name + (entry->IsLink ? "@" : ""));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "loop@"}));
}

}  // namespace
}  // namespace twinfold

/*
 * Tests how RealFileSystem lists a folder and describes a single entry. ListFolder fills a vector
 * of EntryInfo with each name's kind, size, modification time, mode, and hidden and read-only
 * flags. ListOptions can make it delete leftover temporary copies. Lstat describes one path
 * without following a link, and IsTemporaryCopyName decides which names count as such temporaries.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace twinfold::platform {
namespace {

using testing::TempDir;

// Keyed by name, a later duplicate overwrites an earlier one, so a map smaller than the vector
// reveals a name listed twice.
std::map<std::string, EntryInfo> ByName(const std::vector<EntryInfo>& entries) {
    std::map<std::string, EntryInfo> map;
    for (const EntryInfo& entry : entries) map[entry.name] = entry;
    return map;
}

TEST(ListFolder, ReportsKindsFlagsAndSkipsSpecialEntries) {
    TempDir dir;
    dir.WriteFile("src/plain.txt", "12345", 1600000000, 123456789);
    dir.WriteFile("src/.hidden", "x");
    dir.MakeFolder("src/sub");
    dir.MakeFifo("src/pipe");
    const std::string readOnly = dir.WriteFile("src/locked", "");
    TempDir::SetMode(readOnly, 0444);
    dir.WriteFile("outside/target.txt", "outside");
    dir.MakeLink("src/link", dir.Path("outside"));
    const std::string oddName = std::string("caf\xe9\xff", 5);  // not UTF-8
    dir.WriteFile("src/" + oddName, "odd");

    std::vector<EntryInfo> entries;
    ASSERT_TRUE(RealFileSystem().ListFolder(dir.Path("src"), entries));
    auto byName = ByName(entries);
    // Six of the seven entries: plain.txt, .hidden, sub, locked, link and the odd name.
    ASSERT_EQ(entries.size(), 6u);  // the FIFO is left out
    EXPECT_EQ(byName.count("pipe"), 0u);

    const EntryInfo& plain = byName["plain.txt"];
    EXPECT_EQ(plain.kind, EntryKind::File);
    // Size 5 is the byte count of "12345", and mode 0644 sets neither flag.
    EXPECT_EQ(plain.size, 5);
    EXPECT_EQ(plain.mtimeSec, 1600000000);
    EXPECT_EQ(plain.mtimeNsec, 123456789);
    EXPECT_EQ(plain.mode, 0644u);
    EXPECT_FALSE(plain.hidden);
    EXPECT_FALSE(plain.readOnly);

    EXPECT_TRUE(byName[".hidden"].hidden);
    EXPECT_EQ(byName["sub"].kind, EntryKind::Folder);
    // A folder's size is reported as 0.
    EXPECT_EQ(byName["sub"].size, 0);
    EXPECT_TRUE(byName["locked"].readOnly);
    EXPECT_EQ(byName["link"].kind, EntryKind::Link);
    // A link's size is the length of its target path text, not the size of what it points to.
    EXPECT_EQ(byName["link"].size, static_cast<int64_t>(dir.Path("outside").size()));
    // The non-UTF-8 name is kept byte for byte as the key, with its 3-byte content.
    EXPECT_EQ(byName[oddName].size, 3);
}

// A name of the temporary pattern is listed like any other; a mirror folder's leftover goes
// only when asked and only when the source folder has no entry of that name.
TEST(ListFolder, TemporaryNamesAreListedAndLeftoversRemovedOnlyWhereTheSourceLacksThem) {
    TempDir dir;
    // Ab3xY9 has no counterpart in src, so it is a stale leftover. Zz0000 also exists in src, so
    // it is the source's own file. The .part2 name does not fit the pattern.
    const std::string stale = dir.WriteFile("f/.twinfold-Ab3xY9.part", "half");
    const std::string mirrored = dir.WriteFile("f/.twinfold-Zz0000.part", "the source's own");
    dir.WriteFile("src/.twinfold-Zz0000.part", "the source's own");
    dir.WriteFile("f/.twinfold-Ab3xY9.part2", "not the pattern");
    dir.WriteFile("f/real.txt", "r");
    FileSystem& fs = RealFileSystem();

    std::vector<EntryInfo> entries;
    // Removal needs both the flag and a source folder. With either one alone, or neither, all four
    // names are listed and nothing is deleted.
    for (const ListOptions& keeping :
         {ListOptions{}, ListOptions{.removeStaleTemporaries = true, .sourceFolder = {}},
          ListOptions{.removeStaleTemporaries = false, .sourceFolder = dir.Path("src")}}) {
        ASSERT_TRUE(fs.ListFolder(dir.Path("f"), entries, keeping));
        EXPECT_EQ(entries.size(), 4u);
        EXPECT_TRUE(TempDir::Exists(stale));
    }

    ASSERT_TRUE(fs.ListFolder(dir.Path("f"), entries,
                              {.removeStaleTemporaries = true, .sourceFolder = dir.Path("src")}));
    // Only the stale name is deleted and dropped from the list; the mirrored one stays because src
    // has a file of the same name.
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(ByName(entries).count(".twinfold-Zz0000.part"), 1u);
    EXPECT_FALSE(TempDir::Exists(stale));
    EXPECT_TRUE(TempDir::Exists(mirrored));
}

// More names than one read of the folder returns: each is listed once, none is lost between
// reads.
TEST(ListFolder, ListsEveryNameOfALargeFolderOnce) {
    TempDir dir;
    const std::string padding(120, 'n');
    // 1500 names of 121 to 124 bytes each make over 180,000 bytes of names in all.
    for (int i = 0; i < 1500; ++i) dir.WriteFile("big/" + std::to_string(i) + padding, "");
    std::vector<EntryInfo> entries;
    ASSERT_TRUE(RealFileSystem().ListFolder(dir.Path("big"), entries));
    ASSERT_EQ(entries.size(), 1500u);
    auto byName = ByName(entries);
    EXPECT_EQ(byName.size(), 1500u);
    // Samples every 149th index, 0, 149 … 1490, which is eleven names.
    for (int i = 0; i < 1500; i += 149) EXPECT_EQ(byName.count(std::to_string(i) + padding), 1u);
}

TEST(ListFolder, TemporaryNamePattern) {
    const struct {
        const char* name;
        bool temporary;
    } cases[] = {
        {".twinfold-Ab3xY9.part", true},   {".twinfold-000000.part", true},
        {".twinfold-Ab3xY.part", false},   {".twinfold-Ab3xY9.par", false},
        {"twinfold-Ab3xY9.part", false},   {".twinfold-Ab3-Y9.part", false},
        {".twinfold-Ab3xY9.partx", false}, {"", false},
    };
    // Accepted names are a dot, "twinfold-", six letters or digits, and ".part" with nothing
    // after. Five characters, a shortened suffix, a missing dot, a dash among the six, trailing
    // text and the empty name all fail.
    for (const auto& c : cases) EXPECT_EQ(IsTemporaryCopyName(c.name), c.temporary) << c.name;
}

TEST(ListFolder, FailsOnMissingFoldersFilesAndLinks) {
    TempDir dir;
    dir.WriteFile("file", "x");
    dir.MakeFolder("real");
    dir.MakeLink("link", dir.Path("real"));
    std::vector<EntryInfo> entries;
    EXPECT_EQ(RealFileSystem().ListFolder(dir.Path("missing"), entries).error, ENOENT);
    EXPECT_EQ(RealFileSystem().ListFolder(dir.Path("file"), entries).error, ENOTDIR);
    // A link to a folder is refused with ELOOP, not followed; a trailing slash on a real folder is
    // accepted.
    EXPECT_EQ(RealFileSystem().ListFolder(dir.Path("link"), entries).error, ELOOP);
    EXPECT_TRUE(RealFileSystem().ListFolder(dir.Path("real/"), entries));
}

TEST(Lstat, ReportsTheEntryItselfNotWhatALinkPointsTo) {
    TempDir dir;
    dir.MakeLink(".dangling", "/nonexistent/target");
    dir.MakeFifo("pipe");
    EntryInfo info;
    ASSERT_TRUE(RealFileSystem().Lstat(dir.Path(".dangling"), info));
    EXPECT_EQ(info.kind, EntryKind::Link);
    // 19 is the length of "/nonexistent/target", the link's own text.
    EXPECT_EQ(info.size, 19);
    // The hidden flag comes from the leading dot of the link's own name.
    EXPECT_TRUE(info.hidden);
    // Lstat leaves `name` empty.
    EXPECT_TRUE(info.name.empty());
    ASSERT_TRUE(RealFileSystem().Lstat(dir.Path("pipe"), info));
    // Lstat reports a FIFO as Other, although ListFolder skips it.
    EXPECT_EQ(info.kind, EntryKind::Other);
    EXPECT_EQ(RealFileSystem().Lstat(dir.Path("none"), info).error, ENOENT);
}

}  // namespace
}  // namespace twinfold::platform

/*
 * Tests the fault-injecting wrapper around RealFileSystem, which makes chosen calls fail. Fail()
 * adds a rule made of an operation, a path, an errno and a way of matching the path: the exact
 * path unless Suffix or Substring is given. It returns the FaultRule, so that Once() or
 * AfterBytes() can narrow the rule and its `hits` can be read back. Calls that match no rule pass
 * through to the real file system. Calls() counts every call of an operation, failed or not.
 * SetFreeSpace() overrides the reported free space, and Clear() resets the wrapper.
 */
#include "support/fault_injecting_file_system.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "support/temp_dir.h"

namespace twinfold::testing {
namespace {

using platform::RealFileSystem;

TEST(FaultInjectingFileSystem, FailsOnlyMatchingCalls) {
    TempDir dir;
    const std::string a = dir.WriteFile("m/a.txt", "a");
    const std::string b = dir.WriteFile("m/b.txt", "b");
    FaultInjectingFileSystem fs(RealFileSystem());
    fs.Fail(FsOp::DeleteFile, a, EACCES);
    fs.Fail(FsOp::List, "/m", EIO, PathMatch::Suffix).Once();
    fs.Fail(FsOp::Lstat, "b.t", ENOENT, PathMatch::Substring);

    // The exact rule fires for a and leaves it in place; b matches nothing and is really deleted.
    EXPECT_EQ(fs.DeleteFile(a, dir.path()).error, EACCES);
    EXPECT_TRUE(TempDir::Exists(a));
    EXPECT_TRUE(fs.DeleteFile(b, dir.path()));
    EXPECT_FALSE(TempDir::Exists(b));

    std::vector<platform::EntryInfo> entries;
    // The path ends in a slash, yet the "/m" suffix rule still matches it.
    EXPECT_EQ(fs.ListFolder(dir.Path("m/"), entries).error, EIO);
    EXPECT_TRUE(fs.ListFolder(dir.Path("m"), entries));  // one-shot rule used up
    // One entry, because b was deleted above.
    EXPECT_EQ(entries.size(), 1u);

    platform::EntryInfo info;
    // "b.t" lies inside "m/b.txt", so the substring rule fires; a's path does not contain it.
    EXPECT_EQ(fs.Lstat(dir.Path("m/b.txt"), info).error, ENOENT);
    EXPECT_TRUE(fs.Lstat(a, info));
    // The counts include the calls that were made to fail: two deletes and two listings.
    EXPECT_EQ(fs.Calls(FsOp::DeleteFile), 2);
    EXPECT_EQ(fs.Calls(FsOp::List), 2);
}

TEST(FaultInjectingFileSystem, CopyFailingMidwayLeavesNoTemporary) {
    TempDir dir;
    const std::string big = dir.WriteFile("big.bin", std::string(9 << 20, 'z'));
    const std::string small = dir.WriteFile("small.bin", "tiny");
    dir.MakeFolder("dst");
    FaultInjectingFileSystem fs(RealFileSystem());
    // 9 << 20 is 9 MiB, well past the cut that this rule places at 1 << 20, which is 1 MiB.
    FaultRule& rule = fs.Fail(FsOp::Copy, ".bin", ENOSPC, PathMatch::Suffix).AfterBytes(1 << 20);

    int64_t reported = 0;
    const auto progress = [&](int64_t done, int64_t) {
        reported = done;
        return true;
    };
    EXPECT_EQ(fs.CopyFile(big, dir.Path("dst/big.bin"), dir.path(), false, progress).error, ENOSPC);
    // Progress never reaches the 1 MiB mark, because the copy stops before it.
    EXPECT_LT(reported, 1 << 20);
    EXPECT_EQ(rule.hits, 1);
    // small.bin also ends in .bin, but its 4 bytes never reach the 1 MiB cut, so it copies.
    EXPECT_TRUE(fs.CopyFile(small, dir.Path("dst/small.bin"), dir.path(), false));

    std::vector<platform::EntryInfo> entries;
    ASSERT_TRUE(RealFileSystem().ListFolder(dir.Path("dst"), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "small.bin");
    // Counting names that begin with a dot finds any hidden temporary left by the failed copy.
    int hidden = 0;
    if (DIR* folder = opendir(dir.Path("dst").c_str())) {
        while (const dirent* item = readdir(folder)) hidden += item->d_name[0] == '.';
        closedir(folder);
    }
    EXPECT_EQ(hidden, 2);  // "." and "..": no temporary copy left
}

// A copy into an open folder is checked as a copy to the entry's whole path.
TEST(FaultInjectingFileSystem, CopyRulesApplyToCopiesIntoOpenFolders) {
    TempDir dir;
    const std::string big = dir.WriteFile("big.bin", std::string(9 << 20, 'z'));
    const std::string small = dir.WriteFile("small.bin", "tiny");
    FaultInjectingFileSystem fs(RealFileSystem());
    // The rule names the entry's whole path, although the copy below gets only a folder handle and
    // a bare name.
    fs.Fail(FsOp::Copy, dir.Path("dst/sub/refused.bin"), EACCES);
    FaultRule& cut = fs.Fail(FsOp::Copy, "big.bin", ENOSPC, PathMatch::Suffix).AfterBytes(1 << 20);
    dir.MakeFolder("dst/sub");
    std::unique_ptr<platform::FolderHandle> top, sub;
    ASSERT_TRUE(fs.OpenFolder(dir.Path("dst"), dir.Path("dst"), top));
    ASSERT_TRUE(fs.OpenSubfolder(*top, "sub", sub));

    // The exact rule refuses refused.bin, and the suffix rule cuts big.bin after 1 MiB.
    EXPECT_EQ(fs.CopyFileInto(small, *sub, "refused.bin", false).error, EACCES);
    EXPECT_EQ(fs.CopyFileInto(big, *sub, "big.bin", false).error, ENOSPC);
    EXPECT_EQ(cut.hits, 1);
    EXPECT_TRUE(fs.CopyFileInto(small, *sub, "small.bin", false));
    // Three copies are counted, the two refused ones included.
    EXPECT_EQ(fs.Calls(FsOp::Copy), 3);
    fs.Fail(FsOp::MakeFolder, dir.Path("dst/sub/made"), EROFS);
    fs.Fail(FsOp::SetAttributes, "small.bin", EPERM, PathMatch::Suffix);
    // `created` starts true, so the failing call is seen to set it false.
    bool created = true;
    EXPECT_EQ(fs.MakeSubfolder(*sub, "made", created).error, EROFS);
    EXPECT_FALSE(created);
    EXPECT_EQ(fs.SetAttributesIn(*sub, "small.bin", 0600, 1, 0).error, EPERM);

    std::vector<std::string> names;
    if (DIR* folder = opendir(dir.Path("dst/sub").c_str())) {
        while (const dirent* item = readdir(folder)) names.emplace_back(item->d_name);
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    // Only small.bin may be there: neither refused copy nor the refused folder left anything
    // behind.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "small.bin"}));
}

TEST(FaultInjectingFileSystem, FreeSpaceCanBeOverridden) {
    FaultInjectingFileSystem fs(RealFileSystem());
    int64_t bytes = 0;
    // The override answers any path with 1000 bytes until a failure rule takes precedence over it.
    fs.SetFreeSpace(1000);
    ASSERT_TRUE(fs.FreeSpace("/", bytes));
    EXPECT_EQ(bytes, 1000);
    fs.Fail(FsOp::FreeSpace, "/", EIO);
    EXPECT_EQ(fs.FreeSpace("/", bytes).error, EIO);
    // Clear() drops both the rule and the override, so the real figure, expected to differ from
    // 1000, comes back.
    fs.Clear();
    ASSERT_TRUE(fs.FreeSpace("/", bytes));
    EXPECT_NE(bytes, 1000);
}

}  // namespace
}  // namespace twinfold::testing

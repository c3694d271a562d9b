// Hard links of the source stay hard links in the mirror: a group of names is copied once, a
// mirror holding separate copies settles in one run, and the plan counts a group's bytes once.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>

#include "engine_fixture.h"

namespace twinfold::testing {
namespace {

struct stat Stat(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

void Link(const std::string& existing, const std::string& name) {
    ASSERT_EQ(link(existing.c_str(), name.c_str()), 0) << name;
}

class HardLinkTest : public EngineTest {};

// 10,000 names of 1,000 files take the space of 1,000 files in the mirror, and the plan
// counts each file's bytes once.
TEST_F(HardLinkTest, TenNamesOfEachFileTakeTheSpaceOfOne) {
    constexpr int kFiles = 1000;
    constexpr int kNames = 10;
    constexpr int kBytes = 4096;
    for (int folder = 1; folder < kNames; ++folder)
        dir.MakeFolder("src/names" + std::to_string(folder));
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i);
        const std::string first =
            Src("names0/" + name, std::string(kBytes, static_cast<char>('a' + i % 26)));
        for (int folder = 1; folder < kNames; ++folder) {
            Link(first, src + "/names" + std::to_string(folder) + "/" + name);
        }
    }
    Analyse();
    EXPECT_EQ(task->kei, kFiles * kNames + kNames);  // the names and their folders
    EXPECT_EQ(task->keiRzm, int64_t{kFiles} * kBytes);
    NewTask();
    Run();
    EXPECT_TRUE(ui.failures.empty());
    std::set<ino_t> inodes;
    blkcnt_t blocks = 0;
    for (int folder = 0; folder < kNames; ++folder) {
        for (int i = 0; i < kFiles; ++i) {
            const struct stat st =
                Stat(mirror + "/names" + std::to_string(folder) + "/f" + std::to_string(i));
            ASSERT_EQ(st.st_nlink, static_cast<nlink_t>(kNames));
            if (inodes.insert(st.st_ino).second) blocks += st.st_blocks;
        }
    }
    EXPECT_EQ(inodes.size(), static_cast<size_t>(kFiles));
    EXPECT_LE(blocks * 512, int64_t{kFiles} * (kBytes + 4096)) << "the space of 1,000 files";
    NewTask();
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
}

// A mirror made without links (separate copies) becomes linked in one run, without copying;
// a name added to a linked group in the source joins the group in the mirror.
TEST_F(HardLinkTest, SeparateCopiesInTheMirrorBecomeLinksInOneRun) {
    const std::string a = Src("a.txt", "shared");
    Link(a, src + "/b.txt");
    dir.MakeFolder("src/sub");
    Link(a, src + "/sub/c.txt");
    Mir("a.txt", "shared");
    Mir("b.txt", "shared");
    Mir("sub/c.txt", "shared");
    TempDir::SetMtime(src + "/sub", kTime);
    TempDir::SetMtime(mirror + "/sub", kTime);
    Analyse();
    EXPECT_EQ(task->kzm, 2);
    EXPECT_EQ(task->kzmRzm, 0);
    NewTask();
    Run();
    EXPECT_TRUE(ui.failures.empty());
    const ino_t inode = Stat(mirror + "/a.txt").st_ino;
    EXPECT_EQ(Stat(mirror + "/b.txt").st_ino, inode);
    EXPECT_EQ(Stat(mirror + "/sub/c.txt").st_ino, inode);
    NewTask();
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));

    Link(a, src + "/d.txt");
    NewTask();
    Run();
    EXPECT_TRUE(ui.failures.empty());
    EXPECT_EQ(Stat(mirror + "/d.txt").st_ino, Stat(mirror + "/a.txt").st_ino);
    EXPECT_EQ(Stat(mirror + "/a.txt").st_nlink, 4u);
    NewTask();
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
}

}  // namespace
}  // namespace twinfold::testing

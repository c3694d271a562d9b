#include "store/held_deletions.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace twinfold {
namespace {

using testing::TempDir;

// One record a pair, replaced by the pair's next one and gone once forgotten; other pairs are
// left as they are, and a trailing slash names the same pair.
TEST(HeldDeletionStore, KeepsOneRecordAPairUntilForgotten) {
    TempDir dir;
    const HeldDeletionStore store(dir.Path("state"));
    std::string where;
    ASSERT_TRUE(store.Keep({"/src/a", "/dst", 3, {"x.txt", "old/"}}, where).ok()) << where;
    ASSERT_TRUE(store.Keep({"/src/b", "/dst", 1, {"y.txt"}}, where).ok());
    ASSERT_TRUE(store.Keep({"/src/a/", "/dst/", 12, {"z.txt"}}, where).ok());

    std::optional<HeldDeletions> held;
    ASSERT_TRUE(store.Find("/src/a", "/dst", held, where).ok());
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->count, 12);
    EXPECT_EQ(held->paths, std::vector<std::string>{"z.txt"});

    ASSERT_TRUE(store.Forget("/src/a", "/dst", where).ok());
    ASSERT_TRUE(store.Find("/src/a", "/dst", held, where).ok());
    EXPECT_FALSE(held.has_value());
    ASSERT_TRUE(store.Find("/src/b", "/dst", held, where).ok());
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->paths, std::vector<std::string>{"y.txt"});
}

// A damaged or forged file never names anything outside the mirror folder.
TEST(HeldDeletionStore, PathsThatLeaveTheMirrorAreDropped) {
    TempDir dir;
    const HeldDeletionStore store(dir.Path("state"));
    dir.MakeFolder("state");
    std::ofstream(store.Path())
        << "{damaged\n"
        << R"({"from":"/s","to":"/d","count":5,"paths":["ok.txt","/etc/passwd","../x",)"
        << R"("a/../../y","sub/..","",".hidden"]})"
        << "\n";
    std::optional<HeldDeletions> held;
    std::string where;
    ASSERT_TRUE(store.Find("/s", "/d", held, where).ok());
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->paths, (std::vector<std::string>{"ok.txt", ".hidden"}));
}

}  // namespace
}  // namespace twinfold

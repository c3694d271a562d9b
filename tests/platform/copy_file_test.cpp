#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace twinfold::platform {
namespace {

using testing::TempDir;

// Names in a folder that look like copies in progress.
int TemporariesIn(const std::string& folder) {
    int count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* item = readdir(dir)) count += IsTemporaryCopyName(item->d_name);
        closedir(dir);
    }
    return count;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(CopyFile, KeepsBytesModeAndNanosecondTime) {
    TempDir dir;
    std::string bytes(9 << 20, '\0');  // more than one block
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    const std::string source = dir.WriteFile("src/big.bin", bytes);
    TempDir::SetMode(source, 0751);
    TempDir::SetMtime(source, 1500000001, 987654321);
    dir.MakeFolder("dst");

    std::vector<std::pair<int64_t, int64_t>> reports;
    const Status status = RealFileSystem().CopyFile(
        source, dir.Path("dst/big.bin"), dir.Path("dst"), false, [&](int64_t done, int64_t total) {
            reports.emplace_back(done, total);
            return true;
        });
    ASSERT_TRUE(status) << status.Message();
    EXPECT_EQ(TempDir::ReadFile(dir.Path("dst/big.bin")), bytes);
    const struct stat st = StatOf(dir.Path("dst/big.bin"));
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000001);
    EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().first, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(reports.back().second, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(TemporariesIn(dir.Path("dst")), 0);
}

TEST(CopyFile, CopiesALinkAsALinkWithItsOwnTime) {
    TempDir dir;
    const std::string link = dir.MakeLink("src/link", "../elsewhere/target");
    TempDir::SetMtime(link, 1400000000, 5);
    dir.MakeFolder("dst");
    ASSERT_TRUE(RealFileSystem().CopyFile(link, dir.Path("dst/link"), dir.path(), false));
    char target[64] = {};
    ASSERT_GT(readlink(dir.Path("dst/link").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../elsewhere/target");
    EXPECT_EQ(StatOf(dir.Path("dst/link")).st_mtim.tv_sec, 1400000000);
    EXPECT_EQ(StatOf(dir.Path("dst/link")).st_mtim.tv_nsec, 5);
}

TEST(CopyFile, NameThatIsNotUtf8IsCopiedByteForByte) {
    TempDir dir;
    const std::string name("\xc3\x28\xfe.txt", 7);
    const std::string source = dir.WriteFile("src/" + name, "payload");
    dir.MakeFolder("dst");
    ASSERT_TRUE(RealFileSystem().CopyFile(source, dir.Path("dst/" + name), dir.Path("dst"), false));
    EXPECT_EQ(TempDir::ReadFile(dir.Path("dst/" + name)), "payload");
    ASSERT_TRUE(RealFileSystem().DeleteFile(dir.Path("dst/" + name), dir.Path("dst")));
    EXPECT_FALSE(TempDir::Exists(dir.Path("dst/" + name)));
}

TEST(CopyFile, ReplaceRules) {
    TempDir dir;
    const std::string source = dir.WriteFile("new.txt", "new");
    const std::string existing = dir.WriteFile("dst/existing.txt", "old");
    const std::string locked = dir.WriteFile("dst/locked.txt", "old");
    TempDir::SetMode(locked, 0444);
    dir.MakeFolder("dst/folder");
    FileSystem& fs = RealFileSystem();

    EXPECT_EQ(fs.CopyFile(source, existing, "", false).error, EEXIST);
    EXPECT_EQ(TempDir::ReadFile(existing), "old");
    EXPECT_EQ(fs.CopyFile(source, locked, "", true).error, EACCES);
    EXPECT_EQ(TempDir::ReadFile(locked), "old");
    EXPECT_EQ(StatOf(locked).st_mode & 07777, 0444u);
    EXPECT_EQ(fs.CopyFile(source, dir.Path("dst/folder"), "", true).error, EISDIR);
    EXPECT_EQ(fs.CopyFile(dir.Path("missing"), existing, "", true).error, ENOENT);
    ASSERT_TRUE(fs.CopyFile(source, existing, "", true));
    EXPECT_EQ(TempDir::ReadFile(existing), "new");
    EXPECT_EQ(TemporariesIn(dir.Path("dst")), 0);
}

TEST(CopyFile, ListingMeanwhileDoesNotRemoveTheCopyInProgress) {
    TempDir dir;
    const std::string source = dir.WriteFile("src.bin", std::string(9 << 20, 'q'));
    dir.MakeFolder("dst");
    int seen = 0;
    const Status status = RealFileSystem().CopyFile(
        source, dir.Path("dst/src.bin"), dir.path(), false, [&](int64_t, int64_t) {
            std::vector<EntryInfo> entries;
            RealFileSystem().ListFolder(dir.Path("dst"), entries, {.removeStaleTemporaries = true});
            seen += TemporariesIn(dir.Path("dst"));
            return true;
        });
    ASSERT_TRUE(status) << status.Message();
    EXPECT_GE(seen, 1);
    EXPECT_EQ(TempDir::ReadFile(dir.Path("dst/src.bin")).size(), 9u << 20);
}

TEST(CopyFile, CancelLeavesTargetAndNoTemporary) {
    TempDir dir;
    const std::string source = dir.WriteFile("src.bin", std::string(6 << 20, 'a'));
    const std::string target = dir.WriteFile("dst/src.bin", "previous");
    int calls = 0;
    const Status status = RealFileSystem().CopyFile(source, target, dir.path(), true,
                                                    [&](int64_t, int64_t) { return ++calls < 1; });
    EXPECT_EQ(status.error, ECANCELED);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(TempDir::ReadFile(target), "previous");
    EXPECT_EQ(TemporariesIn(dir.Path("dst")), 0);
}

// Between file systems the kernel may refuse to copy by itself: the blocks then go through
// read and write.
TEST(CopyFile, CopiesBetweenFileSystems) {
    const std::string other = "/dev/shm";
    struct stat here {
    }, there{};
    if (stat("/tmp", &here) != 0 || stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev || access(other.c_str(), W_OK) != 0) {
        GTEST_SKIP() << "needs " << other << " as another writable file system";
    }
    TempDir from(other);
    TempDir to;
    std::string bytes(5 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    const std::string source = from.WriteFile("f.bin", bytes, 1300000000, 7);
    int reports = 0;
    ASSERT_TRUE(RealFileSystem().CopyFile(source, to.Path("f.bin"), to.path(), false,
                                          [&](int64_t, int64_t) { return ++reports > 0; }));
    EXPECT_EQ(TempDir::ReadFile(to.Path("f.bin")), bytes);
    EXPECT_EQ(StatOf(to.Path("f.bin")).st_mtim.tv_nsec, 7);
    EXPECT_GE(reports, 2);
}

TEST(CopyFile, RefusesSpecialFilesWithoutOpeningThem) {
    TempDir dir;
    const std::string pipe = dir.MakeFifo("pipe");
    EXPECT_EQ(RealFileSystem().CopyFile(pipe, dir.Path("copy"), "", false).error, EINVAL);
    EXPECT_FALSE(TempDir::Exists(dir.Path("copy")));
}

}  // namespace
}  // namespace twinfold::platform

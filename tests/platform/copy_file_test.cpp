/*
 * Checks copying one file into a folder on the real file system. A failure names the side that
 * failed; bytes, mode, nanosecond time, links and holes are kept; and a copy in progress never
 * shows under its final name. The CopyWays suite copies through DescribeFolder and CopyIntoFolder
 * with the unnamed-file way forced on and off, so both ways of publishing a copy pass the same
 * checks. Tests use the progress callback to change the source mid-copy, list the target folder,
 * or cancel. After each copy they count leftover temporaries in the target folder.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/file_system_ops.h"
#include "platform/unique_fd.h"
#include "support/as_user.h"
#include "support/temp_dir.h"

namespace twinfold::platform {
namespace {

using testing::TempDir;

// Names in a folder that look like copies in progress.
int TemporariesIn(const std::string& folder) {
    // Adds IsTemporaryCopyName's bool as 0 or 1 for each entry; a folder that cannot be opened
    // counts 0.
    int count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* item = readdir(dir)) count += IsTemporaryCopyName(item->d_name);
        closedir(dir);
    }
    return count;
}

// Uses lstat, so a link reports its own mode and time, not its target's.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    // A failed lstat records a failure and returns the zeroed struct.
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// A failure says which side it came from: reading the source, or writing the target.
TEST(CopyFile, AFailureSaysWhetherTheSourceFailed) {
    // The permission cases need a non-root user, since root bypasses file modes.
    if (!testing::CanRunAsUser()) GTEST_SKIP() << testing::kRunAsUserNeedsRoot;
    TempDir dir;
    const std::string secret = dir.WriteFile("src/secret", "s");
    const std::string open = dir.WriteFile("src/open", "o");
    const std::string locked = dir.MakeFolder("locked");
    // The lambda runs as that user. Its string, empty when every case matched, comes back to the
    // test.
    const std::string failures = testing::RunAsUser(dir.path(), [&] {
        // secret loses all access, so reading it fails. locked allows no writes, so creating a
        // file in it fails.
        chmod(secret.c_str(), 0);
        chmod(locked.c_str(), 0555);
        struct Case {
            std::string source, target;
            int error;
            bool inSource;
        };
        const Case cases[] = {
            {secret, dir.Path("copy"), EACCES, true},
            {dir.Path("src/gone"), dir.Path("copy"), ENOENT, true},
            {open, locked + "/copy", EACCES, false},
        };
        std::string wrong;
        for (const Case& c : cases) {
            const Status status = RealFileSystem().CopyFile(c.source, c.target, "", false);
            // Each case must match both errno and inSource. A missing or unreadable source is the
            // source's failure; an unwritable folder is the target's.
            if (status.error != c.error || status.inSource != c.inSource)
                wrong += c.source + " -> " + c.target + ": " + status.Message() + "; ";
        }
        return wrong;
    });
    EXPECT_EQ(failures, "");
}

TEST(CopyFile, KeepsBytesModeAndNanosecondTime) {
    TempDir dir;
    std::string bytes(9 << 20, '\0');  // more than one block
    // The pattern shifts every 4096 bytes, so a block copied to the wrong place shows up as wrong
    // bytes.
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
    // The last report must be the full size, with done equal to total.
    EXPECT_EQ(reports.back().first, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(reports.back().second, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(TemporariesIn(dir.Path("dst")), 0);
}

TEST(CopyFile, CopiesALinkAsALinkWithItsOwnTime) {
    TempDir dir;
    const std::string link = dir.MakeLink("src/link", "../elsewhere/target");
    TempDir::SetMtime(link, 1400000000, 5);
    dir.MakeFolder("dst");
    // The link's target text is copied as it is, not followed, so the relative target need not
    // exist.
    ASSERT_TRUE(RealFileSystem().CopyFile(link, dir.Path("dst/link"), dir.path(), false));
    char target[64] = {};
    ASSERT_GT(readlink(dir.Path("dst/link").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../elsewhere/target");
    // StatOf uses lstat, so this is the link's own time, carried over to the copy.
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
    // Deleting by the same raw name works too.
    ASSERT_TRUE(RealFileSystem().DeleteFile(dir.Path("dst/" + name), dir.Path("dst")));
    EXPECT_FALSE(TempDir::Exists(dir.Path("dst/" + name)));
}

// The two ways a copy comes into being: an unnamed file linked into place, and a temporary
// name renamed over the target (where the file system makes no unnamed files).
class CopyWays : public ::testing::TestWithParam<bool> {
  protected:
    // Opens the folder and lets DescribeFolder fill in its details. It then overwrites
    // unnamedFiles with the parameter, so the parameter, not detection, chooses the way.
    Status Copy(const std::string& source, const std::string& folder, const std::string& name,
                bool replace, const CopyProgress& progress = nullptr) {
        UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        TargetFolder target;
        const Status described = DescribeFolder(fd.get(), target);
        // A folder that cannot be described fails before anything is written.
        if (!described) return described;
        target.unnamedFiles = GetParam();
        return CopyIntoFolder(source, target, name, replace, progress, clones_);
    }

    // Shared by every Copy call within one test.
    CloneMemory clones_;
};

INSTANTIATE_TEST_SUITE_P(Both, CopyWays, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(CopyWays, ReplaceRules) {
    TempDir dir;
    const std::string source = dir.WriteFile("new.txt", "new");
    TempDir::SetMode(source, 0640);
    TempDir::SetMtime(source, 1500000000, 42);
    const std::string dst = dir.MakeFolder("dst");
    const std::string existing = dir.WriteFile("dst/existing.txt", "old");
    const std::string locked = dir.WriteFile("dst/locked.txt", "old");
    TempDir::SetMode(locked, 0444);
    dir.MakeFolder("dst/folder");

    // Without replace, an existing name gives EEXIST and keeps its old bytes.
    EXPECT_EQ(Copy(source, dst, "existing.txt", false).error, EEXIST);
    EXPECT_EQ(TempDir::ReadFile(existing), "old");
    // A folder at the target name gives EISDIR, even with replace.
    EXPECT_EQ(Copy(source, dst, "folder", true).error, EISDIR);
    EXPECT_EQ(Copy(dir.Path("missing"), dst, "existing.txt", true).error, ENOENT);
    // The mirror's copies are the program's own: read-only ones are replaced all the same.
    ASSERT_TRUE(Copy(source, dst, "locked.txt", true));
    EXPECT_EQ(TempDir::ReadFile(locked), "new");
    // The copy takes the source's mode, 0640, not the old file's 0444.
    EXPECT_EQ(StatOf(locked).st_mode & 07777, 0640u);
    ASSERT_TRUE(Copy(source, dst, "existing.txt", true));
    EXPECT_EQ(TempDir::ReadFile(existing), "new");
    ASSERT_TRUE(Copy(source, dst, "fresh.txt", true));
    ASSERT_TRUE(Copy(source, dst, "fresher.txt", false));
    for (const char* name : {"existing.txt", "fresh.txt", "fresher.txt"}) {
        const struct stat st = StatOf(dir.Path("dst/") + name);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
        EXPECT_EQ(st.st_mtim.tv_nsec, 42) << name;
        // A link count of 1 shows that no temporary or second name stayed attached to the file.
        EXPECT_EQ(st.st_nlink, 1u) << name;
    }
    EXPECT_EQ(TemporariesIn(dst), 0);
}

// A copy in progress is never seen under its final name; an unnamed one is not seen at all,
// and a named one survives a listing of its folder meanwhile.
TEST_P(CopyWays, CopyInProgressIsNeitherPublishedNorRemovedByAListing) {
    TempDir dir;
    const std::string source = dir.WriteFile("src/src.bin", std::string(9 << 20, 'q'));
    const std::string dst = dir.MakeFolder("dst");
    int seen = 0;
    bool early = false;
    const Status status = Copy(source, dst, "src.bin", false, [&](int64_t, int64_t) {
        std::vector<EntryInfo> entries;
        // Lists dst mid-copy with stale-temporary removal on. A named temporary must survive,
        // because its copy is still running.
        RealFileSystem().ListFolder(
            dst, entries, {.removeStaleTemporaries = true, .sourceFolder = dir.Path("src")});
        seen += TemporariesIn(dst);
        early |= TempDir::Exists(dir.Path("dst/src.bin"));
        return true;
    });
    ASSERT_TRUE(status) << status.Message();
    // Only the named way shows a temporary during the copy; the unnamed way shows none.
    EXPECT_EQ(seen >= 1, !GetParam());
    // The final name never appears before the copy is done.
    EXPECT_FALSE(early);
    EXPECT_EQ(TempDir::ReadFile(dir.Path("dst/src.bin")).size(), 9u << 20);
    EXPECT_EQ(TemporariesIn(dst), 0);
}

// A source written to during its copy must not leave a copy that looks current but holds
// bytes of two versions: it is copied again, or fails when it keeps changing.
TEST_P(CopyWays, SourceChangedDuringTheCopy) {
    // In the first case, (6 << 20) - 1 bytes plus one digit keeps the original 6 MiB size, so only
    // the content and time show the change.
    const struct Case {
        const char* name;
        int changes;  // how many progress calls change the source
        std::string later;
        bool copied;
    } cases[] = {
        {"rewritten once, same size", 1, std::string((6 << 20) - 1, 'b'), true},
        {"shrunk once", 1, "short", true},
        {"keeps changing", 1000, std::string(6 << 20, 'c'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string source = dir.WriteFile("src.bin", std::string(6 << 20, 'a'));
        TempDir::SetMtime(source, 1500000000);
        const std::string dst = dir.MakeFolder("dst");
        const std::string target = dir.WriteFile("dst/src.bin", "previous");
        int changes = 0;
        const Status status = Copy(source, dst, "src.bin", true, [&](int64_t, int64_t) {
            // Each of the first c.changes progress calls rewrites the source with new bytes, a
            // later time and a new digit suffix.
            if (changes < c.changes) {
                dir.WriteFile("src.bin", c.later + std::to_string(changes % 10),
                              1500000002 + changes, changes);
                changes += 1;
            }
            return true;
        });
        if (c.copied) {
            ASSERT_TRUE(status) << status.Message();
            EXPECT_EQ(TempDir::ReadFile(target), TempDir::ReadFile(source));
            const struct stat copy = StatOf(target);
            const struct stat now = StatOf(source);
            EXPECT_EQ(copy.st_size, now.st_size);
            // The copy must match the source's final version, time included.
            EXPECT_EQ(copy.st_mtim.tv_sec, now.st_mtim.tv_sec);
        } else {
            // A source still changing after the copy's tries gives EBUSY and leaves the old
            // target.
            EXPECT_EQ(status.error, EBUSY);
            EXPECT_EQ(TempDir::ReadFile(target), "previous");
        }
        EXPECT_EQ(TemporariesIn(dst), 0);
    }
}

// Holes stay holes, as cp -a keeps them: data at the start and in the middle, a hole at the
// end.
TEST_P(CopyWays, KeepsTheHolesOfASparseFile) {
    TempDir dir;
    const std::string source = dir.Path("sparse.bin");
    constexpr off_t kSize = 24 << 20;
    constexpr off_t kMiddle = 9 << 20;
    const std::string data(4096, 'd');
    {
        UniqueFd fd(open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        ASSERT_TRUE(fd.valid());
        ASSERT_EQ(pwrite(fd.get(), data.data(), data.size(), 0), 4096);
        ASSERT_EQ(pwrite(fd.get(), data.data(), data.size(), kMiddle), 4096);
        // Extending to 24 MiB leaves everything after the middle block as a hole.
        ASSERT_EQ(ftruncate(fd.get(), kSize), 0);
    }
    // If the file system allocated the whole size, there are no holes to check.
    if (StatOf(source).st_blocks * 512 >= kSize) GTEST_SKIP() << "no holes on this file system";
    const std::string dst = dir.MakeFolder("dst");
    ASSERT_TRUE(Copy(source, dst, "sparse.bin", false));
    const struct stat copy = StatOf(dir.Path("dst/sparse.bin"));
    EXPECT_EQ(copy.st_size, kSize);
    // Under 1 MiB allocated for a 24 MiB file means the holes were not filled in.
    EXPECT_LT(copy.st_blocks * 512, 1 << 20);
    UniqueFd fd(open(dir.Path("dst/sparse.bin").c_str(), O_RDONLY | O_CLOEXEC));
    // Reads both data blocks, plus the block just before the middle one and the last block, both
    // of which must be zero.
    for (const off_t at : {off_t{0}, kMiddle, kMiddle - 4096, kSize - 4096}) {
        std::string read(4096, '?');
        ASSERT_EQ(pread(fd.get(), read.data(), read.size(), at), 4096);
        EXPECT_EQ(read, at == 0 || at == kMiddle ? data : std::string(4096, '\0')) << at;
    }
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
    // The existing target is untouched and the partial copy is removed.
    EXPECT_EQ(TempDir::ReadFile(target), "previous");
    EXPECT_EQ(TemporariesIn(dir.Path("dst")), 0);
}

// Between file systems the kernel may refuse to copy by itself: the blocks then go through
// read and write.
TEST(CopyFile, CopiesBetweenFileSystems) {
    const std::string other = "/dev/shm";
    struct stat here {
    }, there{};
    // Runs only when /dev/shm sits on a different device from /tmp and is writable.
    if (stat("/tmp", &here) != 0 || stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev || access(other.c_str(), W_OK) != 0) {
        GTEST_SKIP() << "needs " << other << " as another writable file system";
    }
    TempDir from(other);
    TempDir to;
    std::string bytes(5 << 20, '\0');
    // The pattern repeats every 251 bytes, which does not line up with power-of-two block sizes.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    const std::string source = from.WriteFile("f.bin", bytes, 1300000000, 7);
    int reports = 0;
    ASSERT_TRUE(RealFileSystem().CopyFile(source, to.Path("f.bin"), to.path(), false,
                                          [&](int64_t, int64_t) { return ++reports > 0; }));
    EXPECT_EQ(TempDir::ReadFile(to.Path("f.bin")), bytes);
    EXPECT_EQ(StatOf(to.Path("f.bin")).st_mtim.tv_nsec, 7);
    // At least two reports: progress arrives in parts, not only at the end.
    EXPECT_GE(reports, 2);
}

TEST(CopyFile, RefusesSpecialFilesWithoutOpeningThem) {
    TempDir dir;
    const std::string pipe = dir.MakeFifo("pipe");
    // A FIFO is refused with EINVAL; opening it for reading could block while waiting for a
    // writer.
    EXPECT_EQ(RealFileSystem().CopyFile(pipe, dir.Path("copy"), "", false).error, EINVAL);
    EXPECT_FALSE(TempDir::Exists(dir.Path("copy")));
}

}  // namespace
}  // namespace twinfold::platform

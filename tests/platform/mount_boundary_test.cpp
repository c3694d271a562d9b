// Deletes stay on the drive they start on, and a drive's own root entries are never listed.
// These run on real mounts (an ext4 image on a loop device, a bind mount) and are skipped
// without root.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file_system.h"
#include "support/scoped_mount.h"
#include "support/temp_dir.h"

namespace twinfold::platform {
namespace {

using testing::ScopedMount;
using testing::TempDir;

std::vector<std::string> Names(const std::string& folder) {
    std::vector<EntryInfo> entries;
    EXPECT_TRUE(RealFileSystem().ListFolder(folder, entries));
    std::vector<std::string> names;
    for (const EntryInfo& entry : entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(MountedDrive, ATreeDeleteNeverEntersAMountedDriveAndKeepsItsParents) {
    TempDir dir;
    dir.WriteFile("tree/gone.txt", "x");
    dir.WriteFile("tree/sub/gone.txt", "x");
    const std::string stick = dir.MakeFolder("tree/mnt/stick");
    dir.WriteFile("outside/keep.txt", "keep");
    const std::string bound = dir.MakeFolder("tree/bound");
    std::string why;
    auto drive = ScopedMount::Ext4(stick, why);
    if (!drive) GTEST_SKIP() << why;
    auto bind = ScopedMount::Bind(dir.Path("outside"), bound, why);
    if (!bind) GTEST_SKIP() << why;
    const std::string photo = stick + "/photos/one.jpg";
    dir.WriteFile("tree/mnt/stick/photos/one.jpg", "photo");
    FileSystem& fs = RealFileSystem();

    // The listing tells mount points from plain folders.
    std::vector<EntryInfo> entries;
    ASSERT_TRUE(fs.ListFolder(dir.Path("tree"), entries));
    for (const EntryInfo& entry : entries) EXPECT_EQ(entry.mountPoint, entry.name == "bound");

    const Status deleted = fs.DeleteFolderTree(dir.Path("tree"), dir.path());
    EXPECT_EQ(deleted.error, kMountedDriveError);
    EXPECT_EQ(TempDir::ReadFile(photo), "photo");
    EXPECT_EQ(TempDir::ReadFile(dir.Path("outside/keep.txt")), "keep");
    EXPECT_EQ(Names(dir.Path("tree")), (std::vector<std::string>{"bound", "mnt"}));
    const std::vector<std::string> mounts = fs.MountPointsWithin(dir.Path("tree"));
    EXPECT_NE(std::find(mounts.begin(), mounts.end(), stick), mounts.end());
    EXPECT_NE(std::find(mounts.begin(), mounts.end(), bound), mounts.end());

    // Started on the mount point itself: the drive is its contents, so nothing goes.
    EXPECT_EQ(fs.DeleteFolderTree(stick, dir.path()).error, kMountedDriveError);
    EXPECT_EQ(TempDir::ReadFile(photo), "photo");
}

// Only what is really the drive's own is left out at its root, and it is named to the caller;
// a user's folder of such a name is listed.
TEST(MountedDrive, OnlyTheDrivesOwnRootEntriesAreLeftOut) {
    TempDir dir;
    const std::string stick = dir.MakeFolder("stick");
    std::string why;
    auto drive = ScopedMount::Ext4(stick, why);
    if (!drive) GTEST_SKIP() << why;
    for (const char* name : {".Trash", ".Trash-0", ".Trash-1000", ".Trash-x", "data"})
        dir.MakeFolder(std::string("stick/") + name);
    dir.WriteFile("stick/.Trash-7", "a file, not a trash");
    // Below the root the same names are the user's own.
    dir.MakeFolder("stick/data/lost+found");
    dir.MakeFolder("stick/data/.Trash-0");
    EXPECT_EQ(Names(stick + "/data"), (std::vector<std::string>{".Trash-0", "lost+found"}));

    struct Case {
        const char* what;
        uint32_t trashMode;    // of .Trash
        uid_t lostFoundOwner;  // of lost+found, made by mkfs as root's
        std::vector<std::string> listed;
        std::vector<std::string> leftOut;
    };
    const Case cases[] = {
        {"the drive's",
         01777,
         0,
         {".Trash-7", ".Trash-x", "data"},
         {".Trash", ".Trash-0", ".Trash-1000", "lost+found"}},
        {"the user's",
         0755,
         1000,
         {".Trash", ".Trash-7", ".Trash-x", "data", "lost+found"},
         {".Trash-0", ".Trash-1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod((stick + "/.Trash").c_str(), c.trashMode), 0);
        ASSERT_EQ(lchown((stick + "/lost+found").c_str(), c.lostFoundOwner, 0), 0);
        std::vector<EntryInfo> entries;
        std::vector<std::string> leftOut;
        ListOptions options;
        options.driveOwnLeftOut = &leftOut;
        ASSERT_TRUE(RealFileSystem().ListFolder(stick, entries, options));
        std::vector<std::string> names;
        for (const EntryInfo& entry : entries) names.push_back(entry.name);
        std::sort(names.begin(), names.end());
        std::sort(leftOut.begin(), leftOut.end());
        EXPECT_EQ(names, c.listed);
        EXPECT_EQ(leftOut, c.leftOut);
    }
}

}  // namespace
}  // namespace twinfold::platform

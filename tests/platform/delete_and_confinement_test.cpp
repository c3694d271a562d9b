/*
 * Tests for the real file system's deleting and writing calls, most of which take a `within`
 * folder that bounds where they may act. A TempDir builds a scratch tree for each test, and
 * RealFileSystem() acts on that tree. The checks then read the tree back through TempDir or plain
 * stat. A failure comes back as a Status that tests false, carries an errno value in `error`, and
 * gives Message() for the log. The confinement test swaps a folder for a link and expects every
 * writing call to stop at it, and to write nothing outside.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace twinfold::platform {
namespace {

using testing::TempDir;

TEST(DeleteFolderTree, RemovesReadOnlyFoldersAndLinksButNotTheirTargets) {
    TempDir dir;
    const std::string keep = dir.WriteFile("outside/keep.txt", "keep");
    dir.WriteFile("tree/a/deep/file.txt", "x");
    dir.WriteFile("tree/.hidden/file", "x");
    // Links to a folder and to a file outside the tree: deleting must remove the links themselves
    // and leave outside/keep.txt, which is checked at the end.
    dir.MakeLink("tree/a/to-outside", dir.Path("outside"));
    dir.MakeLink("tree/a/to-file", keep);
    // A FIFO is neither file nor folder, yet it must go with the rest.
    dir.MakeFifo("tree/pipe");
    dir.WriteFile("tree/locked/inner.txt", "x");
    // Modes 0444 and 0555 take write permission from the file and its folder. Mode 0 on
    // tree/a/deep leaves it unreadable as well. The whole tree is still expected gone, so deletion
    // has to cope with folders it cannot list or change as found.
    TempDir::SetMode(dir.Path("tree/locked/inner.txt"), 0444);
    TempDir::SetMode(dir.Path("tree/locked"), 0555);
    TempDir::SetMode(dir.Path("tree/a/deep"), 0);
    // A two-byte raw name, given with an explicit length because it is not text, must be deleted
    // like any other name.
    dir.WriteFile("tree/" + std::string("\xff\xfe", 2), "odd name");

    // The second argument is the `within` bound; the tree sits strictly below it.
    const Status status = RealFileSystem().DeleteFolderTree(dir.Path("tree"), dir.path());
    EXPECT_TRUE(status) << status.Message();
    EXPECT_FALSE(TempDir::Exists(dir.Path("tree")));
    EXPECT_EQ(TempDir::ReadFile(keep), "keep");
}

TEST(DeleteFolderTree, MissingFolderIsDoneAndALinkIsNotEntered) {
    TempDir dir;
    dir.WriteFile("outside/keep.txt", "keep");
    dir.MakeLink("link", dir.Path("outside"));
    // A folder that does not exist counts as already deleted, so the call succeeds.
    EXPECT_TRUE(RealFileSystem().DeleteFolderTree(dir.Path("missing"), dir.path()));
    // A path whose last step is a link is refused with ELOOP rather than followed, so the folder
    // it points to survives.
    EXPECT_EQ(RealFileSystem().DeleteFolderTree(dir.Path("link"), dir.path()).error, ELOOP);
    EXPECT_TRUE(TempDir::Exists(dir.Path("outside/keep.txt")));
}

TEST(DeleteFile, RemovesTheLinkNotItsTarget) {
    TempDir dir;
    const std::string target = dir.WriteFile("target.txt", "t");
    const std::string link = dir.MakeLink("m/link", target);
    // Deleting a link removes only the link entry; `within` here is the link's own folder m.
    ASSERT_TRUE(RealFileSystem().DeleteFile(link, dir.Path("m")));
    EXPECT_FALSE(TempDir::Exists(link));
    EXPECT_TRUE(TempDir::Exists(target));
}

// Every writing operation below `within` refuses to pass a link on the way (ELOOP) and a path
// that is not below `within` (EXDEV), and writes nothing outside.
TEST(Confinement, LinksOnTheWayAndPathsOutsideAreRefused) {
    TempDir dir;
    const std::string outside = dir.MakeFolder("outside");
    dir.WriteFile("outside/victim.txt", "victim");
    const std::string source = dir.WriteFile("source.txt", "new");
    const std::string mirror = dir.MakeFolder("mirror");
    dir.MakeLink("mirror/sub", outside);  // a folder swapped for a link
    FileSystem& fs = RealFileSystem();
    const std::string viaLink = mirror + "/sub/victim.txt";

    // Each call below has to cross mirror/sub, the link, on the way. The copy is refused with
    // ELOOP whether its fourth argument is true or false.
    EXPECT_EQ(fs.CopyFile(source, viaLink, mirror, true).error, ELOOP);
    EXPECT_EQ(fs.CopyFile(source, mirror + "/sub/new.txt", mirror, false).error, ELOOP);
    EXPECT_EQ(fs.DeleteFile(viaLink, mirror).error, ELOOP);
    EXPECT_EQ(fs.MakeFolder(mirror + "/sub/new/deeper", mirror).error, ELOOP);
    EXPECT_EQ(fs.SetAttributes(viaLink, mirror, 0600, 1, 0).error, ELOOP);
    EXPECT_EQ(fs.DeleteFolderTree(mirror + "/sub/x", mirror).error, ELOOP);
    EXPECT_EQ(fs.RemoveFolder(mirror + "/sub/x", mirror).error, ELOOP);
    EXPECT_EQ(fs.Rename(viaLink, mirror + "/taken.txt", mirror).error, ELOOP);
    // Even as the last step, a link is not accepted as an already existing folder.
    EXPECT_EQ(fs.MakeFolder(mirror + "/sub", mirror).error, ELOOP);

    // Paths that end up outside `mirror` get EXDEV.
    EXPECT_EQ(fs.CopyFile(source, outside + "/new.txt", mirror, false).error, EXDEV);
    // A `..` step that climbs out is caught, even though the text begins with the mirror path.
    EXPECT_EQ(fs.DeleteFile(mirror + "/../outside/victim.txt", mirror).error, EXDEV);
    // `within` itself is not below `within`, so the mirror cannot be deleted as a whole.
    EXPECT_EQ(fs.DeleteFolderTree(mirror, mirror).error, EXDEV);
    // "mirrorx" shares the mirror path as a text prefix but is a sibling folder, so being below is
    // judged by whole path steps.
    EXPECT_EQ(fs.DeleteFile(mirror + "x/file", mirror).error, EXDEV);

    // Nothing leaked out: the outside folder still holds only victim.txt, with its content, and
    // its mode is 0644 rather than the 0600 asked for through the link.
    std::vector<EntryInfo> entries;
    ASSERT_TRUE(fs.ListFolder(outside, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(TempDir::ReadFile(outside + "/victim.txt"), "victim");
    struct stat st;
    ASSERT_EQ(stat((outside + "/victim.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(MakeFolder, CreatesParentsAndAcceptsExistingFolders) {
    TempDir dir;
    FileSystem& fs = RealFileSystem();
    ASSERT_TRUE(fs.MakeFolder(dir.Path("a/b/c"), dir.path()));
    // A trailing slash on a folder that now exists still succeeds: existing folders count as done.
    EXPECT_TRUE(fs.MakeFolder(dir.Path("a/b/c/"), dir.path()));
    // An empty `within` is accepted here, and the parents are still made.
    ASSERT_TRUE(fs.MakeFolder(dir.Path("x/y"), ""));
    EntryInfo info;
    ASSERT_TRUE(fs.Lstat(dir.Path("x/y"), info));
    EXPECT_EQ(info.kind, EntryKind::Folder);
    dir.WriteFile("file", "");
    // An existing file of that name gives EEXIST, and a file used as a parent step gives ENOTDIR.
    EXPECT_EQ(fs.MakeFolder(dir.Path("file"), dir.path()).error, EEXIST);
    EXPECT_EQ(fs.MakeFolder(dir.Path("file/sub"), dir.path()).error, ENOTDIR);
}

TEST(SetAttributes, SetsModeAndTimeOfFilesAndFolders) {
    TempDir dir;
    const std::string file = dir.WriteFile("d/f", "");
    FileSystem& fs = RealFileSystem();
    // Mode, seconds and nanoseconds are set in one call; the nanosecond value 42 must come back
    // exactly.
    ASSERT_TRUE(fs.SetAttributes(file, dir.path(), 0640, 1234567890, 42));
    ASSERT_TRUE(fs.SetAttributes(dir.Path("d"), dir.path(), 0750, 1000000000, 0));
    EntryInfo info;
    ASSERT_TRUE(fs.Lstat(file, info));
    EXPECT_EQ(info.mode, 0640u);
    EXPECT_EQ(info.mtimeSec, 1234567890);
    EXPECT_EQ(info.mtimeNsec, 42);
    ASSERT_TRUE(fs.Lstat(dir.Path("d"), info));
    EXPECT_EQ(info.mode, 0750u);
    EXPECT_EQ(info.mtimeSec, 1000000000);
}

TEST(Rename, MovesButNeverReplaces) {
    TempDir dir;
    const std::string a = dir.WriteFile("a", "a");
    const std::string b = dir.WriteFile("b", "b");
    FileSystem& fs = RealFileSystem();
    // Rename never replaces an existing target: it returns EEXIST, and b keeps its content.
    EXPECT_EQ(fs.Rename(a, b, dir.path()).error, EEXIST);
    EXPECT_EQ(TempDir::ReadFile(b), "b");
    ASSERT_TRUE(fs.Rename(a, dir.Path("sub-less-c"), dir.path()));
    EXPECT_FALSE(TempDir::Exists(a));
    EXPECT_EQ(TempDir::ReadFile(dir.Path("sub-less-c")), "a");
}

TEST(FreeSpace, UsesTheNearestExistingFolder) {
    TempDir dir;
    int64_t bytes = -1;
    // None of not/yet/there exists, so the figure comes from the nearest folder that does.
    ASSERT_TRUE(RealFileSystem().FreeSpace(dir.Path("not/yet/there"), bytes));
    EXPECT_GE(bytes, 0);
    // MountPointOf also accepts a path that is not there yet, and answers with the mount of its
    // existing ancestor.
    EXPECT_EQ(RealFileSystem().MountPointOf(dir.Path("not/yet")),
              RealFileSystem().MountPointOf(dir.path()));
}

}  // namespace
}  // namespace twinfold::platform

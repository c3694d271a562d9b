// Folders resolved once and written into by name: the same confinement and the same copy
// rules as the operations that take whole paths.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace twinfold::platform {
namespace {

using testing::TempDir;

// Uses lstat, so a link describes itself, not its target. On failure the expectation is recorded
// and a zeroed struct is returned, so later checks fail instead of reading indeterminate fields.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(FolderHandle, OpeningFollowsTheConfinementRules) {
    TempDir dir;
    const std::string outside = dir.MakeFolder("outside");
    const std::string mirror = dir.MakeFolder("mirror");
    dir.MakeFolder("mirror/a/b");
    dir.WriteFile("mirror/file", "f");
    dir.MakeLink("mirror/link", outside);
    dir.MakeLink("mirror/a/b/deeper-link", outside);
    dir.MakeLink("linked-mirror", mirror);
    FileSystem& fs = RealFileSystem();

    // A link below `within` is refused with ELOOP, and so is a link as the last step, even with an
    // empty bound. linked-mirror opens because it is the named top itself. A file gives ENOTDIR
    // and a missing name ENOENT. A path outside, whether direct or by `..`, gives EXDEV.
    const struct {
        std::string path;
        std::string within;
        int error;  // 0: opens
    } cases[] = {
        {mirror, mirror, 0},  // the top folder itself
        {mirror + "/a/b/", mirror, 0},
        {dir.Path("linked-mirror"), dir.Path("linked-mirror"), 0},  // named by the user
        {dir.Path("linked-mirror/a"), dir.Path("linked-mirror"), 0},
        {mirror + "/link", mirror, ELOOP},
        {mirror + "/link/x", mirror, ELOOP},
        {mirror + "/a/b/deeper-link", mirror, ELOOP},
        {mirror + "/link", "", ELOOP},  // the last step is never followed
        {mirror + "/file", mirror, ENOTDIR},
        {mirror + "/missing", mirror, ENOENT},
        {outside, mirror, EXDEV},
        {mirror + "/../outside", mirror, EXDEV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " within " + c.within);
        std::unique_ptr<FolderHandle> handle;
        const Status status = fs.OpenFolder(c.path, c.within, handle);
        EXPECT_EQ(status.error, c.error) << status.Message();
        // A handle is set exactly when the call succeeds and stays null on every failure.
        EXPECT_EQ(handle != nullptr, c.error == 0);
    }

    std::unique_ptr<FolderHandle> top;
    ASSERT_TRUE(fs.OpenFolder(mirror, mirror, top));
    // OpenSubfolder takes one plain name: `..`, a name with a slash and the empty name are EINVAL.
    // A link or a file among the entries gives the same errors as OpenFolder.
    for (const auto& [name, error] : std::vector<std::pair<std::string, int>>{{"a", 0},
                                                                              {"link", ELOOP},
                                                                              {"file", ENOTDIR},
                                                                              {"..", EINVAL},
                                                                              {"a/b", EINVAL},
                                                                              {"", EINVAL}}) {
        SCOPED_TRACE(name);
        std::unique_ptr<FolderHandle> child;
        EXPECT_EQ(fs.OpenSubfolder(*top, name, child).error, error);
    }
    std::unique_ptr<FolderHandle> a;
    ASSERT_TRUE(fs.OpenSubfolder(*top, "a", a));
    // The child's path is its parent's path plus the name, and it keeps the parent's bound. PathOf
    // joins a further name, so "x" gives mirror + "/a/x".
    EXPECT_EQ(a->path(), mirror + "/a");
    EXPECT_EQ(a->within(), mirror);
    EXPECT_EQ(a->PathOf("x"), mirror + "/a/x");
}

TEST(FolderHandle, CopiesIntoTheFolderByNameWithTheRulesOfCopyFile) {
    TempDir dir;
    // The source gets an mtime of 1500000001 s and 123 ns, then mode 0640; the copy has to carry
    // all three.
    const std::string source = dir.WriteFile("src/new.txt", "new", 1500000001, 123);
    TempDir::SetMode(source, 0640);
    // A relative link whose target need not exist; it is copied as a link rather than followed.
    const std::string link = dir.MakeLink("src/link", "../somewhere");
    dir.WriteFile("dst/existing.txt", "old");
    const std::string locked = dir.WriteFile("dst/locked.txt", "old");
    TempDir::SetMode(locked, 0444);
    dir.MakeFolder("dst/folder");
    FileSystem& fs = RealFileSystem();
    std::unique_ptr<FolderHandle> folder;
    ASSERT_TRUE(fs.OpenFolder(dir.Path("dst"), dir.path(), folder));

    ASSERT_TRUE(fs.CopyFileInto(source, *folder, "copy.txt", false));
    EXPECT_EQ(TempDir::ReadFile(dir.Path("dst/copy.txt")), "new");
    const struct stat st = StatOf(dir.Path("dst/copy.txt"));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000001);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123);
    ASSERT_TRUE(fs.CopyFileInto(link, *folder, "link", false));
    EXPECT_TRUE(S_ISLNK(StatOf(dir.Path("dst/link")).st_mode));

    // Without the replace flag, an existing name gives EEXIST and keeps its old content.
    EXPECT_EQ(fs.CopyFileInto(source, *folder, "existing.txt", false).error, EEXIST);
    EXPECT_EQ(TempDir::ReadFile(dir.Path("dst/existing.txt")), "old");
    // With replace, even a 0444 file is overwritten, and the result takes the source's mode 0640
    // instead of the old 0444.
    ASSERT_TRUE(fs.CopyFileInto(source, *folder, "locked.txt", true));
    EXPECT_EQ(TempDir::ReadFile(locked), "new");
    EXPECT_EQ(StatOf(locked).st_mode & 07777, 0640u);
    // A folder is never replaced by a file, even with replace set: EISDIR.
    EXPECT_EQ(fs.CopyFileInto(source, *folder, "folder", true).error, EISDIR);
    // A name with a `..` step is EINVAL before anything is written, so nothing lands in the
    // parent.
    EXPECT_EQ(fs.CopyFileInto(source, *folder, "../escaped.txt", true).error, EINVAL);
    EXPECT_FALSE(TempDir::Exists(dir.Path("escaped.txt")));
    // A refused copy leaves the name usable, so a later replacing copy still succeeds.
    ASSERT_TRUE(fs.CopyFileInto(source, *folder, "existing.txt", true));
    EXPECT_EQ(TempDir::ReadFile(dir.Path("dst/existing.txt")), "new");

    int names = 0;  // copy.txt, link, existing.txt, locked.txt, folder: no temporary left
    if (DIR* listing = opendir(dir.Path("dst").c_str())) {
        while (const dirent* item = readdir(listing)) names += item->d_name[0] != '.';
        closedir(listing);
    }
    EXPECT_EQ(names, 5);
}

TEST(FolderHandle, MakesSubfoldersAndSetsAttributesByName) {
    TempDir dir;
    const std::string outside = dir.MakeFolder("outside");
    dir.MakeFolder("dst/existing");
    dir.WriteFile("dst/file", "f");
    dir.MakeLink("dst/link", outside);
    FileSystem& fs = RealFileSystem();
    std::unique_ptr<FolderHandle> folder;
    ASSERT_TRUE(fs.OpenFolder(dir.Path("dst"), dir.path(), folder));

    // "new" is made, and "existing" succeeds without being made. A link gives ELOOP and a file
    // EEXIST; a `..` name or a name with a slash gives EINVAL.
    const struct {
        std::string name;
        int error;
        bool created;
    } cases[] = {
        {"new", 0, true},        {"existing", 0, false}, {"link", ELOOP, false},
        {"file", EEXIST, false}, {"..", EINVAL, false},  {"a/b", EINVAL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `created` starts as the opposite of the expected value, so every case shows the call
        // wrote it.
        bool created = !c.created;
        EXPECT_EQ(fs.MakeSubfolder(*folder, c.name, created).error, c.error);
        EXPECT_EQ(created, c.created);
    }
    // Only "new" was actually made.
    EXPECT_TRUE(S_ISDIR(StatOf(dir.Path("dst/new")).st_mode));
    EXPECT_FALSE(TempDir::Exists(outside + "/a"));

    // Attributes are set by name inside the open folder; the 7 ns value checks that nanoseconds
    // survive.
    ASSERT_TRUE(fs.SetAttributesIn(*folder, "new", 0750, 1000000000, 7));
    ASSERT_TRUE(fs.SetAttributesIn(*folder, "file", 0600, 1100000000, 0));
    EXPECT_EQ(StatOf(dir.Path("dst/new")).st_mode & 07777, 0750u);
    EXPECT_EQ(StatOf(dir.Path("dst/new")).st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(StatOf(dir.Path("dst/new")).st_mtim.tv_nsec, 7);
    EXPECT_EQ(StatOf(dir.Path("dst/file")).st_mode & 07777, 0600u);
    const struct stat before = StatOf(outside);
    // A `..` name is EINVAL, so the call cannot reach the outside folder.
    EXPECT_EQ(fs.SetAttributesIn(*folder, "../outside", 0700, 1, 0).error, EINVAL);
    ASSERT_TRUE(fs.SetAttributesIn(*folder, "link", 0700, 1200000000, 0));  // the link's own time
    EXPECT_EQ(StatOf(dir.Path("dst/link")).st_mtim.tv_sec, 1200000000);
    // The link's target keeps its mode and time: the change went to the link only, not through it.
    EXPECT_EQ(StatOf(outside).st_mode, before.st_mode);
    EXPECT_EQ(StatOf(outside).st_mtim.tv_sec, before.st_mtim.tv_sec);
}

// The handle means the folder that was resolved: swapping its path for a link afterwards does
// not lead a copy elsewhere.
TEST(FolderHandle, KeepsWritingIntoTheResolvedFolderNotThroughALinkSwappedIn) {
    TempDir dir;
    const std::string outside = dir.MakeFolder("outside");
    const std::string source = dir.WriteFile("new.txt", "new");
    dir.MakeFolder("mirror/sub");
    FileSystem& fs = RealFileSystem();
    std::unique_ptr<FolderHandle> sub;
    ASSERT_TRUE(fs.OpenFolder(dir.Path("mirror/sub"), dir.Path("mirror"), sub));
    // After the folder is opened, it is moved away and a link to outside takes its old path.
    ASSERT_EQ(rename(dir.Path("mirror/sub").c_str(), dir.Path("moved").c_str()), 0);
    dir.MakeLink("mirror/sub", outside);

    // The copy goes by the handle into the moved folder, not along the path the link now holds.
    ASSERT_TRUE(fs.CopyFileInto(source, *sub, "new.txt", false));
    EXPECT_EQ(TempDir::ReadFile(dir.Path("moved/new.txt")), "new");
    EXPECT_FALSE(TempDir::Exists(outside + "/new.txt"));
    std::unique_ptr<FolderHandle> again;
    // Opening by path again meets the link and gets ELOOP.
    EXPECT_EQ(fs.OpenFolder(dir.Path("mirror/sub"), dir.Path("mirror"), again).error, ELOOP);
}

// Owner and group are those of the source, whether or not they are the process's own.
TEST(FolderHandle, CopyKeepsTheSourcesOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only a privileged process may give files away";
    TempDir dir;
    const std::string mine = dir.WriteFile("src/mine", "m");
    const std::string theirs = dir.WriteFile("src/theirs", "t");
    // Arbitrary user and group numbers, different from the root process's own.
    ASSERT_EQ(chown(theirs.c_str(), 4321, 8765), 0);
    const std::string folder = dir.MakeFolder("dst");
    ASSERT_EQ(chown(folder.c_str(), 0, 8765), 0);  // new entries take the process's group...
    ASSERT_EQ(chmod(folder.c_str(), 02755), 0);    // ...or, set-group-ID, the folder's
    FileSystem& fs = RealFileSystem();
    std::unique_ptr<FolderHandle> handle;
    ASSERT_TRUE(fs.OpenFolder(folder, dir.path(), handle));
    // Had the copy taken the set-group-ID folder's group, "mine" would show group 8765. Matching
    // its source's group (unless that is also 8765) shows the group is copied from the source.
    ASSERT_TRUE(fs.CopyFileInto(mine, *handle, "mine", false));
    ASSERT_TRUE(fs.CopyFileInto(theirs, *handle, "theirs", false));
    EXPECT_EQ(StatOf(dir.Path("dst/mine")).st_uid, StatOf(mine).st_uid);
    EXPECT_EQ(StatOf(dir.Path("dst/mine")).st_gid, StatOf(mine).st_gid);
    // The foreign owner and group come across too, which only a privileged process can set.
    EXPECT_EQ(StatOf(dir.Path("dst/theirs")).st_uid, 4321u);
    EXPECT_EQ(StatOf(dir.Path("dst/theirs")).st_gid, 8765u);
}

}  // namespace
}  // namespace twinfold::platform

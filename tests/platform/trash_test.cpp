/*
 * Checks MoveToTrash against the freedesktop trash layout. An entry moves to files/, and info/
 * gets a matching .trashinfo holding the percent-encoded original path and a deletion time. A name
 * already in the trash gets a number. A file on another file system goes to that file system's
 * top-folder trash. XDG_DATA_HOME is pointed at a temporary folder, so the home trash made here is
 * the test's own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "platform/file_system.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace twinfold::platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// Same device ID means same file system; a failed stat of either path gives false.
bool SameFileSystem(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// regex_match must cover the whole text, so the info file may hold only these three newline-ended
// lines. The date must be seconds-precise with no zone.
void ExpectInfo(const std::string& infoFile, const std::string& recordedPath) {
    const std::string text = TempDir::ReadFile(infoFile);
    const std::regex pattern(
        "\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, pattern)) << text;
    EXPECT_EQ(match[1].str(), recordedPath);
}

TEST(MoveToTrash, HomeTrashGetsTheEntryAndItsInfo) {
    TempDir data;
    TempDir dir;
    ScopedEnv dataHome("XDG_DATA_HOME", data.path());
    const std::string trash = data.Path("Trash");
    const std::string first = dir.WriteFile("a b/report%.txt", "first");
    // A name with a byte that is not UTF-8 shows up encoded as %FF in the recorded path.
    const std::string odd = dir.WriteFile(std::string("a b/\xff.txt", 9), "odd");
    dir.WriteFile("a b/folder/inner", "inner");
    FileSystem& fs = RealFileSystem();

    ASSERT_TRUE(fs.MoveToTrash(first));
    dir.WriteFile("a b/report%.txt", "second");
    // The same name trashed again becomes report%.2.txt in the trash, with the number before the
    // extension; the first copy is kept.
    ASSERT_TRUE(fs.MoveToTrash(first));
    ASSERT_TRUE(fs.MoveToTrash(odd));
    // The trailing slash is dropped, so the folder is trashed under its own name.
    ASSERT_TRUE(fs.MoveToTrash(dir.Path("a b/folder/")));

    EXPECT_FALSE(TempDir::Exists(first));
    EXPECT_FALSE(TempDir::Exists(dir.Path("a b/folder")));
    EXPECT_EQ(TempDir::ReadFile(trash + "/files/report%.txt"), "first");
    EXPECT_EQ(TempDir::ReadFile(trash + "/files/report%.2.txt"), "second");
    EXPECT_EQ(TempDir::ReadFile(trash + "/files/folder/inner"), "inner");
    const std::string encodedFolder = dir.path() + "/a%20b";
    // Both copies record the same original path: the space becomes %20 and the literal % becomes
    // %25, while file names inside the trash stay unencoded.
    ExpectInfo(trash + "/info/report%.txt.trashinfo", encodedFolder + "/report%25.txt");
    ExpectInfo(trash + "/info/report%.2.txt.trashinfo", encodedFolder + "/report%25.txt");
    ExpectInfo(trash + "/info/\xff.txt.trashinfo", encodedFolder + "/%FF.txt");
    ExpectInfo(trash + "/info/folder.trashinfo", encodedFolder + "/folder");
}

TEST(MoveToTrash, FailsWithoutDeletingWhenNoTrashCanBeMade) {
    TempDir dir;
    const std::string blocker = dir.WriteFile("not-a-folder", "");
    // XDG_DATA_HOME names a plain file, so no Trash folder can be made under it; the move must
    // fail before the file is touched.
    ScopedEnv dataHome("XDG_DATA_HOME", blocker);
    const std::string file = dir.WriteFile("precious.txt", "keep");
    EXPECT_FALSE(RealFileSystem().MoveToTrash(file));
    EXPECT_EQ(TempDir::ReadFile(file), "keep");
    // A missing source fails with ENOENT in the Status's error.
    EXPECT_EQ(RealFileSystem().MoveToTrash(dir.Path("missing")).error, ENOENT);
}

// A file on another file system goes to that file system's own $topdir/.Trash-$uid, with
// Path= relative to the top folder.
TEST(MoveToTrash, OtherFileSystemUsesItsTopFolderTrash) {
    const std::string top = "/dev/shm";
    TempDir data;
    // Runs only when /dev/shm is writable, on another device than the data folder, and its own
    // mount point; otherwise there is no second file system to trash into.
    if (access(top.c_str(), W_OK) != 0 || SameFileSystem(top, data.path()) ||
        RealFileSystem().MountPointOf(top) != top) {
        GTEST_SKIP() << "needs " << top << " as a separate writable file system";
    }
    const std::string trash = top + "/.Trash-" + std::to_string(getuid());
    // Recorded so the cleanup removes only what this test added to a trash that was already there.
    const bool trashExisted = TempDir::Exists(trash);
    ScopedEnv dataHome("XDG_DATA_HOME", data.path());
    TempDir dir(top);
    const std::string file = dir.WriteFile("away.txt", "away");
    // The temp folder's name below the top folder; Path= in a top-folder trash is relative to that
    // folder, as the info check shows.
    const std::string name = dir.path().substr(top.size() + 1);

    ASSERT_TRUE(RealFileSystem().MoveToTrash(file));
    EXPECT_FALSE(TempDir::Exists(file));
    EXPECT_EQ(TempDir::ReadFile(trash + "/files/away.txt"), "away");
    ExpectInfo(trash + "/info/away.txt.trashinfo", name + "/away.txt");
    struct stat st;
    ASSERT_EQ(stat(trash.c_str(), &st), 0);
    // A newly made top-folder trash folder must carry mode 0700 exactly, with no other permission
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    if (trashExisted) {
        TempDir::RemoveTree(trash + "/files/away.txt");
        TempDir::RemoveTree(trash + "/info/away.txt.trashinfo");
    } else {
        TempDir::RemoveTree(trash);
    }
}

}  // namespace
}  // namespace twinfold::platform

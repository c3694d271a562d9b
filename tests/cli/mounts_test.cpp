// `twinfold sync` end to end on real mounts (as root; skipped elsewhere): drives mounted in the
// mirror or in the source, the Trash beside a mounted drive, a drive's own folders at the
// source's root, and read-only mirror folders after an interrupt.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "cli/sync_folders.h"
#include "support/scoped_mount.h"

namespace twinfold::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int64_t kTime = 1700000000;
const std::string kMounted = "здесь подключён диск";

// How many times `part` occurs in `text`.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class MountsSyncTest : public SyncFoldersTest {
  protected:
    ScopedEnv dataHome{"XDG_DATA_HOME", dir.MakeFolder("home/.local/share")};
    const std::string trash = dir.Path("home/.local/share/Trash/files");
};

// A stick mounted at a mirror folder the source also has is the stick's, whatever the step:
// nothing on it is deleted, replaced, added or sent to the Trash, and the run names it once.
TEST_F(MountsSyncTest, ADriveMountedAtAMirrorFolderIsNeverEntered) {
    dir.WriteFile("src/Photos/a.jpg", "source a", kTime);
    dir.WriteFile("src/Photos/sub/b.jpg", "source b", kTime);
    dir.WriteFile("src/notes.txt", "notes", kTime);
    const std::string photos = dir.MakeFolder("dst/src/Photos");
    std::string why;
    auto stick = ScopedMount::Ext4(photos, why);
    if (!stick) GTEST_SKIP() << why;
    dir.WriteFile("dst/src/Photos/own.jpg", "the stick's own", kTime);
    dir.WriteFile("dst/src/Photos/a.jpg", "the stick's a", kTime + 60);
    dir.MakeFolder("dst/src/Photos/sub");
    chmod(photos.c_str(), 0555);

    const std::vector<std::string> runs[] = {{"--yes"}, {"--yes", "--trash"}};
    for (const std::vector<std::string>& options : runs) {
        SCOPED_TRACE(options.back());
        const CliResult result = Sync(options);
        EXPECT_EQ(result.status, 4) << result.err;
        EXPECT_EQ(Occurrences(result.err, photos), 1u) << result.err;
        EXPECT_THAT(result.err, HasSubstr(kMounted));
        EXPECT_EQ(TempDir::ReadFile(photos + "/own.jpg"), "the stick's own");
        EXPECT_EQ(TempDir::ReadFile(photos + "/a.jpg"), "the stick's a");
        EXPECT_FALSE(TempDir::Exists(photos + "/sub/b.jpg"));
        EXPECT_FALSE(TempDir::Exists(trash));
        struct stat st;
        ASSERT_EQ(stat(photos.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0555u) << "the stick's root keeps its bits";
        EXPECT_EQ(TempDir::ReadFile(mirror + "/notes.txt"), "notes");
    }
}

// With the Trash, an extra folder holding a mounted drive is not moved whole: its other
// entries go to the Trash, the drive and the folders holding it stay, the drive is named, and
// its files are not counted as deleted.
TEST_F(MountsSyncTest, TheTrashLeavesAMountedDriveAndTheFoldersHoldingIt) {
    dir.WriteFile("src/keep.txt", "keep", kTime);
    dir.WriteFile("dst/src/keep.txt", "keep", kTime);
    dir.WriteFile("dst/src/old/a.txt", "a", kTime);
    dir.WriteFile("dst/src/old/mnt/b.txt", "b", kTime);
    const std::string inside = dir.MakeFolder("dst/src/old/mnt/stick");
    std::string why;
    auto stick = ScopedMount::Ext4(inside, why);
    if (!stick) GTEST_SKIP() << why;
    dir.WriteFile("dst/src/old/mnt/stick/photo.jpg", "photo", kTime);
    dir.WriteFile("dst/src/old/mnt/stick/more/song.mp3", "song", kTime);

    const CliResult result = Sync({"--yes", "--trash"});
    EXPECT_EQ(result.status, 4) << result.err;
    EXPECT_EQ(Occurrences(result.err, inside), 1u) << result.err;
    EXPECT_THAT(result.err, HasSubstr(kMounted));
    EXPECT_EQ(TempDir::ReadFile(inside + "/photo.jpg"), "photo");
    EXPECT_EQ(TempDir::ReadFile(inside + "/more/song.mp3"), "song");
    EXPECT_EQ(TempDir::ReadFile(trash + "/a.txt"), "a");
    EXPECT_EQ(TempDir::ReadFile(trash + "/b.txt"), "b");
    EXPECT_FALSE(TempDir::Exists(trash + "/old"));
    EXPECT_FALSE(TempDir::Exists(mirror + "/old/a.txt"));
    // a.txt and b.txt; not the drive's files, nor the folders that stayed.
    EXPECT_THAT(result.out, HasSubstr("удалено = 2 ")) << result.out;
}

// The source walk enters drives and bind mounts inside the source. One through which the
// destination is reached would copy the mirror into itself: the run is refused before
// anything is written. A drive that leads elsewhere is backed up like any folder.
TEST_F(MountsSyncTest, AMirrorReachedThroughAMountInTheSourceIsRefused) {
    dir.WriteFile("src/a.txt", "a", kTime);
    dir.WriteFile("elsewhere/e.txt", "e", kTime);
    struct Case {
        std::string bound;  // the folder mounted at src/view
        int status;
    };
    const Case cases[] = {
        {dst, 1},
        {dir.path(), 1},  // the destination's parent
        {dir.Path("elsewhere"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        const std::string view = dir.MakeFolder("src/view");
        std::string why;
        {
            auto bound = ScopedMount::Bind(c.bound, view, why);
            if (!bound) GTEST_SKIP() << why;
            const CliResult result = Sync({"--yes"});
            EXPECT_EQ(result.status, c.status) << result.err;
            if (c.status == 1) {
                EXPECT_THAT(result.err, HasSubstr("Нельзя копировать саму в себя"));
                EXPECT_THAT(result.err, HasSubstr(view));
                EXPECT_FALSE(TempDir::Exists(mirror));
            } else {
                EXPECT_EQ(TempDir::ReadFile(mirror + "/view/e.txt"), "e");
            }
        }
        TempDir::RemoveTree(mirror);
        TempDir::RemoveTree(view);
    }
}

// At a source drive's root only what really is the drive's own is left out, and named once in
// the run's report and its log line: a user's own .Trash folder is backed up.
TEST_F(MountsSyncTest, OnlyTheDrivesOwnFoldersAtTheSourcesRootAreLeftOut) {
    std::string why;
    auto drive = ScopedMount::Ext4(src, why);  // with the lost+found mkfs makes
    if (!drive) GTEST_SKIP() << why;
    dir.WriteFile("src/photo.jpg", "photo", kTime);
    dir.WriteFile("src/.Trash/mine.txt", "the user's own", kTime);
    dir.WriteFile("src/.Trash-1000/files/thrown.txt", "thrown", kTime);
    dir.WriteFile("src/sub/lost+found/kept.txt", "not at the root", kTime);

    const CliResult result = Sync({"--yes"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(TempDir::ReadFile(mirror + "/.Trash/mine.txt"), "the user's own");
    EXPECT_EQ(TempDir::ReadFile(mirror + "/sub/lost+found/kept.txt"), "not at the root");
    EXPECT_FALSE(TempDir::Exists(mirror + "/lost+found"));
    EXPECT_FALSE(TempDir::Exists(mirror + "/.Trash-1000"));
    for (const std::string name : {"lost+found", ".Trash-1000"}) {
        EXPECT_EQ(Occurrences(result.err, "twinfold: " + src + "/" + name + ": "), 1u)
            << result.err;
    }
    EXPECT_THAT(result.err, HasSubstr("служебная папка диска"));
    EXPECT_THAT(result.err, Not(HasSubstr(src + "/.Trash:")));
    const std::string log = TempDir::ReadFile(dir.Path(".state/velmor-twinfold/runs.jsonl"));
    EXPECT_THAT(log, HasSubstr("\"left out\""));
    EXPECT_THAT(log, HasSubstr(src + "/lost+found"));
    EXPECT_THAT(log, HasSubstr(src + "/.Trash-1000"));

    // The shared Trash the desktop makes (sticky) is the drive's too.
    chmod(dir.Path("src/.Trash").c_str(), 01777);
    const CliResult again = Sync({"--yes"});
    EXPECT_EQ(Occurrences(again.err, "twinfold: " + src + "/.Trash: "), 1u) << again.err;
    EXPECT_FALSE(TempDir::Exists(mirror + "/.Trash")) << "no longer mirrored: an extra";

    // The files-only mode leaves out the same, and says so.
    const std::string flat = dir.MakeFolder("flat");
    const CliResult files = RunCli({"sync", src, flat, "--yes", "--files-only"}, dir.path());
    EXPECT_EQ(files.status, 0) << files.err;
    EXPECT_EQ(Occurrences(files.err, "twinfold: " + src + "/lost+found: "), 1u) << files.err;
    EXPECT_EQ(TempDir::ReadFile(flat + "/photo.jpg"), "photo");
    EXPECT_FALSE(TempDir::Exists(flat + "/thrown.txt"));
}

// Waits up to `seconds` for the folder's owner to get write rights.
bool WaitUntilOpened(const std::string& folder, int seconds) {
    const timespec step{0, 10 * 1000 * 1000};
    for (int i = 0; i < seconds * 100; ++i) {
        struct stat st;
        if (stat(folder.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0) return true;
        nanosleep(&step, nullptr);
    }
    return false;
}

// A read-only mirror folder the run opened for its steps gets its bits and time back when the
// run is interrupted, by SIGTERM as by Ctrl-C.
TEST_F(MountsSyncTest, AnInterruptedRunPutsBackTheReadOnlyFoldersItOpened) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string locked = dir.MakeFolder("dst/src/locked");
        dir.MakeFolder("src/locked");
        // Space reserved but never written: long to copy, nothing to write beforehand.
        const std::string huge = dir.WriteFile("src/locked/huge.bin", "");
        const int fd = open(huge.c_str(), O_WRONLY | O_CLOEXEC);
        const bool reserved = fallocate(fd, 0, 0, int64_t{3} << 30) == 0;
        close(fd);
        if (!reserved) GTEST_SKIP() << "cannot reserve space here";
        chmod(dir.Path("src/locked").c_str(), 0555);
        chmod(locked.c_str(), 0555);
        TempDir::SetMtime(locked, kTime);

        BackgroundCli run({"sync", src, dst, "--yes"}, dir.path());
        ASSERT_TRUE(WaitUntilOpened(locked, 30));
        EXPECT_EQ(run.Stop(signal), 3);
        struct stat st;
        ASSERT_EQ(stat(locked.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0555u);
        EXPECT_EQ(st.st_mtim.tv_sec, kTime);
        EXPECT_FALSE(TempDir::Exists(locked + "/huge.bin"));

        chmod(dir.Path("src/locked").c_str(), 0755);
        chmod(locked.c_str(), 0755);
        TempDir::RemoveTree(dir.Path("src/locked"));
        TempDir::RemoveTree(mirror);
    }
}

}  // namespace
}  // namespace twinfold::testing

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "engine_fixture.h"

namespace twinfold::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Names in a folder that look like temporary copies.
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : NamesIn(folder)) {
        if (platform::IsTemporaryCopyName(name)) found.push_back(name);
    }
    return found;
}

TEST_F(EngineTest, MirrorsATreeAndASecondRunFindsNothingToDo) {
    const std::string odd = std::string("n\xff\xfe") + ".txt";  // not valid UTF-8
    Src(odd, "odd");
    Src("a.txt", "alpha", kTime + 7);
    Src("sub/deeper/b.txt", "beta");
    TempDir::SetMode(Src("ro.txt", "read only"), 0444);
    dir.MakeFolder("src/empty");
    TempDir::SetMode(dir.MakeFolder("src/private"), 0750);
    dir.MakeLink("src/link", "a.txt");
    Mir("gone.txt", "old");
    Mir("old/dir/x", "xx");
    Src("changed.txt", "new text");
    Mir("changed.txt", "old text", kTime - 60);

    Run();
    EXPECT_EQ(task->kud, 4);  // gone.txt, old/, old/dir/, old/dir/x
    EXPECT_EQ(task->kei, 9) << "5 files, 4 folders (sub/ and sub/deeper/ among them)";
    EXPECT_EQ(task->kzm, 1);
    EXPECT_THAT(ui.failures, IsEmpty());

    EXPECT_EQ(TempDir::ReadFile(mirror + "/" + odd), "odd");
    EXPECT_EQ(TempDir::ReadFile(mirror + "/sub/deeper/b.txt"), "beta");
    EXPECT_EQ(TempDir::ReadFile(mirror + "/changed.txt"), "new text");
    EXPECT_FALSE(TempDir::Exists(mirror + "/gone.txt"));
    EXPECT_FALSE(TempDir::Exists(mirror + "/old"));
    EXPECT_EQ(StatOf(mirror + "/a.txt").st_mtim.tv_sec, kTime + 7);
    EXPECT_EQ(StatOf(mirror + "/ro.txt").st_mode & 07777, 0444u);
    EXPECT_TRUE(S_ISDIR(StatOf(mirror + "/empty").st_mode));
    EXPECT_EQ(StatOf(mirror + "/private").st_mode & 07777, 0750u);
    EXPECT_TRUE(S_ISLNK(StatOf(mirror + "/link").st_mode));
    EXPECT_THAT(Temporaries(mirror), IsEmpty());
    EXPECT_EQ(state.progress.Percent(), 100);

    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
    EXPECT_EQ(message, "Папки идентичны");
}

// Deeper than the walk holds folders open at once: the deep levels go by path, and every
// level still gets its files, its folder time, and a second run finds nothing to do.
TEST_F(EngineTest, MirrorsATreeDeeperThanTheFoldersHeldOpen) {
    std::string relative;
    for (int level = 0; level < 80; ++level) {
        relative += "d" + std::to_string(level) + "/";
        Src(relative + "f.txt", std::to_string(level));
        Src(relative + "changed.txt", "new");
        Mir(relative + "changed.txt", "old", kTime - 60);
    }
    Run();
    EXPECT_THAT(ui.failures, IsEmpty());
    EXPECT_EQ(task->kei, 80);  // each level's f.txt; the folders were there
    EXPECT_EQ(task->kzm, 80);
    EXPECT_EQ(TempDir::ReadFile(mirror + "/" + relative + "f.txt"), "79");
    EXPECT_EQ(TempDir::ReadFile(mirror + "/" + relative + "changed.txt"), "new");
    TempDir::RemoveTree(mirror);
    Run();
    EXPECT_THAT(ui.failures, IsEmpty());
    EXPECT_EQ(task->kei, 80 * 3);  // both files of every level and the folder, made afresh
    EXPECT_EQ(StatOf(mirror + "/" + relative).st_mtim.tv_sec,
              StatOf(src + "/" + relative).st_mtim.tv_sec);
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
}

TEST_F(EngineTest, ReadOnlySourceFolderStillReceivesItsFiles) {
    Src("locked/inside.txt", "x");
    TempDir::SetMode(src + "/locked", 0555);
    Run();
    EXPECT_EQ(TempDir::ReadFile(mirror + "/locked/inside.txt"), "x");
    EXPECT_EQ(StatOf(mirror + "/locked").st_mode & 07777, 0555u) << "the source's bits, once full";
    TempDir::SetMode(src + "/locked", 0755);
}

// The mirror's copies are the program's own: a read-only one is replaced like any other and
// takes the source's mode, small or large.
TEST_F(EngineTest, ReadOnlyChangedMirrorFilesAreReplacedWithTheSourcesMode) {
    TempDir::SetMode(Src("c.txt", "new"), 0444);
    TempDir::SetMode(Mir("c.txt", "old!"), 0444);
    TempDir::SetMode(Src("big.bin", std::string(kLargeFileBytes, 'n')), 0440);
    TempDir::SetMode(Mir("big.bin", "old"), 0400);
    Run();
    EXPECT_EQ(task->kzm, 2);
    EXPECT_THAT(ui.failures, IsEmpty());
    EXPECT_EQ(TempDir::ReadFile(mirror + "/c.txt"), "new");
    EXPECT_EQ(StatOf(mirror + "/c.txt").st_mode & 07777, 0444u);
    EXPECT_EQ(StatOf(mirror + "/big.bin").st_size, kLargeFileBytes);
    EXPECT_EQ(StatOf(mirror + "/big.bin").st_mode & 07777, 0440u);
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
}

// Names of the temporary-copy pattern: a source file bearing one is mirrored like any other;
// a leftover in a mirror folder whose source lacks that name is an extra entry, left by the
// analysis and deleted by the run; in the files-only mode Kuda is the user's folder and keeps
// such a file.
TEST_F(EngineTest, TemporaryLookingNamesAreMirroredAndOnlyMirrorLeftoversGo) {
    state.settings.IncludeHidden = true;
    Src(".twinfold-Ab3xY9.part", "the user's own");
    Src("sub/.twinfold-Cd4xY9.part", "deeper");
    Mir("sub/.twinfold-Cd4xY9.part", "older", kTime - 60);
    const std::string leftover = Mir(".twinfold-Zz0000.part", "half of a killed copy");
    Analyse();
    EXPECT_TRUE(TempDir::Exists(leftover)) << "the analysis writes nothing";
    NewTask();
    Run();
    EXPECT_EQ(TempDir::ReadFile(mirror + "/.twinfold-Ab3xY9.part"), "the user's own");
    EXPECT_EQ(TempDir::ReadFile(mirror + "/sub/.twinfold-Cd4xY9.part"), "deeper");
    EXPECT_FALSE(TempDir::Exists(leftover)) << "an extra entry of the mirror";
    EXPECT_EQ(task->kud, 1);
    EXPECT_EQ(task->kei, 1);
    EXPECT_EQ(task->kzm, 1);
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));

    NewTask();
    state.settings.CopyOnlyFiles = true;
    const std::string users = dir.WriteFile("dst/.twinfold-Qq1111.part", "not ours");
    Run();
    EXPECT_EQ(TempDir::ReadFile(users), "not ours");
}

TEST_F(EngineTest, FilesOnlyModePutsFilesSideBySideAndKeepsTheUsersOwn) {
    state.settings.CopyOnlyFiles = true;
    Src("a/x.txt", "first");
    Src("b/x.txt", "second, other");
    Src("b/c/y.txt", "y");
    dir.WriteFile("dst/mine.txt", "user's own");
    Run();
    // Which of the two keeps the plain name depends on the listing order.
    EXPECT_THAT((std::vector<std::string>{TempDir::ReadFile(dst + "/x.txt"),
                                          TempDir::ReadFile(dst + "/x_1.txt")}),
                ::testing::UnorderedElementsAre("first", "second, other"));
    EXPECT_EQ(TempDir::ReadFile(dst + "/y.txt"), "y");
    EXPECT_EQ(TempDir::ReadFile(dst + "/mine.txt"), "user's own");
    EXPECT_EQ(task->kei, 3);
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
}

TEST_F(EngineTest, FilesOnlyCopyBesideAFileThatAppearedAfterTheListing) {
    state.settings.CopyOnlyFiles = true;
    Src("a/x.txt", "source");
    Analyse();
    dir.WriteFile("dst/x.txt", "appeared meanwhile", kTime);
    state.SyncRunning = true;
    ExecuteTask(ctx, *task);
    EXPECT_EQ(TempDir::ReadFile(dst + "/x.txt"), "appeared meanwhile");
    EXPECT_EQ(TempDir::ReadFile(dst + "/x_1.txt"), "source");
}

TEST_F(EngineTest, PauseHoldsTheNextFileAndAbortWhilePausedEndsTheStep) {
    Src("one", "1");
    Src("two", "2");
    Analyse();
    state.SyncRunning = true;
    state.Paused = true;
    int rounds = 0;
    ui.onPendingEvents = [&] {
        if (++rounds == 20) {
            EXPECT_FALSE(TempDir::Exists(mirror + "/one")) << "nothing starts while paused";
            state.Paused = false;
        }
    };
    ExecuteTask(ctx, *task);
    EXPECT_EQ(task->kei, 2);

    NewTask();
    Src("three", "3");
    Analyse();
    state.Paused = true;
    rounds = 0;
    ui.onPendingEvents = [&] {
        if (++rounds == 5) state.AbortRequested = true;
    };
    ExecuteTask(ctx, *task);
    EXPECT_EQ(task->kei, 0);
    EXPECT_FALSE(TempDir::Exists(mirror + "/three"));
}

TEST_F(EngineTest, AbortDuringTheDeleteStepSkipsCopyAndReplace) {
    Mir("x1");
    Mir("x2");
    Src("new");
    Analyse();
    state.SyncRunning = true;
    ui.onPendingEvents = [&] {
        if (task->kud == 1) state.AbortRequested = true;
    };
    ExecuteTask(ctx, *task);
    EXPECT_EQ(task->kud, 1);
    EXPECT_EQ(task->kei, 0);
    EXPECT_FALSE(TempDir::Exists(mirror + "/new"));
}

TEST_F(EngineTest, ExtraFolderIsDeletedWithWhatTheScanDidNotList) {
    Mir("tmp/a", "12");
    Mir("tmp/.hidden", "12345");  // not listed without the hidden setting
    state.settings.IncludeHidden = false;
    Run();
    EXPECT_FALSE(TempDir::Exists(mirror + "/tmp"));
    EXPECT_EQ(task->kud, 2);
    EXPECT_EQ(task->kudRzm, 2 + 5);
}

// A file left out for its size is neither copied, replaced nor deleted: a source file that
// has grown past the limit keeps the mirror copy it had.
TEST_F(EngineTest, FilesOverTheSizeLimitKeepTheirMirrorCopies) {
    state.settings.LimitFileSize = true;
    state.settings.FileSizeLimitMb = 1;
    const std::string overLimit(1048576, 'b');
    Src("grown.bin", overLimit);
    Mir("grown.bin", "small", kTime - 60);
    Src("sub/huge.bin", overLimit);
    Src("sub/fits.bin", "fits");
    Mir("sub/old.txt", "old");
    Src("fresh/huge.bin", overLimit);
    Run();
    EXPECT_THAT(ui.failures, IsEmpty());
    EXPECT_EQ(task->kud, 1);  // sub/old.txt
    EXPECT_EQ(task->kei, 2);  // sub/fits.bin and the folder fresh/
    EXPECT_EQ(task->kzm, 0);
    EXPECT_EQ(TempDir::ReadFile(mirror + "/grown.bin"), "small");
    EXPECT_FALSE(TempDir::Exists(mirror + "/sub/huge.bin"));
    EXPECT_FALSE(TempDir::Exists(mirror + "/fresh/huge.bin"));
    EXPECT_EQ(TempDir::ReadFile(mirror + "/sub/fits.bin"), "fits");
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
}

// Equal content, other permission bits: the mirror file gets the source's bits in place,
// keeping its time, and nothing is counted; a refusal to set them is reported.
TEST_F(EngineTest, PermissionBitsFollowTheSourceWithoutACopy) {
    TempDir::SetMode(Src("script.sh", "run"), 0755);
    TempDir::SetMode(Mir("script.sh", "run"), 0644);
    TempDir::SetMode(Src("sub/secret.txt", "s"), 0600);
    TempDir::SetMode(Mir("sub/secret.txt", "s"), 0644);
    TempDir::SetMode(Src("locked.txt", "l"), 0640);
    TempDir::SetMode(Mir("locked.txt", "l"), 0644);
    fs.Fail(FsOp::SetAttributes, mirror + "/locked.txt", EPERM);
    const ino_t inode = StatOf(mirror + "/script.sh").st_ino;
    for (const bool alsoANewFile : {false, true}) {
        SCOPED_TRACE(alsoANewFile ? "beside a new file" : "nothing else to do");
        TempDir::SetMode(mirror + "/script.sh", 0644);
        TempDir::SetMode(mirror + "/sub/secret.txt", 0644);
        if (alsoANewFile) Src("new.txt", "n");
        ui.failures.clear();
        Run();
        EXPECT_EQ(Counts(),
                  (std::array<int64_t, 6>{0, 0, alsoANewFile ? 1 : 0, alsoANewFile ? 1 : 0, 0, 0}));
        EXPECT_EQ(StatOf(mirror + "/script.sh").st_mode & 07777, 0755u);
        EXPECT_EQ(StatOf(mirror + "/sub/secret.txt").st_mode & 07777, 0600u);
        EXPECT_EQ(StatOf(mirror + "/script.sh").st_ino, inode) << "not copied";
        EXPECT_EQ(StatOf(mirror + "/script.sh").st_mtim.tv_sec, kTime);
        ASSERT_EQ(ui.failures.size(), 1u);
        EXPECT_EQ(ui.failures[0].path, mirror + "/locked.txt");
        EXPECT_FALSE(ui.failures[0].reason.empty());
    }
}

TEST_F(EngineTest, ProgressIsShownPerFileAndEndsAtOneHundred) {
    ui.progressShown = true;
    Src("a", "1234");
    Src("b", "1234");
    Run();
    EXPECT_THAT(ui.percents, ElementsAre(50, 100));
    EXPECT_EQ(ui.currentNames.size(), 2u);
}

TEST_F(EngineTest, PercentIsWholeWhenThereIsNothingToWeigh) {
    Src("empty-file", "");
    ui.progressShown = true;
    Run();
    EXPECT_THAT(ui.percents, ElementsAre(100));
}

}  // namespace
}  // namespace twinfold::testing
